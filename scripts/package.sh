#!/usr/bin/env bash
# Builds the Debian package with cpack in build-pkg/, the program compiled with Debian's hardening
# flags, and prints the path of the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."
# Standard output carries only the path, for callers that capture it.
bash scripts/setup.sh --package >&2
# cpack makes the package's folders with the umask's modes, as dpkg-buildpackage would without
# its own umask 022.
umask 022

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake --preset package \
  -DCMAKE_C_FLAGS="$cppflags $(dpkg-buildflags --get CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$cppflags $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build --preset package -j "$(nproc)" >&2
rm -f build-pkg/vexlora_*.deb
(cd build-pkg && cpack -G DEB) >&2
shopt -s nullglob
debs=("$PWD"/build-pkg/vexlora_*.deb)
((${#debs[@]} == 1)) || { echo "package: expected one .deb in build-pkg/, found ${#debs[@]}" >&2; exit 1; }
echo "${debs[0]}"
