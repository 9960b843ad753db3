#!/usr/bin/env bash
# Installs with apt-get, only where missing, what building and running need; each option adds a set.
# Usage: scripts/setup.sh [--test] [--package] [--desktop] [--python] [--windows] [--wasm]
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
#   --windows  the mingw-w64 cross compiler and its zlib, wine, zip and unzip, and wixl for the installer
#   --wasm     emscripten, Chromium, Node.js and npm; zlib's Debian source in build-deps/zlib (for the
#              WebAssembly build), and the npm packages of web/package-lock.json (npm ci)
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
windows_tools=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 zip unzip wixl)
# dpkg-dev unpacks the zlib source; a Node.js from elsewhere that brings its own npm is kept.
wasm_tools=(emscripten chromium dpkg-dev)
wasm=0
for option in "$@"; do
  case $option in
    --test) packages+=("${test_tools[@]}") ;;
    --package) packages+=("${package_tools[@]}") ;;
    --desktop) packages+=("${desktop_tools[@]}") ;;
    --python) packages+=("${python_tools[@]}") ;;
    --windows) packages+=("${windows_tools[@]}") ;;
    --wasm) packages+=("${wasm_tools[@]}"); wasm=1 ;;
    *) echo "usage: $0 [--test] [--package] [--desktop] [--python] [--windows] [--wasm]" >&2; exit 2 ;;
  esac
done

if ((wasm)); then
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
if ((${#missing[@]} != 0)); then
  # Two options may name the same package.
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
((wasm)) || exit 0

root=$(cd "$(dirname "$0")/.." && pwd)
# The WebAssembly build inflates with the zlib that Debian builds natively, from Debian's own
# source package: the machine's apt sources are given their deb-src twins when they have none.
zlib_dir=$root/build-deps/zlib
if [[ ! -f $zlib_dir/inflate.c ]]; then
  # grep reads it all: with pipefail, -q would end apt-cache early and fail the test.
  if ! apt-cache showsrc zlib 2>/dev/null | grep '^Package: zlib' >/dev/null; then
    echo "setup: enabling deb-src entries of the machine's apt sources"
    for f in /etc/apt/sources.list.d/*.sources; do
      [[ -f $f ]] && "${sudo_cmd[@]}" sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [[ -f $f ]] || continue
      twins=$(sed -n 's/^deb \(.*\)/deb-src \1/p' "$f")
      [[ -n $twins ]] && ! grep -q '^deb-src ' "$f" && echo "$twins" | "${sudo_cmd[@]}" tee -a "$f" >/dev/null
    done
    "${sudo_cmd[@]}" apt-get update -qq
  fi
  echo "setup: fetching zlib's Debian source into build-deps/"
  mkdir -p "$root/build-deps/download"
  # As root, apt would hand the download to its own user, who cannot write here.
  source_options=()
  if [[ $(id -u) -eq 0 ]]; then source_options=(-o APT::Sandbox::User=root); fi
  (cd "$root/build-deps/download" && rm -rf zlib-* && apt-get source -qq "${source_options[@]}" zlib >/dev/null)
  rm -rf "$zlib_dir"
  mv "$root"/build-deps/download/zlib-*/ "$zlib_dir"
fi

# The module's tests and the browser tests: playwright-core drives the system's Chromium.
if [[ ! -d $root/web/node_modules/playwright-core ]] ||
   [[ $root/web/package-lock.json -nt $root/web/node_modules/.package-lock.json ]]; then
  (cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error)
fi
