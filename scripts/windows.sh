#!/usr/bin/env bash
# Cross-builds VEXLORA.exe for 64-bit Windows with mingw-w64 (installed by setup.sh --windows)
# and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
# Standard output carries only the path, for callers that capture it.
bash scripts/setup.sh --windows >&2
cmake -S . -B build-windows --toolchain "$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DVEXLORA_BUILD_TESTS=OFF -DVEXLORA_STB_FROM_HEADER=ON -DVEXLORA_WERROR=ON >/dev/null
cmake --build build-windows -j "$(nproc)" --target vexlora >&2
echo "$PWD/build-windows/VEXLORA.exe"
