#!/usr/bin/env bash
# Installs with apt-get, only where missing, what building and running need; each option adds a set.
# Usage: scripts/setup.sh [--test] [--package] [--desktop] [--python] [--windows]
#   --test     the tools the tests use (GoogleTest, netpbm, ffmpeg, oiiotool, clang, Google Benchmark, hyperfine,
#              lintian, man, and what --package, --desktop and --python install)
#   --package  what cpack needs for the Debian package (dpkg-shlibdeps, file)
#   --desktop  what the thumbnailer's desktop tests run: the MIME database tools, GLib's and GNOME's
#              thumbnail factory through python3-gi, and bubblewrap, the factory's sandbox; gdk-pixbuf's
#              headers for the loader module, and what its tests run: Eye of GNOME under Xvfb with a
#              session bus, xwd and netpbm for the screenshot
#   --python   what the Python package is built and tested with: Debian's venv, setuptools and wheel (also as
#              a wheel file, for other Pythons' virtual environments), Pillow, NumPy, pytest, and gdk-pixbuf
#              through python3-gi for the alpha it is compared with
#   --windows  the mingw-w64 cross compiler and its zlib, wine, zip and unzip
set -euo pipefail

packages=(g++ make cmake pkg-config libstb-dev zlib1g-dev libdeflate-dev)
package_tools=(dpkg-dev file)
# Before test_tools, which takes them in.
desktop_tools=(shared-mime-info xdg-utils libglib2.0-bin python3-gi gir1.2-gnomedesktop-3.0 bubblewrap
               libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin eog xvfb xauth x11-apps netpbm dbus dbus-x11)
python_tools=(python3-venv python3-setuptools python3-wheel python3-wheel-whl python3-pil python3-numpy python3-pytest
              python3-gi gir1.2-gdkpixbuf-2.0)
test_tools=(libgtest-dev netpbm ffmpeg openimageio-tools hyperfine libbenchmark-dev clang clang-tidy libclang-rt-14-dev
            lintian groff-base man-db "${package_tools[@]}" "${desktop_tools[@]}" "${python_tools[@]}")
windows_tools=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 zip unzip)
for option in "$@"; do
  case $option in
    --test) packages+=("${test_tools[@]}") ;;
    --package) packages+=("${package_tools[@]}") ;;
    --desktop) packages+=("${desktop_tools[@]}") ;;
    --python) packages+=("${python_tools[@]}") ;;
    --windows) packages+=("${windows_tools[@]}") ;;
    *) echo "usage: $0 [--test] [--package] [--desktop] [--python] [--windows]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi
# Two options may name the same package.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
