#!/usr/bin/env bash
# Tests the Windows build under wine, headless, in a fresh wine prefix: the end-to-end tests run
# against VEXLORA.exe; for the pictures in examples/ it must write the same PNG bytes and the same
# console text as the Linux build, and vexlora-frames.exe the same frames and scripts as
# vexlora-frames; the zip unpacked and run; and Explorer's thumbnail handler, registered from the
# zip with its scripts, with regsvr32, and installed with the .msi, must give for every fixture the
# pixels of vexlora-thumbnailer -s 256 and fail on damaged files and failing streams, and its
# registration and the installer must leave the registry as they found it.
# Usage: scripts/test_windows.sh [LINUX_BUILD_DIR] [--real-files FOLDER]
#   Without a build folder, sets up and builds build/; with one (CTest passes its own tree), that
#   tree is used as it is, so a running ctest never sees its binaries rebuilt. --real-files adds
#   the thumbnails of every file of FOLDER (/work/shared/realworld/files, say) against Linux's.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

linux_build='' real_files=''
while (($# > 0)); do
  case $1 in
    --real-files) real_files=$(realpath "${2:?--real-files needs a folder}"); shift 2 ;;
    *) linux_build=$(realpath "$1"); shift ;;
  esac
done
if [[ -z $linux_build ]]; then
  bash scripts/setup.sh --test --windows
  cmake --preset tests >/dev/null
  cmake --build --preset tests -j "$(nproc)" --target vexlora vexlora-frames vexlora-thumbnailer thumbnail_alpha e2e_tests
  linux_build=$root/build
fi
exe=$(bash scripts/windows.sh)
cmake --build --preset windows -j "$(nproc)" --target thumbnail_host picture_blocks >/dev/null
frames_exe=$root/build-windows/vexlora-frames.exe
handler_dll=$root/build-windows/vexlora-thumbnailer.dll
host=$root/build-windows/thumbnail_host.exe

# Debian puts wine's programs here and nothing on PATH.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vexlora_wine.XXXXXX")
export WINEPREFIX=$scratch/prefix
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs: the programs need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# Wine reads the arguments in the locale's encoding; the names below are UTF-8.
export LC_ALL=C.UTF-8

# A new prefix prints wine's own set-up lines on the first run's standard error: make it here.
mkdir -p "$WINEPREFIX"
if ! "$wine" wineboot.exe --init >"$scratch/wineboot.log" 2>&1; then
  cat "$scratch/wineboot.log" >&2
  exit 1
fi
"$wineserver" -w
# A server started by a test run inherits that run's pipes and holds them until it quits, 3 s
# after the run, so every run would wait for it: one server serves the whole script instead,
# with wine's background services started from here, on no pipes.
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1
trap '"$wineserver" -k || true; "$wineserver" -w; rm -rf "$scratch"' EXIT

status=0

# Static linking: the programs and the handler may import only DLLs that every Windows has.
for binary in "$exe" "$frames_exe" "$handler_dll"; do
  imports=$(x86_64-w64-mingw32-objdump -p "$binary" | awk '/DLL Name:/ { print $3 }')
  for dll in $imports; do
    case ${dll,,} in
      kernel32.dll | msvcrt.dll | shell32.dll | user32.dll | advapi32.dll | ole32.dll | gdi32.dll) ;;
      *) echo "FAIL imports: $binary needs $dll"; status=1 ;;
    esac
  done
  echo "imports of ${binary##*/}: ${imports//$'\n'/ }"
done

echo "== end-to-end tests against $exe"
if ! VEXLORA_EXE=$exe VEXLORA_RUNNER=$wine VEXLORA_CRLF=1 VEXLORA_PATH_STYLE=windows \
  "$linux_build/tests/e2e_tests" --gtest_brief=1; then
  status=1
fi

# --- the same runs on both builds ---

compare=$root/build-windows/compare
rm -rf "$compare"
mkdir -p "$compare"

