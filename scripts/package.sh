#!/usr/bin/env bash
# Builds the Debian packages with cpack in build-pkg/, the programs compiled with Debian's hardening
# flags, and prints the paths of the .debs, vexlora's first and vexlora-desktop's second.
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
rm -f build-pkg/vexlora_*.deb build-pkg/vexlora-desktop_*.deb
(cd build-pkg && cpack -G DEB) >&2
shopt -s nullglob
for name in vexlora vexlora-desktop; do
  debs=("$PWD/build-pkg/${name}_"*.deb)
  ((${#debs[@]} == 1)) || { echo "package: expected one ${name}_*.deb in build-pkg/, found ${#debs[@]}" >&2; exit 1; }
  echo "${debs[0]}"
done
