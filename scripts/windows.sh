#!/usr/bin/env bash
# Cross-builds VEXLORA.exe for 64-bit Windows with mingw-w64 (installed by setup.sh --windows),
# packs it with the README into build-windows/VEXLORA-<version>-win64.zip, and prints the exe's path.
set -euo pipefail
cd "$(dirname "$0")/.."
# Standard output carries only the path, for callers that capture it.
bash scripts/setup.sh --windows >&2
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target vexlora >&2
exe=$PWD/build-windows/VEXLORA.exe

# What Windows users download: the exe and the README as README.txt with CR LF line ends, so that
# a double-click opens it in Notepad.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
zip_name=VEXLORA-$version-win64.zip
staging=build-windows/zip
rm -rf "$staging" "build-windows/$zip_name"
mkdir -p "$staging"
cp "$exe" "$staging/VEXLORA.exe"
sed 's/\r$//; s/$/\r/' README.md >"$staging/README.txt"
(cd "$staging" && zip -q -X "../$zip_name" VEXLORA.exe README.txt)
echo "windows: $PWD/build-windows/$zip_name" >&2
echo "$exe"
