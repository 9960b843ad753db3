#!/usr/bin/env bash
# The Debian packages from scripts/package.sh, read without installing them: their fields and files,
# their documents against the sources, their programs unpacked into a temporary root and run there,
# with the same console text, exit status and PNG bytes as VEXLORA and THUMBNAILER, their hardening,
# Debian's triggers for the desktop's files, and lintian's verdict.
# Usage: debian_package.sh SOURCE_DIR VERSION VEXLORA MAKE_FIXTURES MAKE_BUILDER_PICTURES THUMBNAILER CMAKE BUILD_DIR
# shellcheck source=../robustness/common.sh
source "$(dirname "$0")/../robustness/common.sh"
source_dir=$(realpath "$1") version=$2 vexlora=$(realpath "$3") make_fixtures=$4 make_builder_pictures=$5
thumbnailer=$(realpath "$6") cmake=$7 build=$(realpath "$8")

# A strict umask, so that the modes in the package cannot come from the caller's.
debs=$(umask 077 && bash "$source_dir/scripts/package.sh") || { echo "FAIL: scripts/package.sh failed"; exit 1; }
deb=$(sed -n 1p <<<"$debs") desktop_deb=$(sed -n 2p <<<"$debs")
arch=$(dpkg --print-architecture)
check_eq "file name" "vexlora_${version}_$arch.deb" "$(basename "$deb")"
check_eq "desktop file name" "vexlora-desktop_${version}_$arch.deb" "$(basename "$desktop_deb")"

