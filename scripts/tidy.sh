#!/usr/bin/env bash
# clang-tidy over the program's sources with the checks of .clang-tidy; any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -f build/compile_commands.json ]] || cmake --preset release >/dev/null
ls src/*/*.cpp | xargs -P "$(nproc)" -n 1 clang-tidy -p build --quiet --warnings-as-errors='*' 2>/dev/null
echo "clang-tidy: no findings"
