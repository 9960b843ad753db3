# Explorer's thumbnail handler under wine, sourced by scripts/test_windows.sh, whose wine prefix,
# builds and fail function it uses. wine's shell makes no thumbnails itself: thumbnail_host.exe
# does what Explorer does with the handler, and each thumbnail is held against Linux's.

echo "== the thumbnail handler"
# The allocator's kept blocks, which the handler uses, checked alone first.
if blocks=$(timeout 60 "$wine" "$root/build-windows/picture_blocks.exe" 2>&1 | tr -d '\r'); then
  echo "ok picture blocks: $(grep -c '^ok ' <<<"$blocks") checks of the blocks kept for reuse"
else
  fail "picture blocks" "$(grep -v '^ok ' <<<"$blocks")"
fi
handler_ids=$root/build-windows/windows_thumbnail/windows_thumbnail/handler_ids.h
clsid=$(sed -n 's/^#define VEXLORA_HANDLER_CLSID L"\(.*\)"$/\1/p' "$handler_ids")
mapfile -t extensions < <(grep -o 'L"\.[a-z0-9]*"' "$handler_ids" | tr -d 'L"')
provider_key='{e357fccd-a995-4576-b01f-234630154e96}'
thumbnails=$compare/thumbnails
rm -rf "$thumbnails"
mkdir -p "$thumbnails"

# The line of NAME in a listing of "NAME: ..." lines, whatever names end the same.
line_of() { awk -v start="$1: " 'index($0, start) == 1 { print; exit }' "$2"; }

windows_path() {
  local path=${1//\//\\}
  printf 'Z:%s' "$path"
}

# classes_state FILE: HKCU\Software\Classes as reg export writes it, or "absent".
classes_state() {
  rm -f "$1.reg"
  if "$wine" reg export 'HKCU\Software\Classes' "$(windows_path "$1.reg")" >/dev/null 2>&1; then
    iconv -f UTF-16 -t UTF-8 "$1.reg" | tr -d '\r' >"$1"
  else
    echo absent >"$1"
  fi
}

same_state() {
  local name=$1 before=$2 after=$3
  if ! cmp -s "$before" "$after"; then
    fail "$name" "HKCU\\Software\\Classes is not as it was:"
    diff "$before" "$after" | head -20 || true
    return 1
  fi
}

# The registry holds the class, apartment-threaded in the DLL (its Windows path), and the handler
# for every extension.
check_registered() {
  local name=$1 state=$2 dll=$3 extension
  local inproc="[HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\$clsid\\InprocServer32]"
  grep -A2 -xF "$inproc" "$state" | grep -qxF "@=\"${dll//\\/\\\\}\"" || fail "$name" "InprocServer32 is not $dll"
  grep -A2 -xF "$inproc" "$state" | grep -qxF '"ThreadingModel"="Apartment"' || fail "$name" "not apartment-threaded"
  for extension in "${extensions[@]}"; do
    grep -A1 -xF "[HKEY_CURRENT_USER\\Software\\Classes\\$extension\\ShellEx\\$provider_key]" "$state" |
      grep -qxF "@=\"$clsid\"" || fail "$name" "no handler for $extension"
  done
}

# linux_reference FOLDER OUT: what each file of FOLDER must give, in OUT/lines ("NAME: WxH rgb",
# "NAME: WxH argb" or "NAME: failed"), with OUT/NAME.ppm, the colours of vexlora-thumbnailer -s 256's
# PNG, and OUT/NAME.pgm, the alpha of the thumbnailer's code.
linux_reference() {
  local folder=$1 out=$2 file name size kind
  mkdir -p "$out"
  (cd "$folder" && "$linux_build/tests/windows/thumbnail_alpha" "$out" *) >"$out/alpha.txt"
  : >"$out/lines"
  for file in "$folder"/*; do
    name=${file##*/}
    kind=$(line_of "$name" "$out/alpha.txt" | sed 's/.*: //')
    if "$linux_build/vexlora-thumbnailer" -s 256 "$file" "$out/$name.png" 2>/dev/null; then
      pngtopnm "$out/$name.png" >"$out/$name.ppm"
      size=$(sed -n 2p "$out/$name.ppm")
      [[ $kind == rgb || $kind == argb ]] || fail reference "$name: the thumbnailer made one, its code with alpha not"
      echo "$name: ${size/ /x} $kind" >>"$out/lines"
    else
      echo "$name: failed" >>"$out/lines"
    fi
  done
}