# --- control fields ---
dpkg-deb --info "$deb" >"$work/info"
cat "$work/info"
field() { dpkg-deb --field "$deb" "$1"; }
# field | value, or ~ERE the value must match
fields=(
  "Package|vexlora"
  "Version|$version"
  "Architecture|$arch"
  "Maintainer|~^The VEXLORA authors <[a-z]+@vexlora\.example>$"
  "Section|graphics"
  "Priority|optional"
  "Homepage|https://vexlora.example"
  "Depends|~^libc6 \(>= [0-9.]+\), libdeflate0 \(>= [0-9.]+\), libgcc-s1 \(>= [0-9.]+\), libstdc\+\+6 \(>= [0-9.]+\), zlib1g \(>= [0-9.:]+\)$"
  "Installed-Size|~^[0-9]+$"
)
for entry in "${fields[@]}"; do
  name=${entry%%|*} want=${entry#*|} value=$(field "$name")
  if [[ $want == "~"* ]]; then
    [[ $value =~ ${want#\~} ]] || fail "$name: '$value' does not match ${want#\~}"
  else
    check_eq "$name" "$want" "$value"
  fi
done
description=$(field Description)
[[ $(head -1 <<<"$description") =~ ^[a-z].{10,}[^.]$ ]] || fail "Description: no synopsis line"
(($(wc -l <<<"$description") >= 4)) || fail "Description: no extended description"
grep -qE '^ +[0-9]+ bytes, +[0-9]+ lines +md5sums' "$work/info" || fail "no md5sums in the control archive"

# --- files ---
dpkg-deb --contents "$deb" >"$work/contents"
cat "$work/contents"
check_eq "files in the package" "./usr/bin/vexlora
./usr/share/doc/vexlora/README.md
./usr/share/doc/vexlora/changelog.gz
./usr/share/doc/vexlora/copyright
./usr/share/man/man1/vexlora.1.gz" "$(awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sort)"
awk '$2 != "root/root" { bad = 1 } END { exit bad }' "$work/contents" || fail "a file not owned by root/root"
check_eq "modes" "" "$(awk '
  { want = $1 ~ /^d/ || $6 == "./usr/bin/vexlora" ? "rwxr-xr-x" : "rw-r--r--" }
  substr($1, 2) != want { print $1, $6 }' "$work/contents")"

root=$work/root
dpkg-deb -x "$deb" "$root"
cmp -s "$source_dir/README.md" "$root/usr/share/doc/vexlora/README.md" || fail "README.md differs from the source"
# gzip -9n: the same bytes for the same text, whoever builds it and when.
for pair in "man/vexlora.1|usr/share/man/man1/vexlora.1.gz" "packaging/debian/changelog|usr/share/doc/vexlora/changelog.gz"; do
  gzip -9n -c "$source_dir/${pair%%|*}" | cmp -s - "$root/${pair#*|}" || fail "${pair#*|} is not gzip -9n of ${pair%%|*}"
done
rendered=$(man -l "$root/usr/share/man/man1/vexlora.1.gz" 2>&1 </dev/null) || fail "man -l cannot render the packaged page"
grep -q '^EXIT STATUS$' <<<"$rendered" || fail "the packaged page rendered without its sections"
check_eq "changelog entry" "vexlora ($version) unstable; urgency=medium" \
  "$(zcat "$root/usr/share/doc/vexlora/changelog.gz" | head -1)"

copyright=$root/usr/share/doc/vexlora/copyright
check_eq "copyright format" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$(head -1 "$copyright")"
# stanza's first field | a line the stanza must hold
stanzas=(
  "Files: *|License: Expat"
  "Files: *|Copyright: 2026 The VEXLORA authors"
  "Files: stb_image_write.h|License: Expat or public-domain"
  "Files: stb_image_write.h|Copyright: 2017 Sean Barrett"
)
for entry in "${stanzas[@]}"; do
  awk -v RS= -v head="${entry%%|*}" -v line="${entry#*|}" '
    { n = split($0, lines, "\n"); if (lines[1] != head) next; for (i = 2; i <= n; i++) if (lines[i] == line) found = 1 }
    END { exit !found }' "$copyright" || fail "copyright: no '${entry#*|}' for ${entry%%|*}"
done
# The licence texts must be those of LICENSE and of the header the encoder is compiled from.
words() { tr -s '[:space:]' '\n' | sed '/^$/d'; }
licence_text() { # FILE FIRST_LINE: the words of the stand-alone paragraph that starts with FIRST_LINE
  awk -v RS= -v head="$2" '$0 == head || index($0, head "\n") == 1' "$1" | sed '1d; s/^ \.$//' | words
}
check_eq "copyright: Expat text is the LICENSE text" \
  "$(sed -n '/^Permission/,$p' "$source_dir/LICENSE" | words)" "$(licence_text "$copyright" "License: Expat")"
stb_header=/usr/include/stb/stb_image_write.h
check_eq "copyright: public-domain text is stb_image_write's" \
  "$(sed -n '/^ALTERNATIVE B/,/^---/p' "$stb_header" | sed '1d;$d' | words)" \
  "$(licence_text "$copyright" "License: public-domain")"
grep -qF 'Copyright (c) 2017 Sean Barrett' "$stb_header" || fail "stb_image_write.h no longer says 'Copyright (c) 2017 Sean Barrett'"

# --- hardening, and the same program as VEXLORA otherwise ---
program=$root/usr/bin/vexlora
readelf -h "$program" | grep -q 'Type: *DYN' || fail "not position-independent"
readelf -lW "$program" | grep -q GNU_RELRO || fail "no RELRO segment"
readelf -d "$program" | grep -q 'BIND_NOW' || fail "not linked with -z now"
nm -D "$program" | grep -q ' U __stack_chk_fail' || fail "no stack protector"
! readelf -S "$program" | grep -qE '\.symtab|\.debug_' || fail "not stripped"

pictures=$work/pictures
mkdir -p "$pictures"
cp "$source_dir"/examples/*.iff "$source_dir"/examples/*.ilbm "$pictures"/
"$make_builder_pictures" "$pictures"
"$make_fixtures" mutants "$pictures" 40 11 >/dev/null
"$make_fixtures" noisy "$pictures" noisy.iff
# run LABEL PROGRAM ARGS...: in the same folder each time, since messages show absolute paths
run() {
  local label=$1 binary=$2
  shift 2
  rm -rf "$pictures/decode_png"
  (cd "$pictures" && set +e; "$binary" "$@" </dev/null >"$work/$label.out" 2>"$work/$label.err"; echo $? >"$work/$label.status")
  mv "$pictures/decode_png" "$work/$label.png"
}
for option in none -y; do
  args=()
  [[ $option == none ]] || args=("$option")
  run packaged "$program" "${args[@]}"
  run built "$vexlora" "${args[@]}"
  for part in out err status; do
    cmp -s "$work/built.$part" "$work/packaged.$part" || fail "$option: $part differs from $vexlora"
  done
  diff -r "$work/built.png" "$work/packaged.png" >/dev/null || fail "$option: PNGs differ from $vexlora's"
  for example in "$source_dir"/examples/*.iff "$source_dir"/examples/*.ilbm; do
    stem=$(basename "${example%.*}")
    [[ -s $work/packaged.png/$stem.png ]] || fail "$option: no PNG for $(basename "$example")"
  done
  rm -rf "$work/built.png" "$work/packaged.png"
done
examples=("$source_dir"/examples/*.iff "$source_dir"/examples/*.ilbm)
examples_only=$work/examples
mkdir -p "$examples_only"
cp "${examples[@]}" "$examples_only"/
status=0
(cd "$examples_only" && "$program" </dev/null >/dev/null 2>&1) || status=$?
check_eq "exit status on examples/" 0 "$status"
check_eq "PNGs of examples/" "${#examples[@]}" "$(find "$examples_only/decode_png" -name '*.png' -size +0 | wc -l)"

# --- the command line's package stays free of the desktop's libraries ---
gui_libraries='gtk|gdk|glib|gio|gobject|cairo|pango'
! grep -qiE "$gui_libraries" <<<"$(field Depends)" || fail "vexlora depends on a desktop library: $(field Depends)"
! readelf -d "$program" | grep NEEDED | grep -qiE "$gui_libraries" || fail "usr/bin/vexlora links a desktop library"

# --- vexlora-desktop ---
dfield() { dpkg-deb --field "$desktop_deb" "$1"; }
for entry in "Package|vexlora-desktop" "Version|$version" "Architecture|$arch" "Section|graphics" \
             "Priority|optional" "Homepage|https://vexlora.example" "Maintainer|$(field Maintainer)"; do
  check_eq "desktop $(cut -d'|' -f1 <<<"$entry")" "${entry#*|}" "$(dfield "${entry%%|*}")"
done
# Its own libraries, from dpkg-shlibdeps, and not the converter: nothing of vexlora is needed.
[[ $(dfield Depends) =~ ^libc6\ \(\>=\ [0-9.]+\) ]] || fail "desktop Depends: '$(dfield Depends)' is not dpkg-shlibdeps'"
! grep -qE '(^|, )vexlora( |,|$)' <<<"$(dfield Depends)" || fail "vexlora-desktop depends on vexlora"
description=$(dfield Description)
[[ $(head -1 <<<"$description") =~ ^[a-z].{10,}[^.]$ ]] || fail "desktop Description: no synopsis line"
(($(wc -l <<<"$description") >= 4)) || fail "desktop Description: no extended description"

# Whatever the desktop component installs, and the package's own documents.
"$cmake" --install "$build" --prefix "$work/desktop-install/usr" --component desktop >/dev/null ||
  fail "cmake --install --component desktop failed"
expected_desktop=$( (cd "$work/desktop-install" && find . -type f -printf './%P\n'
  printf '%s\n' ./usr/share/doc/vexlora-desktop/changelog.gz ./usr/share/doc/vexlora-desktop/copyright \
    ./usr/share/man/man1/vexlora-thumbnailer.1.gz) | sort)
dpkg-deb --contents "$desktop_deb" >"$work/desktop-contents"
cat "$work/desktop-contents"
check_eq "files in vexlora-desktop" "$expected_desktop" "$(awk '$1 !~ /^d/ { print $6 }' "$work/desktop-contents" | sort)"
awk '$2 != "root/root" { bad = 1 } END { exit bad }' "$work/desktop-contents" || fail "desktop: a file not owned by root/root"
check_eq "desktop modes" "" "$(awk '
  { want = $1 ~ /^d/ || $6 ~ /^\.\/usr\/bin\// ? "rwxr-xr-x" : "rw-r--r--" }
  $6 ~ /\.so$/ && substr($1, 2) == "rwxr-xr-x" { next }  # a module: lintian judges its mode
  substr($1, 2) != want { print $1, $6 }' "$work/desktop-contents")"

desktop_root=$work/desktop-root
dpkg-deb -x "$desktop_deb" "$desktop_root"
for pair in "desktop/vexlora.xml|usr/share/mime/packages/vexlora.xml" \
            "desktop/vexlora.thumbnailer|usr/share/thumbnailers/vexlora.thumbnailer" \
            "packaging/debian/copyright|usr/share/doc/vexlora-desktop/copyright"; do
  cmp -s "$source_dir/${pair%%|*}" "$desktop_root/${pair#*|}" || fail "${pair#*|} differs from ${pair%%|*}"
done
for pair in "man/vexlora-thumbnailer.1|usr/share/man/man1/vexlora-thumbnailer.1.gz" \
            "packaging/debian/changelog|usr/share/doc/vexlora-desktop/changelog.gz"; do
  gzip -9n -c "$source_dir/${pair%%|*}" | cmp -s - "$desktop_root/${pair#*|}" || fail "${pair#*|} is not gzip -9n of ${pair%%|*}"
done
packaged_thumbnailer=$desktop_root/usr/bin/vexlora-thumbnailer
readelf -d "$packaged_thumbnailer" | grep -q 'BIND_NOW' || fail "the thumbnailer is not linked with -z now"
nm -D "$packaged_thumbnailer" | grep -q ' U __stack_chk_fail' || fail "the thumbnailer has no stack protector"
! readelf -S "$packaged_thumbnailer" | grep -qE '\.symtab|\.debug_' || fail "the thumbnailer is not stripped"
for example in "${examples[@]}"; do
  stem=$(basename "${example%.*}")
  "$packaged_thumbnailer" -s 128 "$example" "$work/$stem.packaged.png" || fail "packaged thumbnailer failed on $stem"
  "$thumbnailer" -s 128 "$example" "$work/$stem.built.png" || fail "built thumbnailer failed on $stem"
  cmp -s "$work/$stem.packaged.png" "$work/$stem.built.png" || fail "$stem: the packaged thumbnail differs from $thumbnailer's"
done

# Debian's shared-mime-info and libgdk-pixbuf-2.0-0 rebuild their caches through file triggers on
# these folders, so the package needs no maintainer scripts: each folder of ours must be watched.
check_eq "desktop control files" "control md5sums" "$(dpkg-deb --ctrl-tarfile "$desktop_deb" | tar -t | sed 's|^\./||; /^$/d' | sort | xargs)"
watched=$(cat /var/lib/dpkg/info/*.triggers 2>/dev/null | awk '$1 ~ /^interest/ { print $2 }')
for folder in usr/share/mime/packages usr/lib/*/gdk-pixbuf-2.0/*/loaders; do
  [[ -d $desktop_root/$folder ]] || continue
  grep -qxF "/$folder" <<<"$watched" || fail "no installed package's trigger watches /$folder"
done
[[ -d $desktop_root/usr/share/mime/packages ]] || fail "vexlora-desktop installs no MIME types"

# --- lintian: neither package may have an error or a warning ---
for package in "$deb" "$desktop_deb"; do
  lintian --info --display-info "$package" >"$work/lintian" 2>&1 || true
  echo "lintian $(basename "$package"):"
  grep -E '^[EWIPX]: ' "$work/lintian" || echo "(no tags)"
  if grep -qE '^[EW]: ' "$work/lintian"; then
    fail "lintian reports errors or warnings for $(basename "$package")"
    cat "$work/lintian"
  fi
done
finish
