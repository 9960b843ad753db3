#!/usr/bin/env bash
# Builds the programs (what cmake --install then installs) and converts the example pictures in examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
cd examples
../build/vexlora </dev/null || true
echo
echo "PNGs written to $(pwd)/decode_png/"