# expect_thumbnails CASE FOLDER REFERENCE [HOST OPTIONS...]: every file of FOLDER through the
# handler, as REFERENCE says: the same size, alpha type and pixels, or a failing HRESULT where Linux
# fails; and the handler's DLL free to unload at the end.
expect_thumbnails() {
  local name=$1 folder=$2 reference=$3
  shift 3
  local out=$thumbnails/$name start=$failures host_status=0 line file wanted got made=0 alpha=0 refused=0
  mkdir -p "$out"
  # A hang fails the case instead of the whole run.
  (cd "$folder" && timeout 300 "$wine" "$host" "$@" "$(windows_path "$out")" *) >"$out/raw" 2>"$out/stderr" ||
    host_status=$?
  tr -d '\r' <"$out/raw" >"$out/lines"
  [[ $host_status == 0 ]] || fail "$name" "the host exited with $host_status: $(head -3 "$out/stderr")"
  grep -qxF 'DllCanUnloadNow: S_OK' "$out/lines" || fail "$name" "DllCanUnloadNow: $(grep DllCanUnloadNow "$out/lines")"
  while IFS= read -r line; do
    file=${line%%: *} wanted=${line#*: }
    got=$(line_of "$file" "$out/lines" | sed 's/^[^:]*: //; s/ after [0-9]* bytes read$//')
    if [[ $wanted == failed ]]; then
      [[ $got == "failed 0x8"* ]] || fail "$name" "$file: '$got', where Linux fails"
      refused=$((refused + 1))
    elif [[ $got != "$wanted" ]]; then
      fail "$name" "$file: '$got', expected '$wanted'"
    elif ! cmp -s "$reference/$file.ppm" "$out/$file.ppm"; then
      fail "$name" "$file: the colours differ from vexlora-thumbnailer's"
    elif [[ $wanted == *argb ]] && ! cmp -s "$reference/$file.pgm" "$out/$file.pgm"; then
      fail "$name" "$file: the alpha differs"
    else
      made=$((made + 1))
      [[ $wanted != *argb ]] || alpha=$((alpha + 1))
    fi
  done <"$reference/lines"
  ((failures > start)) ||
    echo "ok $name: $made thumbnails as Linux's ($alpha with alpha), $refused refused as on Linux"
}

# expect_stream_failures KIND HRESULT BYTES FILE...: each file through a stream of the host's that
# fails; BYTES is how many bytes the handler may have read, "size" for the file's own size.
expect_stream_failures() {
  local kind=$1 wanted=$2 bytes=$3 start=$failures file got read
  shift 3
  local out=$thumbnails/stream_$kind
  mkdir -p "$out"
  got=$(cd fuzz/corpus && timeout 60 "$wine" "$host" --stream "$kind" "$(windows_path "$out")" "$@" 2>&1 | tr -d '\r') ||
    fail "stream $kind" "the host crashed or hung: $got"
  for file in "$@"; do
    read=$bytes
    [[ $bytes != size ]] || read=$(stat -c %s "fuzz/corpus/$file")
    grep -qxE "$file: failed $wanted after $read bytes read" <<<"$got" ||
      fail "stream $kind" "$file: $(grep -F "$file:" <<<"$got"), expected $wanted after $read bytes"
  done
  ((failures > start)) || echo "ok stream $kind: $wanted, no crash"
}

# The fixtures: a seed of every kind and variant the fuzzer starts from, damaged ones among them,
# and files made to be refused: a header of 65535 x 65535, pictures cut in half, no picture at all.
corpus=$root/fuzz/corpus
damaged=$thumbnails/damaged_inputs
mkdir -p "$damaged"
{
  printf 'FORM\0\0\0\x38ILBMBMHD\0\0\0\x14\xff\xff\xff\xff\0\0\0\0\x18\0\x01\0\0\0\x01\x01\x01\x40\0\xc8'
  printf 'BODY\0\0\0\x10'
  head -c 16 /dev/zero
} >"$damaged/huge_header.iff"
for file in ham8.iff deep_5.deep anim_op5.anim rgfx_rgb24_zlib.iff maya_rgba8_runs.iff ilbm_32_planes.iff; do
  [[ -f $corpus/$file ]] || { fail damaged "no $file in fuzz/corpus"; continue; }
  head -c "$(($(stat -c %s "$corpus/$file") / 2))" "$corpus/$file" >"$damaged/half_$file"
done
printf 'not a picture\r\n' >"$damaged/text.iff"
: >"$damaged/empty.lbm"
# Pictures whose file and pixels take blocks of 2 MiB and more, which the handler keeps for the
# next thumbnail of its process: each takes blocks an earlier one gave back, bytes and all (smaller,
# with alpha, larger), past the 128 MiB kept, so that the oldest go, and each is made twice, the
# second time from its own blocks; each must be Linux's.
# be NUMBER BYTES: the number big-endian, as printf escapes.
be() {
  local i
  for ((i = $2 - 1; i >= 0; i--)); do printf '\\x%02x' $((($1 >> (8 * i)) & 255)); done
}
# big_picture NAME WIDTH HEIGHT PLANES MASKING: an uncompressed ILBM of random bits, with a random
# palette below 24 planes.
big_picture() {
  local width=$2 height=$3 planes=$4 masking=$5
  local row_bytes=$(((width + 15) / 16 * 2)) rows=$((planes + (masking == 1 ? 1 : 0))) palette=0
  ((planes >= 24)) || palette=$((3 << planes))
  local body=$((row_bytes * rows * height))
  local form=$((4 + 28 + (palette > 0 ? 8 + palette : 0) + 8 + body))
  {
    printf "FORM$(be "$form" 4)ILBMBMHD$(be 20 4)$(be "$width" 2)$(be "$height" 2)$(be 0 4)"
    printf "$(be "$planes" 1)$(be "$masking" 1)$(be 0 4)\\x01\\x01$(be "$width" 2)$(be "$height" 2)"
    if ((palette > 0)); then
      printf "CMAP$(be "$palette" 4)"
      head -c "$palette" /dev/urandom
    fi
    printf "BODY$(be "$body" 4)"
    head -c "$body" /dev/urandom
  } >"$1"
}
big=$thumbnails/big_inputs
mkdir -p "$big"
big_picture "$big/a_2400x1800.iff" 2400 1800 24 0
big_picture "$big/b_1700x1300_mask.iff" 1700 1300 24 1
big_picture "$big/c_3000x2000_8.ilbm" 3000 2000 8 0
big_picture "$big/d_1200x900.iff" 1200 900 24 0
big_picture "$big/e_4000x4000.iff" 4000 4000 24 0
big_picture "$big/f_2000x1600.iff" 2000 1600 24 0
linux_reference "$corpus" "$thumbnails/corpus_reference"
linux_reference "$damaged" "$thumbnails/damaged_reference"
linux_reference "$big" "$thumbnails/big_reference"
grep -qxF 'huge_header.iff: failed' "$thumbnails/damaged_reference/lines" ||
  fail damaged "vexlora-thumbnailer did not refuse the 65535 x 65535 header"
if [[ -n $real_files ]]; then
  # Named as the handler is registered: a file without one of its extensions gets .iff added.
  real_inputs=$thumbnails/real_inputs
  mkdir -p "$real_inputs"
  for file in "$real_files"/*; do
    name=${file##*/} extension=${file##*.}
    [[ " ${extensions[*]} " == *" .${extension,,} "* && $name == *.* ]] || name=$name.iff
    cp "$file" "$real_inputs/$name"
  done
  linux_reference "$real_inputs" "$thumbnails/real_reference"
fi

echo "-- registered from the zip, with its scripts"
classes_state "$thumbnails/before_zip"
start=$failures
unregistered=$(cd "$corpus" && "$wine" "$host" "$(windows_path "$thumbnails")" checker.ilbm deep_0.deep 2>&1 | tr -d '\r')
[[ $unregistered == $'checker.ilbm: no handler\ndeep_0.deep: no handler' ]] ||
  fail registration "a handler before registering: $unregistered"
said=$(cd "$unzipped" && "$wine" cmd /c register-thumbnails.cmd 2>&1 | tr -d '\r') || fail registration "register-thumbnails.cmd failed: $said"
[[ $said == "Explorer now shows thumbnails of IFF pictures for "* ]] || fail registration "register-thumbnails.cmd said: $said"
classes_state "$thumbnails/registered_zip"
check_registered registration "$thumbnails/registered_zip" "$(windows_path "$unzipped/vexlora-thumbnailer.dll")"
((failures > start)) || echo "ok registration: the class and ${#extensions[@]} extensions, per user"

expect_thumbnails corpus "$corpus" "$thumbnails/corpus_reference"
expect_thumbnails corpus_in_memory "$corpus" "$thumbnails/corpus_reference" --stream memory
expect_thumbnails damaged "$damaged" "$thumbnails/damaged_reference"
expect_thumbnails big_pictures_one_process "$big" "$thumbnails/big_reference" --repeat 2
# Streams that give a few bytes a read are read to the end; those that fail, or end before the size
# they claim, fail the thumbnail; one claiming more than the cap is refused before any read.
stream_files=(checker.ilbm acbm_masked.acbm deep_alpha_after_colours.deep anim_opJ.anim)
trickled=$thumbnails/trickle_inputs
mkdir -p "$trickled"
for file in "${stream_files[@]}"; do cp "$corpus/$file" "$trickled"/; done
linux_reference "$trickled" "$thumbnails/trickle_reference"
expect_thumbnails trickle "$trickled" "$thumbnails/trickle_reference" --stream trickle
expect_stream_failures failing 0x8003001E '[0-9]+' "${stream_files[@]}"
expect_stream_failures short 0x80070026 size "${stream_files[@]}"
expect_stream_failures oversized 0x800700DF 0 "${stream_files[@]}"
if [[ -n $real_files ]]; then
  expect_thumbnails real_files "$real_inputs" "$thumbnails/real_reference"
fi

said=$(cd "$unzipped" && "$wine" cmd /c unregister-thumbnails.cmd 2>&1 | tr -d '\r') ||
  fail unregistration "unregister-thumbnails.cmd failed: $said"
classes_state "$thumbnails/after_zip"
same_state unregistration "$thumbnails/before_zip" "$thumbnails/after_zip" &&
  echo "ok unregistration: the registry as before ($(head -1 "$thumbnails/before_zip" | cut -c1-40))"

echo "-- the installer"
start=$failures
msi=$root/build-windows/VEXLORA-$version-win64.msi
classes_state "$thumbnails/before_msi"
"$wine" msiexec /i "$(windows_path "$msi")" /qn || fail msi "msiexec /i failed"
installed=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/Programs/VEXLORA' -type d | head -1)
if [[ -z $installed ]]; then
  fail msi "nothing in %LOCALAPPDATA%\\Programs\\VEXLORA"
else
  for file in VEXLORA.exe vexlora-frames.exe vexlora-thumbnailer.dll README.txt; do
    cmp -s "$root/build-windows/zip/$file" "$installed/$file" || fail msi "$file not installed as built"
  done
  classes_state "$thumbnails/registered_msi"
  check_registered msi "$thumbnails/registered_msi" "$("$wine" winepath -w "$installed/vexlora-thumbnailer.dll" | tr -d '\r')"
  expect_thumbnails installed "$corpus" "$thumbnails/corpus_reference"
  mkdir -p "$scratch/installed_run"
  cp examples/sunset.iff "$scratch/installed_run"/
  (cd "$scratch/installed_run" && "$wine" "$installed/VEXLORA.exe" sunset.iff </dev/null >/dev/null 2>&1) ||
    fail msi "the installed VEXLORA.exe failed"
  cmp -s "$compare/named/linux/decode_png/sunset.png" "$scratch/installed_run/decode_png/sunset.png" ||
    fail msi "the installed VEXLORA.exe did not write the Linux build's sunset.png"
fi
"$wine" msiexec /x "$(windows_path "$msi")" /qn || fail msi "msiexec /x failed"
[[ -z $installed || ! -e $installed ]] || fail msi "$installed is still there"
[[ -z $installed || ! -e ${installed%/*} ]] || fail msi "${installed%/*} is still there"
classes_state "$thumbnails/after_msi"
same_state msi "$thumbnails/before_msi" "$thumbnails/after_msi" || true
((failures > start)) || echo "ok msi: installed per user, thumbnails as Linux's, uninstalled leaving the registry as it was"

echo "-- regsvr32 beside another program's associations"
# A program that owns .iff, another thumbnail handler for .lbm, a preview handler for .ilbm: the
# association stays, the handler it replaces comes back, and the keys it found stay.
start=$failures
other='{0C0FFEE0-1111-2222-3333-444455556666}'
"$wine" reg add 'HKCU\Software\Classes\.iff' /ve /d Viewer.Picture /f >/dev/null
"$wine" reg add 'HKCU\Software\Classes\.iff' /v 'Content Type' /d image/x-ilbm /f >/dev/null
"$wine" reg add "HKCU\\Software\\Classes\\.lbm\\ShellEx\\$provider_key" /ve /d "$other" /f >/dev/null
"$wine" reg add 'HKCU\Software\Classes\.ilbm\ShellEx\{8895b1c6-b41f-4c1c-a562-0d564250836f}' /ve /d "$other" /f >/dev/null
classes_state "$thumbnails/before_regsvr32"
"$wine" regsvr32 /s "$(windows_path "$handler_dll")" || fail regsvr32 "DllRegisterServer failed"
"$wine" regsvr32 /s "$(windows_path "$handler_dll")" || fail regsvr32 "DllRegisterServer failed the second time"
classes_state "$thumbnails/registered_regsvr32"
check_registered regsvr32 "$thumbnails/registered_regsvr32" "$(windows_path "$handler_dll")"
grep -A2 -xF '[HKEY_CURRENT_USER\Software\Classes\.iff]' "$thumbnails/registered_regsvr32" |
  grep -qxF '@="Viewer.Picture"' || fail regsvr32 ".iff's program is no longer Viewer.Picture"
lbm=$thumbnails/lbm_inputs
mkdir -p "$lbm"
cp "$corpus"/*.lbm "$lbm"/
linux_reference "$lbm" "$thumbnails/lbm_reference"
expect_thumbnails lbm_over_another_handler "$lbm" "$thumbnails/lbm_reference"
"$wine" regsvr32 /s /u "$(windows_path "$handler_dll")" || fail regsvr32 "DllUnregisterServer failed"
classes_state "$thumbnails/after_regsvr32"
same_state regsvr32 "$thumbnails/before_regsvr32" "$thumbnails/after_regsvr32" || true
((failures > start)) || echo "ok regsvr32: registered twice, unregistered once, the other program's keys as they were"
# Clearing away the other program's keys for the tests after these: a reg that fails here (seen
# once, under load) says nothing of the handler, and must not end the run.
for extension in .iff .lbm .ilbm; do
  "$wine" reg delete "HKCU\\Software\\Classes\\$extension" /f >/dev/null 2>&1 || true
done
