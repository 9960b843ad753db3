#!/usr/bin/env bash
# The Debian packages from scripts/package.sh, read without installing them: their fields and files,
# their documents against the sources, their programs unpacked into a temporary root and run there
# on the unpacked libvexlora, with the same console text, exit status and PNG bytes as VEXLORA and
# THUMBNAILER, their hardening, their dependency on libvexlora0 through its symbols file, a program
# built against the unpacked libvexlora-dev with pkg-config and with CMake, Debian's triggers for
# the desktop's files and the library, and lintian's verdict.
# Usage: debian_package.sh SOURCE_DIR VERSION VEXLORA MAKE_FIXTURES MAKE_BUILDER_PICTURES THUMBNAILER CMAKE BUILD_DIR
# shellcheck source=../robustness/common.sh
source "$(dirname "$0")/../robustness/common.sh"
source_dir=$(realpath "$1") version=$2 vexlora=$(realpath "$3") make_fixtures=$4 make_builder_pictures=$5
thumbnailer=$(realpath "$6") cmake=$7 build=$(realpath "$8")

# A strict umask, so that the modes in the package cannot come from the caller's.
debs=$(umask 077 && bash "$source_dir/scripts/package.sh") || { echo "FAIL: scripts/package.sh failed"; exit 1; }
deb=$(sed -n 1p <<<"$debs") desktop_deb=$(sed -n 2p <<<"$debs")
lib_deb=$(sed -n 3p <<<"$debs") dev_deb=$(sed -n 4p <<<"$debs") python_deb=$(sed -n 5p <<<"$debs")
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
check_eq "file name" "vexlora_${version}_$arch.deb" "$(basename "$deb")"
check_eq "desktop file name" "vexlora-desktop_${version}_$arch.deb" "$(basename "$desktop_deb")"
check_eq "library file name" "libvexlora0_${version}_$arch.deb" "$(basename "$lib_deb")"
check_eq "development file name" "libvexlora-dev_${version}_$arch.deb" "$(basename "$dev_deb")"
check_eq "Python file name" "python3-vexlora_${version}_all.deb" "$(basename "$python_deb")"
check_eq "Python package's library" "libvexlora0 (>= $version)" \
  "$(dpkg-deb --field "$python_deb" Depends | tr ',' '\n' | sed 's/^ *//' | grep '^libvexlora0')"
check_eq "packages" 5 "$(wc -l <<<"$debs")"

