#!/usr/bin/env bash
# cmake --install into prefixes of several forms: exactly the programs, their manual pages, the
# README and the desktop's files land under each, the installed programs convert the examples
# from PATH, and man finds the pages through PATH or MANPATH. The gdk-pixbuf loader module lands
# too where the build has it, and a picture is read through it with a cache made for it. A tree in
# which only the converter was built installs only the converter's files.
# Usage: install.sh CMAKE BUILD_DIR SOURCE_DIR [PIXBUF_MODULE]
# shellcheck source=../robustness/common.sh
source "$(dirname "$0")/../robustness/common.sh"
cmake=$1 build=$(realpath "$2") source_dir=$(realpath "$3") pixbuf_module=${4:-}

# The library as cmake --install lays it out for any prefix: lib/, or Debian's multiarch folder.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
soname_file=$(cd "$build" && ls libvexlora.so.0.*)
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt" | tr '[:upper:]' '[:lower:]')
expected_files=$(printf '%s\n' bin/vexlora bin/vexlora-frames bin/vexlora-thumbnailer share/doc/vexlora/README.md \
                   "$libdir/$soname_file" "$libdir/pkgconfig/vexlora.pc" include/vexlora/vexlora.h include/vexlora/vexlora.hpp \
                   include/vexlora/vexlora_version.h "$libdir/cmake/vexlora/vexlora-config.cmake" \
                   "$libdir/cmake/vexlora/vexlora-config-version.cmake" "$libdir/cmake/vexlora/vexlora_targets.cmake" \
                   "$libdir/cmake/vexlora/vexlora_targets-$build_type.cmake" \
                   share/man/man1/vexlora-frames.1 share/man/man1/vexlora-thumbnailer.1 share/man/man1/vexlora.1 share/mime/packages/vexlora.xml \
                   share/thumbnailers/vexlora.thumbnailer ${pixbuf_module:+"$pixbuf_module"} | sort)
