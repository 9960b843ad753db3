#!/usr/bin/env bash
# scripts/debian_symbols.sh, which scripts/package.sh runs before packaging libvexlora0: the library
# as built passes it and gets the symbols file of packaging/debian/libvexlora0.symbols, which names
# exactly the functions vexlora.h declares; a library that lost a function fails it, and so does a
# list that misses one the library exports.
# Usage: debian_symbols.sh SOURCE_DIR VERSION LIBRARY LIBRARY_WITHOUT_VEXLORA_VERSION
# shellcheck source=../robustness/common.sh
source "$(dirname "$0")/../robustness/common.sh"
source_dir=$(realpath "$1") version=$2 library=$(realpath "$3") hidden=$(realpath "$4")
check=$source_dir/scripts/debian_symbols.sh
template=$source_dir/packaging/debian/libvexlora0.symbols

# The names of the header's functions, of the list's, and of a library's exported functions.
declared=$(grep -oE 'VEXLORA_API [^(]*\(' "$source_dir/include/vexlora/vexlora.h" | grep -oE 'vexlora_[a-z0-9_]+\($' |
  tr -d '(' | LC_ALL=C sort)
listed=$(awk '/^ vexlora_/ { sub(/@.*/, "", $1); print $1 }' "$template" | LC_ALL=C sort)
exports() { nm -D --defined-only "$1" | awk '$2 == "T" { sub(/@.*/, "", $3); print $3 }' | LC_ALL=C sort; }
[[ -n $declared ]] || fail "no function found in vexlora.h"
check_eq "the list names the functions vexlora.h declares" "$declared" "$listed"
check_eq "the library exports the functions vexlora.h declares" "$declared" "$(exports "$library")"
check_eq "the doctored library lacks vexlora_version alone" "$(grep -vx vexlora_version <<<"$declared")" "$(exports "$hidden")"

grep -v '^ vexlora_width@' "$template" >"$work/without_width.symbols"
# case | library | symbols list | pass, or the function the failure must name
cases=(
  "the library as built|$library|$template|pass"
  "a library without vexlora_version|$hidden|$template|vexlora_version"
  "a list without vexlora_width|$library|$work/without_width.symbols|vexlora_width"
)
output=$work/DEBIAN/symbols
for entry in "${cases[@]}"; do
  IFS='|' read -r name lib list want <<<"$entry"
  rm -rf "$work/DEBIAN"
  status=0
  bash "$check" "$list" "$version" "$lib" "$output" >"$work/out" 2>"$work/err" || status=$?
  check_eq "$name: standard output" "" "$(cat "$work/out")"
  if [[ $want == pass ]]; then
    check_eq "$name: exit status" 0 "$status"
    check_eq "$name: the symbols file written" "$(grep -v '^#' "$template")" "$(cat "$output" 2>&1)"
  else
    check_eq "$name: exit status" 1 "$status"
    grep -q "[+-] $want@VEXLORA_0 " "$work/err" || { fail "$name: the difference shown does not name $want"; cat "$work/err"; }
    [[ ! -e $output ]] || fail "$name: a symbols file was written"
  fi
done
finish
