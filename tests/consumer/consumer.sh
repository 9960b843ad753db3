#!/usr/bin/env bash
# A program outside the tree against the installed library: the build installed into a
# temporary prefix (the library component, then dev), README.md's example program built with
# pkg-config (the Makefile here) and with CMake's find_package (the CMakeLists.txt here), both
# run on a fixture of every kind: their line names the picture's kind and size, and their PPM
# is the converter's PNG as netpbm's pngtopnm reads it.
# Usage: consumer.sh CMAKE C_COMPILER BUILD_DIR SOURCE_DIR FIXTURES
# shellcheck source=../robustness/common.sh
source "$(dirname "$0")/../robustness/common.sh"
cmake=$1 cc=$2 build=$(realpath "$3") source_dir=$(realpath "$4") fixtures=$(realpath "$5")
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
prefix=$work/prefix
strict="-std=c99 -Wall -Wextra -Wpedantic -Werror"

# The library alone, as Debian's libvexlora0 holds it; then what building against it needs.
"$cmake" --install "$build" --prefix "$prefix" --component library >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "install of the library component"; finish; }
soname_file=$(cd "$build" && ls libvexlora.so.0.*)
check_eq "the library component" "$(printf '%s\n' "$libdir/$soname_file" "$libdir/libvexlora.so.0" | sort)" \
  "$(cd "$prefix" && find . \( -type f -o -type l \) -printf '%P\n' | sort)"
"$cmake" --install "$build" --prefix "$prefix" --component dev >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "install of the dev component"; finish; }

# The program as README.md shows it, after the line that names this script.
example=$work/example.c
awk '/tests\/consumer\/consumer.sh builds this program/ { found = 1; next }
     found && /^```c$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$source_dir/README.md" >"$example"
[[ -s $example ]] || { fail "no example program in README.md"; finish; }

mkdir -p "$work/pkg-config" "$work/cmake-source"
cp "$example" "$source_dir/tests/consumer/Makefile" "$work/pkg-config/"
cp "$example" "$source_dir/tests/consumer/CMakeLists.txt" "$work/cmake-source/"
(cd "$work/pkg-config" && PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig make CC="$cc" CFLAGS="$strict") \
  >"$work/make.log" 2>&1 || { cat "$work/make.log"; fail "the pkg-config build"; }
(CC=$cc "$cmake" -S "$work/cmake-source" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
   -DCMAKE_C_FLAGS="$strict" && "$cmake" --build "$work/cmake-build") >"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log"; fail "the CMake build"; }

# Each finds the installed library: the pkg-config build through LD_LIBRARY_PATH, the CMake
# build through the path CMake gives the build.
run_pkg_config() { LD_LIBRARY_PATH=$prefix/$libdir "$work/pkg-config/example" "$@"; }
run_cmake() { "$work/cmake-build/example" "$@"; }
check_eq "the pkg-config build's library" "$prefix/$libdir/libvexlora.so.0" \
  "$(LD_LIBRARY_PATH=$prefix/$libdir ldd "$work/pkg-config/example" | awk '$1 == "libvexlora.so.0" { print $3 }')"
check_eq "the CMake build's library" "$prefix/$libdir/libvexlora.so.0" \
  "$(ldd "$work/cmake-build/example" | awk '$1 == "libvexlora.so.0" { print $3 }')"

declare -A frames_text=([still]="a still" [animation]="an animation" [cycling]="colour cycling")
count=0
while IFS=$'\t' read -r file index kind width height _ _ _ _ frames _; do
  [[ $index == 0 ]] || continue
  stem=${file%.*}
  pngtopnm "$fixtures/pictures/decode_png/$stem.png" >"$work/expected.ppm" 2>/dev/null ||
    { fail "$file: pngtopnm"; continue; }
  for build_kind in pkg_config cmake; do
    line=$("run_$build_kind" "$fixtures/pictures/$file" "$work/out.ppm") || { fail "$file: $build_kind exit status"; continue; }
    [[ $line == "$kind $width x $height, ${frames_text[$frames]} of "* ]] || fail "$file: $build_kind said: $line"
    cmp -s "$work/expected.ppm" "$work/out.ppm" || fail "$file: the $build_kind build's pixels differ from the converter's"
  done
  count=$((count + 1))
done <"$fixtures/manifest.tsv"
((count >= 30)) || fail "only $count fixtures"

# A file that does not decode: the reason and exit status 1.
status=0
message=$(run_cmake "$fixtures/cases/no_body.iff" "$work/out.ppm" 2>&1) || status=$?
check_eq "exit status of a failure" 1 "$status"
check_eq "the reason of a failure" "$fixtures/cases/no_body.iff: BODY chunk missing! Cannot decode image." "$message"
finish
