#!/usr/bin/env bash
# The Debian package from scripts/package.sh, read without installing it: its fields and files, its
# documents against the sources, its program unpacked into a temporary root and run there, with the
# same console text, exit status and PNG bytes as VEXLORA, its hardening, and lintian's verdict.
# Usage: debian_package.sh SOURCE_DIR VERSION VEXLORA MAKE_FIXTURES MAKE_BUILDER_PICTURES
# shellcheck source=../robustness/common.sh
source "$(dirname "$0")/../robustness/common.sh"
source_dir=$(realpath "$1") version=$2 vexlora=$(realpath "$3") make_fixtures=$4 make_builder_pictures=$5

# A strict umask, so that the modes in the package cannot come from the caller's.
deb=$(umask 077 && bash "$source_dir/scripts/package.sh") || { echo "FAIL: scripts/package.sh failed"; exit 1; }
arch=$(dpkg --print-architecture)
check_eq "file name" "vexlora_${version}_$arch.deb" "$(basename "$deb")"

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
  "Depends|~^libc6 \(>= [0-9.]+\), libgcc-s1 \(>= [0-9.]+\), libstdc\+\+6 \(>= [0-9.]+\)$"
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
./usr/bin/vexlora-frames
./usr/share/doc/vexlora/README.md
./usr/share/doc/vexlora/changelog.gz
./usr/share/doc/vexlora/copyright
./usr/share/man/man1/vexlora-frames.1.gz
./usr/share/man/man1/vexlora.1.gz" "$(awk '$1 !~ /^d/ { print $6 }' "$work/contents" | LC_ALL=C sort)"
awk '$2 != "root/root" { bad = 1 } END { exit bad }' "$work/contents" || fail "a file not owned by root/root"
check_eq "modes" "" "$(awk '
  { want = $1 ~ /^d/ || $6 ~ /^\.\/usr\/bin\// ? "rwxr-xr-x" : "rw-r--r--" }
  substr($1, 2) != want { print $1, $6 }' "$work/contents")"

root=$work/root
dpkg-deb -x "$deb" "$root"
cmp -s "$source_dir/README.md" "$root/usr/share/doc/vexlora/README.md" || fail "README.md differs from the source"
# gzip -9n: the same bytes for the same text, whoever builds it and when.
for pair in "man/vexlora.1|usr/share/man/man1/vexlora.1.gz" "man/vexlora-frames.1|usr/share/man/man1/vexlora-frames.1.gz" "packaging/debian/changelog|usr/share/doc/vexlora/changelog.gz"; do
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

# --- lintian ---
lintian --info --display-info "$deb" >"$work/lintian" 2>&1 || true
echo "lintian:"
grep -E '^[EWIPX]: ' "$work/lintian" || echo "(no tags)"
if grep -q '^E: ' "$work/lintian"; then
  fail "lintian reports errors"
  cat "$work/lintian"
fi
finish
