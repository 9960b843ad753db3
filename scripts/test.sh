#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the release build's tests, the Python
# package's through Pillow, the unit tests with the plain loops in place of the SIMD
# kernels, the same tests again under AddressSanitizer and UndefinedBehaviorSanitizer, a
# bounded fuzzing run, the Windows build under wine, and the WebAssembly build with its
# page in Chromium. Each build is a preset of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test --windows --wasm
jobs=$(nproc)

echo "== release build and tests"
cmake --preset tests >/dev/null
cmake --build --preset tests -j "$jobs"
ctest --preset tests -j "$jobs"

echo "== the Python package and its Pillow plugin, and the Debian package python3-vexlora"
bash scripts/test_python.sh build

echo "== unit tests without SIMD"
cmake --preset scalar >/dev/null
cmake --build --preset scalar -j "$jobs" --target unit_tests
ctest --preset scalar -j "$jobs"

echo "== clang-tidy"
bash scripts/tidy.sh

echo "== the same tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

echo "== fuzzing, bounded"
bash scripts/fuzz.sh 60

echo "== Windows build under wine"
bash scripts/test_windows.sh

echo "== WebAssembly: the module under Node.js, its npm package, the viewer page in Chromium"
bash scripts/test_web.sh