# --- control fields ---
dpkg-deb --info "$deb" >"$work/info"
cat "$work/info"
field() { dpkg-deb --field "$deb" "$1"; }
# check_fields DEB FIELD|VALUE...: VALUE exact, or ~ERE the value must match (dpkg-deb reads a
# Multi-Arch field that is not there as "no"). The synopsis and the extended description too.
check_fields() {
  local package=$1 entry name want value description
  shift
  for entry in "$@"; do
    name=${entry%%|*} want=${entry#*|} value=$(dpkg-deb --field "$package" "$name")
    if [[ $want == "~"* ]]; then
      [[ $value =~ ${want#\~} ]] || fail "$(basename "$package") $name: '$value' does not match ${want#\~}"
    else
      check_eq "$(basename "$package") $name" "$want" "$value"
    fi
  done
  description=$(dpkg-deb --field "$package" Description)
  [[ $(head -1 <<<"$description") =~ ^[a-z].{10,}[^.]$ ]] || fail "$(basename "$package") Description: no synopsis line"
  (($(wc -l <<<"$description") >= 4)) || fail "$(basename "$package") Description: no extended description"
  dpkg-deb --info "$package" | grep -qE '^ +[0-9]+ bytes, +[0-9]+ lines +md5sums' ||
    fail "$(basename "$package"): no md5sums in the control archive"
}
# Every package of the four has these.
common_fields=(
  "Version|$version"
  "Architecture|$arch"
  "Maintainer|~^The VEXLORA authors <[a-z]+@vexlora\.example>$"
  "Priority|optional"
  "Homepage|https://vexlora.example"
  "Installed-Size|~^[0-9]+$"
)
# What dpkg-shlibdeps gives the programs, libvexlora0 last.
program_depends="^libc6 \(>= [0-9.]+\), libgcc-s1 \(>= [0-9.]+\), libstdc\+\+6 \(>= [0-9.]+\), libvexlora0 \(>= [0-9.~]+\)$"
check_fields "$deb" "${common_fields[@]}" "Package|vexlora" "Section|graphics" "Depends|~$program_depends" "Multi-Arch|no"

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

# --- hardening, and the same program as VEXLORA otherwise, on the unpacked libvexlora ---
# The library's two packages unpacked together, as installing both would lay them out.
library_root=$work/library-root
dpkg-deb -x "$lib_deb" "$library_root"
dpkg-deb -x "$dev_deb" "$library_root"
library_dir=$library_root/usr/lib/$multiarch
program=$root/usr/bin/vexlora
packaged_vexlora() { LD_LIBRARY_PATH=$library_dir "$program" "$@"; }
check_eq "libvexlora.so.0 the packaged program loads" "$library_dir/libvexlora.so.0" \
  "$(LD_LIBRARY_PATH=$library_dir ldd "$program" | awk '$1 == "libvexlora.so.0" { print $3 }')"
# grep reads its input to the end: with -q it stops at the first match, and the command before
# it, cut off, fails the pipeline.
readelf -h "$program" | grep 'Type: *DYN' >/dev/null || fail "not position-independent"
readelf -lW "$program" | grep GNU_RELRO >/dev/null || fail "no RELRO segment"
readelf -d "$program" | grep 'BIND_NOW' >/dev/null || fail "not linked with -z now"
nm -D "$program" | grep ' U __stack_chk_fail' >/dev/null || fail "no stack protector"
! readelf -S "$program" | grep -E '\.symtab|\.debug_' >/dev/null || fail "not stripped"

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
  run packaged packaged_vexlora "${args[@]}"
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
(cd "$examples_only" && packaged_vexlora </dev/null >/dev/null 2>&1) || status=$?
check_eq "exit status on examples/" 0 "$status"
check_eq "PNGs of examples/" "${#examples[@]}" "$(find "$examples_only/decode_png" -name '*.png' -size +0 | wc -l)"

# --- the command line's package stays free of the desktop's libraries ---
gui_libraries='gtk|gdk|glib|gio|gobject|cairo|pango'
! grep -qiE "$gui_libraries" <<<"$(field Depends)" || fail "vexlora depends on a desktop library: $(field Depends)"
! readelf -d "$program" | grep NEEDED | grep -iE "$gui_libraries" >/dev/null || fail "usr/bin/vexlora links a desktop library"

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
readelf -d "$packaged_thumbnailer" | grep 'BIND_NOW' >/dev/null || fail "the thumbnailer is not linked with -z now"
nm -D "$packaged_thumbnailer" | grep ' U __stack_chk_fail' >/dev/null || fail "the thumbnailer has no stack protector"
! readelf -S "$packaged_thumbnailer" | grep -E '\.symtab|\.debug_' >/dev/null || fail "the thumbnailer is not stripped"
for example in "${examples[@]}"; do
  stem=$(basename "${example%.*}")
  LD_LIBRARY_PATH=$library_dir "$packaged_thumbnailer" -s 128 "$example" "$work/$stem.packaged.png" ||
    fail "packaged thumbnailer failed on $stem"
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

# --- libvexlora0 and libvexlora-dev ---
# contents_of DEB: its files (not folders), a link with its target, sorted
contents_of() { dpkg-deb --contents "$1" | awk '$1 !~ /^d/ { print $6 ($7 == "->" ? " -> " $8 : "") }' | LC_ALL=C sort; }
# check_owners_and_modes DEB: root/root; folders rwxr-xr-x, links rwxrwxrwx, files rw-r--r--
check_owners_and_modes() {
  dpkg-deb --contents "$1" | awk '$2 != "root/root" { bad = 1 } END { exit bad }' || fail "$(basename "$1"): a file not owned by root/root"
  check_eq "$(basename "$1") modes" "" "$(dpkg-deb --contents "$1" | awk '
    { want = $1 ~ /^l/ ? "rwxrwxrwx" : $1 ~ /^d/ ? "rwxr-xr-x" : "rw-r--r--" }
    substr($1, 2) != want { print $1, $6 }')"
}
control_files() { dpkg-deb --ctrl-tarfile "$1" | tar -t | sed 's|^\./||; /^$/d' | sort | xargs; }
library_depends="^libc6 \(>= [0-9.]+\), libdeflate0 \(>= [0-9.]+\), libgcc-s1 \(>= [0-9.]+\), libstdc\+\+6 \(>= [0-9.]+\), zlib1g \(>= [0-9.:]+\)$"
check_fields "$lib_deb" "${common_fields[@]}" "Package|libvexlora0" "Section|libs" "Multi-Arch|same" "Depends|~$library_depends"
check_fields "$dev_deb" "${common_fields[@]}" "Package|libvexlora-dev" "Section|libdevel" "Multi-Arch|same" \
  "Depends|libvexlora0 (= $version)"
real_name=$(cd "$build" && ls libvexlora.so.0.*)
libdir=./usr/lib/$multiarch
check_eq "files in libvexlora0" "$(printf '%s\n' "$libdir/libvexlora.so.0 -> $real_name" "$libdir/$real_name" \
  ./usr/share/doc/libvexlora0/changelog.gz ./usr/share/doc/libvexlora0/copyright | LC_ALL=C sort)" "$(contents_of "$lib_deb")"
check_eq "files in libvexlora-dev" "$(printf '%s\n' ./usr/include/vexlora/vexlora.h ./usr/include/vexlora/vexlora.hpp \
  ./usr/include/vexlora/vexlora_version.h "$libdir/cmake/vexlora/vexlora-config-version.cmake" \
  "$libdir/cmake/vexlora/vexlora-config.cmake" "$libdir/cmake/vexlora/vexlora_targets-release.cmake" \
  "$libdir/cmake/vexlora/vexlora_targets.cmake" "$libdir/libvexlora.so -> libvexlora.so.0" "$libdir/pkgconfig/vexlora.pc" \
  ./usr/share/doc/libvexlora-dev/changelog.gz ./usr/share/doc/libvexlora-dev/copyright | LC_ALL=C sort)" "$(contents_of "$dev_deb")"
check_owners_and_modes "$lib_deb"
check_owners_and_modes "$dev_deb"
for package in libvexlora0 libvexlora-dev; do
  cmp -s "$source_dir/packaging/debian/copyright" "$library_root/usr/share/doc/$package/copyright" ||
    fail "$package: copyright differs from packaging/debian/copyright"
  gzip -9n -c "$source_dir/packaging/debian/changelog" | cmp -s - "$library_root/usr/share/doc/$package/changelog.gz" ||
    fail "$package: changelog.gz is not gzip -9n of packaging/debian/changelog"
done
for header in vexlora.h vexlora.hpp; do
  cmp -s "$source_dir/include/vexlora/$header" "$library_root/usr/include/vexlora/$header" || fail "$header differs from the source"
done
cmp -s "$build/include/vexlora/vexlora_version.h" "$library_root/usr/include/vexlora/vexlora_version.h" ||
  fail "vexlora_version.h differs from $build's"

# The library: its name, its hardening, and exactly the functions its symbols file lists.
library=$library_dir/$real_name
check_eq "SONAME" "libvexlora.so.0" "$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')"
readelf -lW "$library" | grep GNU_RELRO >/dev/null || fail "libvexlora: no RELRO segment"
readelf -d "$library" | grep 'BIND_NOW' >/dev/null || fail "libvexlora: not linked with -z now"
nm -D "$library" | grep ' U __stack_chk_fail' >/dev/null || fail "libvexlora: no stack protector"
! readelf -S "$library" | grep -E '\.symtab|\.debug_' >/dev/null || fail "libvexlora: not stripped"
check_eq "libvexlora0 control files" "control md5sums shlibs symbols triggers" "$(control_files "$lib_deb")"
check_eq "libvexlora-dev control files" "control md5sums" "$(control_files "$dev_deb")"
dpkg-deb --control "$lib_deb" "$work/lib-control"
symbols_list=$source_dir/packaging/debian/libvexlora0.symbols
check_eq "symbols: the checked list" "$(grep -v '^#' "$symbols_list")" "$(cat "$work/lib-control/symbols")"
check_eq "symbols: the library's functions" \
  "$(nm -D --defined-only "$library" | awk '$2 == "T" { sub(/@@/, "@", $3); print $3 }' | LC_ALL=C sort)" \
  "$(awk '/^ vexlora_/ { print $1 }' "$work/lib-control/symbols" | LC_ALL=C sort)"
check_eq "shlibs" "libvexlora 0 libvexlora0 (>= $version)" "$(cat "$work/lib-control/shlibs")"
check_eq "triggers" "activate-noawait ldconfig" "$(cat "$work/lib-control/triggers")"
grep -qxF ldconfig <<<"$(cat /var/lib/dpkg/info/*.triggers 2>/dev/null | awk '$1 ~ /^interest/ { print $2 }')" ||
  fail "no installed package's trigger is the ldconfig that libvexlora0 activates"

# --- the programs: libvexlora0 through its symbols file, and no RPATH ---
minimal_versions=$(awk '/^ / { print $2 }' "$symbols_list" | sort -u)
dependency_pattern='^libvexlora0 \(>= ([^)]+)\)$'
for package in "$deb" "$desktop_deb"; do
  dependency=$(dpkg-deb --field "$package" Depends | tr ',' '\n' | sed 's/^ *//' | grep '^libvexlora0 ' || true)
  if [[ $dependency =~ $dependency_pattern ]]; then
    grep -qxF "${BASH_REMATCH[1]}" <<<"$minimal_versions" ||
      fail "$(basename "$package"): '$dependency' names no minimal version of libvexlora0.symbols"
    dpkg --compare-versions "$version" ge "${BASH_REMATCH[1]}" ||
      fail "$(basename "$package"): '$dependency' is not met by libvexlora0 $version"
  else
    fail "$(basename "$package"): Depends has no 'libvexlora0 (>= VERSION)': $(dpkg-deb --field "$package" Depends)"
  fi
done
while IFS= read -r -d '' elf; do
  check_eq "${elf#"$work"/}: RPATH" "" "$(readelf -d "$elf" | grep -E '\((RPATH|RUNPATH)\)')"
done < <(find "$root" "$desktop_root" "$library_root" -type f \( -path '*/bin/*' -o -name '*.so*' \) -print0)

# --- a program built against the unpacked libvexlora-dev, with pkg-config and with CMake ---
export PKG_CONFIG_LIBDIR=$library_dir/pkgconfig
check_eq "pkg-config: prefix" "/usr" "$(pkg-config --variable=prefix vexlora)"
check_eq "pkg-config: libdir" "/usr/lib/$multiarch" "$(pkg-config --variable=libdir vexlora)"
[[ $(pkg-config --modversion vexlora) =~ ^$version(\.0)?$ ]] || fail "pkg-config: version $(pkg-config --modversion vexlora)"
flags=$(PKG_CONFIG_SYSROOT_DIR=$library_root pkg-config --cflags --libs vexlora | xargs)
check_eq "pkg-config: flags" "-I$library_root/usr/include -L$library_dir -lvexlora" "$flags"
unset PKG_CONFIG_LIBDIR
# shellcheck disable=SC2086 # the flags are words
cc -std=c11 -Wall -Wextra -Wpedantic -Werror -o "$work/decode_with_pkg_config" "$source_dir/tests/packaging/decode_picture.c" \
  $flags || fail "cc with pkg-config's flags failed"
consumer=$work/consumer
if ! { "$cmake" -S "$source_dir/tests/packaging/library_consumer" -B "$consumer" -DCMAKE_PREFIX_PATH="$library_root/usr" \
          -DCMAKE_C_FLAGS="-Wall -Wextra -Wpedantic -Werror" && "$cmake" --build "$consumer"; } >"$work/consumer.log" 2>&1; then
  fail "the CMake project of find_package(vexlora) failed"
  cat "$work/consumer.log"
fi
check_eq "find_package(vexlora) finds" "$library_dir/cmake/vexlora" "$(sed -n 's/^vexlora_DIR:PATH=//p' "$consumer/CMakeCache.txt")"
# Each decodes every example to the pixels of the PNG the packaged converter wrote of it.
for decoder in "$work/decode_with_pkg_config" "$consumer/decode_picture"; do
  for example in "${examples[@]}"; do
    stem=$(basename "${example%.*}")
    LD_LIBRARY_PATH=$library_dir "$decoder" "$example" >"$work/$stem.ppm" || fail "${decoder#"$work"/} failed on $stem"
    pngtopnm "$examples_only/decode_png/$stem.png" | cmp -s - "$work/$stem.ppm" ||
      fail "${decoder#"$work"/}: $stem's pixels differ from the packaged converter's PNG"
  done
done

# --- lintian: no package may have an error or a warning ---
for package in "$deb" "$desktop_deb" "$lib_deb" "$dev_deb"; do
  lintian --info --display-info "$package" >"$work/lintian" 2>&1 || true
  echo "lintian $(basename "$package"):"
  grep -E '^[EWIPX]: ' "$work/lintian" || echo "(no tags)"
  if grep -qE '^[EW]: ' "$work/lintian"; then
    fail "lintian reports errors or warnings for $(basename "$package")"
    cat "$work/lintian"
  fi
done
finish
