#!/usr/bin/env bash
# Cross-builds VEXLORA.exe, vexlora-frames.exe and Explorer's thumbnail handler
# vexlora-thumbnailer.dll for 64-bit Windows with mingw-w64 (installed by setup.sh --windows), packs
# them with the README and the handler's registration scripts into
# build-windows/VEXLORA-<version>-win64.zip, builds the per-user installer
# build-windows/VEXLORA-<version>-win64.msi with wixl, and prints the exe's path.
set -euo pipefail
cd "$(dirname "$0")/.."
# Standard output carries only the path, for callers that capture it.
bash scripts/setup.sh --windows >&2
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target vexlora vexlora-frames vexlora_thumbnail_handler >&2
exe=$PWD/build-windows/VEXLORA.exe

# What Windows users download: the programs, the handler and its scripts, and the README as
# README.txt, the text files with CR LF line ends (a double-click opens the README in Notepad).
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
zip_name=VEXLORA-$version-win64.zip
msi_name=VEXLORA-$version-win64.msi
staging=build-windows/zip
rm -rf "$staging" "build-windows/$zip_name" "build-windows/$msi_name"
mkdir -p "$staging"
cp "$exe" build-windows/vexlora-frames.exe build-windows/vexlora-thumbnailer.dll "$staging"/
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
crlf README.md "$staging/README.txt"
crlf packaging/windows/register-thumbnails.cmd "$staging/register-thumbnails.cmd"
crlf packaging/windows/unregister-thumbnails.cmd "$staging/unregister-thumbnails.cmd"
(cd "$staging" && zip -q -X "../$zip_name" VEXLORA.exe vexlora-frames.exe vexlora-thumbnailer.dll \
  register-thumbnails.cmd unregister-thumbnails.cmd README.txt)
echo "windows: $PWD/build-windows/$zip_name" >&2
# cmake/windows_thumbnail.cmake wrote the installer's source, which takes the files staged above.
(cd build-windows && wixl -a x64 -o "$msi_name" vexlora.wxs) >&2
echo "windows: $PWD/build-windows/$msi_name" >&2
echo "$exe"
