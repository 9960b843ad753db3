#!/usr/bin/env bash
# Installs with apt-get, only where missing, what building and running need; each option adds a set.
# Usage: scripts/setup.sh [--test] [--package] [--windows] [--desktop]
#   --test     the tools the tests use (GoogleTest, netpbm, ffmpeg, clang, Google Benchmark, hyperfine,
#              lintian, man, and what --package and --desktop install)
#   --package  what cpack needs for the Debian package (dpkg-shlibdeps, file)
#   --windows  the mingw-w64 cross compiler, wine, zip and unzip
#   --desktop  gdk-pixbuf's headers for the loader module, and what its tests run: Eye of GNOME under
#              Xvfb with a session bus, xwd and netpbm for the screenshot
set -euo pipefail

packages=(g++ make cmake pkg-config libstb-dev)
package_tools=(dpkg-dev file)
test_tools=(libgtest-dev netpbm ffmpeg hyperfine libbenchmark-dev clang clang-tidy libclang-rt-14-dev
            lintian groff-base man-db "${package_tools[@]}")
windows_tools=(g++-mingw-w64-x86-64-posix wine64 zip unzip)
desktop_tools=(libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin shared-mime-info eog xvfb xauth x11-apps netpbm dbus dbus-x11)
for option in "$@"; do
  case $option in
    --test) packages+=("${test_tools[@]}" "${desktop_tools[@]}") ;;
    --package) packages+=("${package_tools[@]}") ;;
    --windows) packages+=("${windows_tools[@]}") ;;
    --desktop) packages+=("${desktop_tools[@]}") ;;
    *) echo "usage: $0 [--test] [--package] [--windows] [--desktop]" >&2; exit 2 ;;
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
