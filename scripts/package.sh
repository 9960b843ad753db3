#!/usr/bin/env bash
# Builds the Debian packages with cpack in build-pkg/, the programs and the library compiled with
# Debian's hardening flags, and prints the paths of the .debs: vexlora's, vexlora-desktop's,
# libvexlora0's, libvexlora-dev's and python3-vexlora's, in that order. The build fails when the library's exported
# functions differ from packaging/debian/libvexlora0.symbols.
set -euo pipefail
cd "$(dirname "$0")/.."
# Standard output carries only the paths, for callers that capture them.
bash scripts/setup.sh --package >&2
# cpack makes the package's folders with the umask's modes, as dpkg-buildpackage would without
# its own umask 022.
umask 022

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake --preset package \
  -DCMAKE_C_FLAGS="$cppflags $(dpkg-buildflags --get CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$cppflags $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build --preset package -j "$(nproc)" >&2
# libvexlora0's package build tree, its symbols checked: dpkg-shlibdeps reads it for the programs.
cmake --build --preset package --target vexlora_debian_library_tree >&2
names=(vexlora vexlora-desktop libvexlora0 libvexlora-dev)
for name in "${names[@]}"; do rm -f "build-pkg/${name}_"*.deb; done
(cd build-pkg && cpack -G DEB) >&2

# mend DEB: what CPack 3.25 cannot say of a library package. Both library packages are
# Multi-Arch: same (their files are in the multiarch folder, or the same on every architecture),
# and libvexlora0's ldconfig trigger replaces the ldconfig calls CPack puts in its postinst and postrm.
mend() {
  local deb=$1 tree
  tree=$(mktemp -d)
  dpkg-deb -R "$deb" "$tree/root"
  rm -f "$tree/root/DEBIAN/postinst" "$tree/root/DEBIAN/postrm"
  sed -i '/^Architecture:/a Multi-Arch: same' "$tree/root/DEBIAN/control"
  dpkg-deb --root-owner-group -Zgzip --build "$tree/root" "$deb" >/dev/null
  rm -rf "$tree"
}

shopt -s nullglob
for name in "${names[@]}"; do
  debs=("$PWD/build-pkg/${name}_"*.deb)
  ((${#debs[@]} == 1)) || { echo "package: expected one ${name}_*.deb in build-pkg/, found ${#debs[@]}" >&2; exit 1; }
  [[ $name != lib* ]] || mend "${debs[0]}"
  echo "${debs[0]}"
done
# The Python module's package, built by dpkg-deb beside cpack's, depends on libvexlora0.
bash scripts/package_python.sh build-pkg
