#!/usr/bin/env bash
# The Python package and its Pillow plugin as users install them: `pip install ./python` into a
# virtual environment of Debian's python3 (its Pillow, NumPy, pytest and gi come in through
# --system-site-packages), where the tests run against the build tree's library and programs, and
# into one of the python3 on PATH where that is another Python; then the Debian package
# python3-vexlora: lintian's verdict, and the tests again with it unpacked into a temporary root
# beside the library from `cmake --install` into a temporary prefix, found on the library path.
# Usage: scripts/test_python.sh [BUILD_DIR]   (build/ by default, built by the tests preset)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=$(realpath "${1:-build}")
bash scripts/setup.sh --python --package >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VEXLORA_BUILD=$build

echo "-- pip install ./python into a virtual environment of Debian's python3"
/usr/bin/python3 -m venv --system-site-packages "$work/debian"
"$work/debian/bin/pip" install -q --no-build-isolation --no-index ./python
# From a folder without the sources, so that the installed package is the one imported.
(cd "$work" && VEXLORA_LIBRARY=$build/libvexlora.so.0 "$work/debian/bin/python" -c \
  'import sys, vexlora, vexlora.pillow; assert vexlora.__file__.startswith(sys.prefix), vexlora.__file__')
(cd "$work" && VEXLORA_LIBRARY=$build/libvexlora.so.0 "$work/debian/bin/python" -m pytest -q -p no:cacheprovider \
  "$source_dir/python/tests")

other=$(command -v python3 || true)
if [[ -n $other && $(realpath "$other") != $(realpath /usr/bin/python3) ]]; then
  echo "-- pip install ./python into a virtual environment of $other ($("$other" --version))"
  "$other" -m venv "$work/other"
  # Its setuptools builds wheels with the wheel package, which Debian also ships as a wheel file.
  "$work/other/bin/pip" install -q --no-index /usr/share/python-wheels/wheel-*.whl
  "$work/other/bin/pip" install -q --no-build-isolation --no-index ./python
  # No Pillow there: the pictures against the converter's PNGs, read by netpbm.
  mkdir "$work/converted"
  cp examples/*.iff examples/*.ilbm fuzz/corpus/anim_op5.anim "$work/converted/"
  (cd "$work/converted" && "$build/vexlora" </dev/null >/dev/null)
  for png in "$work"/converted/decode_png/*.png; do pngtopnm "$png" >"${png%.png}.ppm"; done
  (cd "$work" && VEXLORA_LIBRARY=$build/libvexlora.so.0 "$work/other/bin/python" \
    "$source_dir/python/tests/without_pillow.py" "$work/converted" "$source_dir/fuzz/corpus/no_body.iff" \
    "$work/converted/anim_op5.anim")
fi

echo "-- the Debian package python3-vexlora"
deb=$(bash scripts/package_python.sh "$work/pkg")
lintian --info --display-info "$deb" >"$work/lintian" 2>&1 || true
grep -E '^[EWIPX]: ' "$work/lintian" || echo "lintian: no tags"
if grep -qE '^[EW]: ' "$work/lintian"; then
  cat "$work/lintian"
  echo "FAIL: lintian reports errors or warnings for $(basename "$deb")" >&2
  exit 1
fi
dpkg-deb -x "$deb" "$work/root"
cmake --install "$build" --prefix "$work/prefix" --component library >/dev/null
library=$(find "$work/prefix" -name libvexlora.so.0)
# Debian's python3 itself, as the package is used: the module from the package's folder, the
# library by its soname on the library path.
(cd "$work" && env -u VEXLORA_LIBRARY PYTHONPATH="$work/root/usr/lib/python3/dist-packages" \
  LD_LIBRARY_PATH="$(dirname "$library")" /usr/bin/python3 -c \
  'import sys, vexlora; assert vexlora.__file__.startswith(sys.argv[1]), vexlora.__file__' "$work/root")
(cd "$work" && env -u VEXLORA_LIBRARY PYTHONPATH="$work/root/usr/lib/python3/dist-packages" \
  LD_LIBRARY_PATH="$(dirname "$library")" /usr/bin/python3 -m pytest -q -p no:cacheprovider "$source_dir/python/tests")