# How the Windows build shows a folder in quoted form: wine's drive Z: is /, backslashes doubled.
quoted_windows_folder() {
  local folder=${1//\//\\\\}
  printf 'Z:%s' "$folder"
}

failures=0
fail() {
  echo "FAIL $1: $2"
  failures=$((failures + 1))
  status=1
}

# compare_case NAME SORT ARGS...: the Linux and the Windows program (case_linux, case_windows) run
# in folders holding case_inputs; SORT=sorted when the folder scan decides the order of the lines,
# since each file system lists a folder in its own order.
case_linux=$linux_build/vexlora case_windows=$exe
case_inputs=(examples/*.iff examples/*.ilbm)
compare_case() {
  local name=$1 sort=$2
  shift 2
  local linux_dir=$compare/$name/linux windows_dir=$compare/$name/windows start=$failures
  for dir in "$linux_dir" "$windows_dir"; do
    mkdir -p "$dir"
    cp "${case_inputs[@]}" "$dir"/
    printf 'not a picture\n' >"$dir/notes.txt"
  done
  local linux_status=0 windows_status=0
  (cd "$linux_dir" && "$case_linux" "$@" </dev/null >../linux.out 2>../linux.err) || linux_status=$?
  (cd "$windows_dir" && "$wine" "$case_windows" "$@" </dev/null >../windows.out 2>../windows.err) || windows_status=$?
  [[ $linux_status == "$windows_status" ]] || fail "$name" "exit status $linux_status on Linux, $windows_status on Windows"

  local from="\"$linux_dir/" to
  to="\"$(quoted_windows_folder "$windows_dir/")"
  local stream
  for stream in out err; do
    local raw=$compare/$name/windows.$stream
    # Text mode: every line of the Windows build ends in CR LF.
    awk '!/\r$/ { bad = 1 } END { exit bad }' "$raw" || fail "$name" "std$stream has a line without CR LF"
    local expected actual
    expected=$(<"$compare/$name/linux.$stream")
    expected=${expected//"$from"/"$to"}
    actual=$(tr -d '\r' <"$raw")
    if [[ $sort == sorted ]]; then
      expected=$(sort <<<"$expected")
      actual=$(sort <<<"$actual")
    fi
    if [[ $expected != "$actual" ]]; then
      fail "$name" "std$stream differs (Linux with Windows paths < > Windows):"
      diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || true
    fi
  done
  # Same file names, same bytes.
  diff -r "$linux_dir/decode_png" "$windows_dir/decode_png" >/dev/null ||
    fail "$name" "decode_png differs: $(diff -rq "$linux_dir/decode_png" "$windows_dir/decode_png" | head -3)"
  ((failures > start)) || echo "ok $name: $(find "$windows_dir/decode_png" -type f | wc -l) files, same bytes and text"
}

echo "== VEXLORA.exe against $linux_build/vexlora on examples/"
names=(checker.ilbm rainbow.iff sunset.iff truecolour.iff)
compare_case folder_scan sorted
compare_case named in_order "${names[@]}"
compare_case doubled in_order -y "${names[@]}"
compare_case failures in_order missing.iff notes.txt sunset.iff
compare_case help_screen in_order missing.iff
# Every conversion case must have written the four pictures, or the byte comparison proved nothing.
for name in folder_scan named doubled; do
  count=$(find "$compare/$name/windows/decode_png" -name '*.png' | wc -l)
  ((count == ${#names[@]})) || fail "$name" "$count PNGs written, expected ${#names[@]}"
done

echo "== Windows path forms"
paths=$compare/paths start=$failures
mkdir -p "$paths/sub"
cp examples/sunset.iff "$paths/sub/c.iff"
cp examples/sunset.iff "$paths/d.iff"
cp examples/sunset.iff "$paths/é€.iff"
win_paths=${paths//\//\\}
shown_paths=$(quoted_windows_folder "$paths")
# argument | converted or missing | what the run must print (the path as joined, in quoted form)
path_cases=(
  'C:\pics\a.iff' missing '[ERROR] File not found: "C:\\pics\\a.iff"'
  'sub\b.iff' missing "[ERROR] File not found: \"$shown_paths\\\\sub\\\\b.iff\""
  'sub\c.iff' converted 'Processing:  c.iff '
  "\\\\?\\Z:$win_paths\\d.iff" converted 'Processing:  d.iff '
  'é€.iff' converted 'Processing:  é€.iff '
)
for ((i = 0; i < ${#path_cases[@]}; i += 3)); do
  argument=${path_cases[i]} result=${path_cases[i + 1]} wanted=${path_cases[i + 2]}
  printed=$(cd "$paths" && "$wine" "$exe" "$argument" </dev/null 2>&1 | tr -d '\r') || true
  grep -qF -- "$wanted" <<<"$printed" || fail paths "$argument: no line with $wanted"
  if [[ $result == converted ]]; then
    grep -qxF 'SUCCESS! 1 file was processed.' <<<"$printed" || fail paths "$argument: not converted"
  fi
done
((failures > start)) || printf '%s\n' 'ok paths: drive letter, backslashes, the \\?\ prefix, a name beyond the ANSI code page'

echo "== the zip, unpacked into a temporary folder and run from there"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build-windows/CMakeCache.txt")
zip=$root/build-windows/VEXLORA-$version-win64.zip
# Kept for the thumbnail handler's registration below.
unzipped=$scratch/unzipped
mkdir -p "$unzipped"
start=$failures
if [[ ! -f $zip ]]; then
  fail zip "no $zip"
else
  listing=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
  [[ $listing == 'README.txt VEXLORA.exe register-thumbnails.cmd unregister-thumbnails.cmd vexlora-frames.exe vexlora-thumbnailer.dll ' ]] ||
    fail zip "holds $listing"
  unzip -q "$zip" -d "$unzipped" || fail zip "cannot unzip it"
  for binary in "$exe" "$frames_exe" "$handler_dll"; do
    cmp -s "$binary" "$unzipped/${binary##*/}" || fail zip "${binary##*/} differs from $binary"
  done
  for text in README.txt register-thumbnails.cmd unregister-thumbnails.cmd; do
    awk '!/\r$/ { bad = 1 } END { exit bad }' "$unzipped/$text" || fail zip "$text has a line without CR LF"
  done
  tr -d '\r' <"$unzipped/README.txt" | cmp -s - README.md || fail zip "README.txt is not README.md"
  cp examples/sunset.iff "$unzipped"/
  zip_status=0
  (cd "$unzipped" && "$wine" ./VEXLORA.exe sunset.iff </dev/null >run.out 2>&1) || zip_status=$?
  [[ $zip_status == 0 ]] || fail zip "exit status $zip_status: $(tr -d '\r' <"$unzipped/run.out")"
  cmp -s "$compare/named/linux/decode_png/sunset.png" "$unzipped/decode_png/sunset.png" ||
    fail zip "sunset.png missing or not the Linux build's bytes"
fi
((failures > start)) || echo "ok zip: $(basename "$zip") holds the programs, the handler, its scripts and README.txt, runs from where it is unpacked"

echo "== vexlora-frames.exe against $linux_build/vexlora-frames"
# Animations of every delta operation, colour cycling of every kind, stills, and a name beyond the
# ANSI code page.
frames_inputs=$compare/frames_inputs
rm -rf "$frames_inputs"
mkdir -p "$frames_inputs"
cp fuzz/corpus/anim*.anim fuzz/corpus/cycle_*.iff fuzz/corpus/deep_0.deep fuzz/corpus/ham6.iff examples/sunset.iff \
  "$frames_inputs"/
cp fuzz/corpus/anim_op5.anim "$frames_inputs/é€.anim"
case_linux=$linux_build/vexlora-frames case_windows=$frames_exe case_inputs=("$frames_inputs"/*)
compare_case frames_scan sorted
compare_case frames_named in_order anim_op7.anim é€.anim deep_0.deep cycle_crng.iff missing.anim notes.txt
compare_case frames_doubled in_order -y anim_opJ.anim cycle_drng.iff
case_linux=$linux_build/vexlora case_windows=$exe case_inputs=(examples/*.iff examples/*.ilbm)
# The scan must have found every animation and cycling picture, or the comparison proved little.
scripts=$(find "$compare/frames_scan/windows/decode_png" -name '*.ffconcat' | wc -l)
wanted=$(find "$frames_inputs" -name '*.anim' -o -name '*.iff' | wc -l)
((scripts == wanted)) || fail frames_scan "$scripts ffconcat scripts written, expected $wanted"

source "$root/tests/windows/handler_under_wine.sh"

echo "== colours on a terminal"
# On a Unix terminal wine turns console attributes into SGR sequences: each coloured piece must
# arrive in its colour (91 bright red, 90 gray, 97 white, 92 bright green, 96 bright cyan).
terminal=$compare/terminal start=$failures
mkdir -p "$terminal"
cp examples/sunset.iff "$terminal"/
(cd "$terminal" &&
  TERM=xterm script -qec "$(printf '%q ' "$wine" "$exe" missing.iff sunset.iff) </dev/null" /dev/null >raw.txt) || true
# Wine hides the cursor around every write.
sed $'s/\e\[?25[lh]//g' "$terminal/raw.txt" >"$terminal/screen.txt"
for piece in $'\e[96m VEXLORA Converter v2.0' $'\e[91m[ERROR] File not found: "Z:' $'\e[90mProcessing:  ' \
  $'\e[97msunset.iff ' $'\e[92m[OK] ' $'\e[90m     [DONE] Press Enter to close...'; do
  grep -qF -- "$piece" "$terminal/screen.txt" || fail terminal "no ${piece#?} on the terminal"
done
((failures > start)) || echo "ok terminal: colours"

if ((status == 0)); then
  echo "windows: all passed"
fi
exit "$status"
