#!/usr/bin/env bash
# The WebAssembly build's speed against the native library's on the same bytes: decoding a
# 4096 x 4096 24-plane picture, a 1920 x 1080 HAM8 and an operation-5 ANIM frame to RGBA
# (bench/face_decode.cpp through the face; web/bench/decode.mjs through the module under
# Node.js), and the viewer's gallery against vexlora-thumbnailer over a folder.
# Usage: scripts/bench_web.sh [FOLDER]   (the gallery is timed when a folder of pictures is given)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test --wasm
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target bench_face_decode vexlora-thumbnailer
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "$(nproc)"

pictures=build-bench/web-pictures
build-bench/bench/bench_face_decode write "$pictures"
build-bench/bench/bench_face_decode --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out=build-bench/face_decode.json --benchmark_out_format=json >/dev/null
wasm=$(node web/bench/decode.mjs "$pictures")
node -e '
  const native = Object.fromEntries(require(process.argv[1]).benchmarks
    .filter((b) => b.aggregate_name === "median" && b.run_name.includes("/rgba"))
    .map((b) => [b.run_name.replace(/^face\/|\/rgba|\/frame$/g, ""), b.real_time]));
  const wasm = JSON.parse(process.argv[2]);
  console.log("picture              native ms   wasm ms (into)  ratio   wasm ms (new array)  ratio");
  for (const [name, times] of Object.entries(wasm)) {
    const n = native[name];
    console.log(`${name.padEnd(20)} ${n.toFixed(3).padStart(9)}   ${times.into.toFixed(3).padStart(14)}  ${(times.into / n).toFixed(2).padStart(5)}   ${times.new.toFixed(3).padStart(19)}  ${(times.new / n).toFixed(2).padStart(5)}`);
  }' "$PWD/build-bench/face_decode.json" "$wasm"

if (($# >= 1)); then
  VEXLORA_NATIVE_BUILD=$PWD/build-bench node web/bench/gallery.mjs "$1" 3 |
    node -e 'let s = ""; process.stdin.on("data", (d) => (s += d)).on("end", () => {
      const r = JSON.parse(s);
      console.log(`gallery of ${r.files} files: the page ${r.page.toFixed(0)} ms, vexlora-thumbnailer -s 256 ${r.thumbnailer.toFixed(0)} ms (${(r.page / r.thumbnailer).toFixed(2)} x)`);
    })'
fi
