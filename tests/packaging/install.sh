#!/usr/bin/env bash
# cmake --install into prefixes of several forms: exactly the program, its manual page and the
# README land under each, the installed program converts the examples from PATH, and man finds
# the page through PATH or MANPATH. The gdk-pixbuf loader module lands too where the build has it.
# Usage: install.sh CMAKE BUILD_DIR SOURCE_DIR [PIXBUF_MODULE]
# shellcheck source=../robustness/common.sh
source "$(dirname "$0")/../robustness/common.sh"
cmake=$1 build=$(realpath "$2") source_dir=$(realpath "$3") pixbuf_module=${4:-}

expected_files=$(printf '%s\n' bin/vexlora share/doc/vexlora/README.md share/man/man1/vexlora.1 \
                   ${pixbuf_module:+"$pixbuf_module"} | sort)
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
  cmp -s "$source_dir/README.md" "$root/share/doc/vexlora/README.md" || fail "$name: README.md differs from the source"
  cmp -s "$source_dir/man/vexlora.1" "$root/share/man/man1/vexlora.1" || fail "$name: the manual page differs from the source"

  pictures=$work/pictures
  rm -rf "$pictures" && mkdir -p "$pictures" && cp "${examples[@]}" "$pictures"/
  status=0
  (cd "$pictures" && PATH="$root/bin:$PATH" vexlora </dev/null >/dev/null 2>&1) || status=$?
  check_eq "$name: exit status of the installed program" 0 "$status"
  check_eq "$name: PNGs written" "${#examples[@]}" "$(find "$pictures/decode_png" -name '*.png' -size +0 | wc -l)"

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

  page=$root/share/man/man1/vexlora.1
  check_eq "$name: man through PATH" "$page" "$(unset MANPATH; PATH="$root/bin:/usr/bin:/bin" man -w vexlora 2>&1)"
  check_eq "$name: man through MANPATH" "$page" "$(MANPATH="$root/share/man:" man -w vexlora 2>&1)"
  rm -rf "$work/my tools" "$work/rel" "$work/stage"
done
finish
