#!/usr/bin/env bash
# The WebAssembly build and its tests: the module under Node's test runner (against the
# native programs of build/ on the same bytes), its npm package installed offline, and the
# viewer page in Debian's Chromium. Needs the native build in build/ (the tests preset).
# Usage: scripts/test_web.sh [REAL_FILES_FOLDER]   (real files checked as the fixtures are)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --wasm
if [[ ! -x build/vexlora || ! -x build/vexlora-frames || ! -x build/vexlora-thumbnailer ]]; then
  cmake --preset tests >/dev/null
  cmake --build --preset tests -j "$(nproc)" --target vexlora vexlora-frames vexlora-thumbnailer
fi
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "$(nproc)"
# The seeds of every fixture kind as fuzz/make_corpus.cpp writes them now, beside the
# corpus's other files.
c++ -std=c++20 -O1 -Itests fuzz/make_corpus.cpp -lz -o build-wasm/make_corpus
rm -rf build-wasm/seeds
build-wasm/make_corpus build-wasm/seeds
cp -n fuzz/corpus/* build-wasm/seeds/
export VEXLORA_SEEDS=$PWD/build-wasm/seeds
if (($# >= 1)); then
  export VEXLORA_REAL_FILES
  VEXLORA_REAL_FILES=$(realpath "$1")
fi
cd web
node --test --test-concurrency=2 test/*.test.js
