#!/usr/bin/env bash
# Builds vexlora and converts the example pictures in examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVEXLORA_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target vexlora >/dev/null
cd examples
../build/vexlora </dev/null || true
echo
echo "PNGs written to $(pwd)/decode_png/"