examples=("$source_dir"/examples/*.iff "$source_dir"/examples/*.ilbm)

# name | prefix given to cmake --install | DESTDIR | where the files must land
cases=(
  "space in the prefix|$work/my tools|-|$work/my tools"
  "relative prefix|rel/usr|-|$work/rel/usr"
  "DESTDIR staging|/usr/local|$work/stage|$work/stage/usr/local"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name prefix destdir root <<<"$entry"
  log=$work/install.log
  if [[ $destdir == - ]]; then
    (cd "$work" && "$cmake" --install "$build" --prefix "$prefix") >"$log" 2>&1 || { fail "$name: install failed"; cat "$log"; continue; }
  else
    (cd "$work" && DESTDIR=$destdir "$cmake" --install "$build" --prefix "$prefix") >"$log" 2>&1 ||
      { fail "$name: install failed"; cat "$log"; continue; }
  fi
  check_eq "$name: installed files" "$expected_files" "$(cd "$root" && find . -type f -printf '%P\n' | sort)"
  [[ -x $root/bin/vexlora ]] || fail "$name: bin/vexlora is not executable"
  [[ -x $root/bin/vexlora-thumbnailer ]] || fail "$name: bin/vexlora-thumbnailer is not executable"
  [[ -x $root/bin/vexlora-frames ]] || fail "$name: bin/vexlora-frames is not executable"
  for pair in "README.md|share/doc/vexlora/README.md" "man/vexlora.1|share/man/man1/vexlora.1" \
              "man/vexlora-thumbnailer.1|share/man/man1/vexlora-thumbnailer.1" \
              "man/vexlora-frames.1|share/man/man1/vexlora-frames.1" \
              "desktop/vexlora.xml|share/mime/packages/vexlora.xml" \
              "desktop/vexlora.thumbnailer|share/thumbnailers/vexlora.thumbnailer"; do
    cmp -s "$source_dir/${pair%%|*}" "$root/${pair#*|}" || fail "$name: ${pair#*|} differs from ${pair%%|*}"
  done

  pictures=$work/pictures
  rm -rf "$pictures" && mkdir -p "$pictures" && cp "${examples[@]}" "$pictures"/
  status=0
  (cd "$pictures" && PATH="$root/bin:$PATH" vexlora </dev/null >/dev/null 2>&1) || status=$?
  check_eq "$name: exit status of the installed program" 0 "$status"
  check_eq "$name: PNGs written" "${#examples[@]}" "$(find "$pictures/decode_png" -name '*.png' -size +0 | wc -l)"

  status=0
  (cd "$pictures" && PATH="$root/bin:$PATH" vexlora-thumbnailer -s 64 "${examples[0]}" thumbnail.png) || status=$?
  check_eq "$name: exit status of the installed thumbnailer" 0 "$status"
  [[ -s $pictures/thumbnail.png ]] || fail "$name: the installed thumbnailer wrote no PNG"

  # As a home-folder install is used: a loader cache of the system's loaders and the installed module.
  # A sanitized module loads only under the sanitizers' runtime: the release tree's run checks it.
  if [[ -n $pixbuf_module && -z ${VEXLORA_SANITIZED:-} ]]; then
    query=$(pkg-config --variable=gdk_pixbuf_query_loaders gdk-pixbuf-2.0)
    "$query" "$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)"/*.so "$root/$pixbuf_module" \
      >"$work/loaders.cache" 2>/dev/null
    rm -f "$work/thumbnail.png"
    GDK_PIXBUF_MODULE_FILE=$work/loaders.cache gdk-pixbuf-thumbnailer -s 32 "${examples[0]}" "$work/thumbnail.png" \
      >/dev/null 2>&1 || fail "$name: gdk-pixbuf-thumbnailer could not read ${examples[0]##*/} through the installed module"
    [[ -s $work/thumbnail.png ]] || fail "$name: no thumbnail through the installed module"
  fi

  for program in vexlora vexlora-thumbnailer; do
    page=$root/share/man/man1/$program.1
    check_eq "$name: man $program through PATH" "$page" \
      "$(unset MANPATH; PATH="$root/bin:/usr/bin:/bin" man -w "$program" 2>&1)"
    check_eq "$name: man $program through MANPATH" "$page" "$(MANPATH="$root/share/man:" man -w "$program" 2>&1)"
  done
  rm -rf "$work/my tools" "$work/rel" "$work/stage"
done

# A tree in which only the converter was built installs the converter whole, and nothing of the
# programs that were not built: not their files, not an empty folder for them.
converter_only=$work/converter-only
"$cmake" -S "$source_dir" -B "$converter_only" -DCMAKE_BUILD_TYPE=Release -DVEXLORA_BUILD_TESTS=OFF >/dev/null
"$cmake" --build "$converter_only" --target vexlora -j 4 >/dev/null
status=0
"$cmake" --install "$converter_only" --prefix "$work/converter" >"$work/install.log" 2>&1 || status=$?
check_eq "converter alone: exit status of the install" 0 "$status"
((status == 0)) || cat "$work/install.log"
# The converter brings the library it links, and the library its header and package files.
check_eq "converter alone: installed files" \
  "$(printf '%s\n' bin/vexlora share/doc/vexlora/README.md share/man/man1/vexlora.1 "lib/$soname_file" lib/libvexlora.so.0 \
       lib/libvexlora.so lib/pkgconfig/vexlora.pc include/vexlora/vexlora.h include/vexlora/vexlora.hpp \
       include/vexlora/vexlora_version.h lib/cmake/vexlora/vexlora-config.cmake \
       lib/cmake/vexlora/vexlora-config-version.cmake lib/cmake/vexlora/vexlora_targets.cmake \
       lib/cmake/vexlora/vexlora_targets-release.cmake | sort)" \
  "$(cd "$work/converter" && find . \( -type f -o -type l \) -printf '%P\n' | sort)"
check_eq "converter alone: empty folders" "" "$(find "$work/converter" -type d -empty)"
finish
