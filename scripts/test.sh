#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the release build's tests, the
# same tests again under AddressSanitizer and UndefinedBehaviorSanitizer, a bounded
# fuzzing run, and the Windows build under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test --windows
jobs=$(nproc)

echo "== release build and tests"
# examples.sh may have configured build/ without the tests.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVEXLORA_WERROR=ON -DVEXLORA_BUILD_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" -LE windows

echo "== clang-tidy"
bash scripts/tidy.sh

echo "== the same tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXLORA_WERROR=ON \
  -DVEXLORA_SANITIZE=ON -DVEXLORA_STB_FROM_HEADER=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE windows

echo "== fuzzing, bounded"
bash scripts/fuzz.sh 60

echo "== Windows build under wine"
bash scripts/test_windows.sh
