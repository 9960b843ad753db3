#!/usr/bin/env bash
# Builds the benchmarks' tree, build-bench/, makes the 4096 x 4096 24-plane picture of the stage
# benchmarks and times bench/python_load.py on it with Debian's python3 and its Pillow.
# Usage: bench/python_load.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test >&2
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target make_pictures vexlora_shared >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-bench/bench/make_pictures picture 4096x4096x24 "$work/4096x4096x24.iff"
VEXLORA_LIBRARY=$PWD/build-bench/libvexlora.so.0 PYTHONPATH=$PWD/python \
  /usr/bin/python3 bench/python_load.py "$work/4096x4096x24.iff" "$@"
