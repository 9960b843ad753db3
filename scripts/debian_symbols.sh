#!/usr/bin/env bash
# Checks a built libvexlora.so.0 against packaging/debian/libvexlora0.symbols with dpkg-gensymbols
# -c4 and writes libvexlora0's symbols file: a function lost or added without the list saying so
# fails, with the difference on standard error.
# Usage: debian_symbols.sh TEMPLATE VERSION LIBRARY OUTPUT
set -euo pipefail
(($# == 4)) || { echo "usage: $0 TEMPLATE VERSION LIBRARY OUTPUT" >&2; exit 2; }
template=$1 version=$2 library=$3 output=$4
[[ -f $template ]] || { echo "debian_symbols: no symbols list $template" >&2; exit 2; }
[[ -f $library ]] || { echo "debian_symbols: no library $library" >&2; exit 2; }
mkdir -p "$(dirname "$output")"
rm -f "$output"
# dpkg-gensymbols prints the difference on standard output, which callers keep for other things.
status=0
dpkg-gensymbols -plibvexlora0 -v"$version" -e"$library" -I"$template" -O"$output" -c4 >&2 || status=$?
if ((status != 0)); then
  rm -f "$output"
  echo "debian_symbols: $library does not export the functions $template lists (see the difference above):" \
    "a function must not go, and one added needs its line there" >&2
  exit 1
fi
