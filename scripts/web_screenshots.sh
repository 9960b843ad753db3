#!/usr/bin/env bash
# Makes the README's screenshots of the viewer page in headless Chromium: the gallery of
# the examples, some fixtures of other kinds and benchmark scenes (docs/web-gallery.png),
# and a scene in the viewer (docs/web-viewer.png).
# Usage: scripts/web_screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test --wasm
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target make_pictures >/dev/null
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "$(nproc)" >/dev/null
folder=build-wasm/screenshot-pictures
rm -rf "$folder"
mkdir -p "$folder"
cp examples/*.iff "$folder"/
for name in cycle_crng.iff pbm.lbm deep_0.deep maya_rgba8_runs.iff cdi_dyuv.iff truncated_in_body.iff; do
  cp "fuzz/corpus/$name" "$folder"/
done
build-bench/bench/make_pictures picture 640x512ham6 "$folder/scene_ham6.iff"
build-bench/bench/make_pictures picture 1920x1080x8 "$folder/scene_1920x1080.iff"
build-bench/bench/make_pictures picture 640x512anim "$folder/scene.anim"
mkdir -p docs
node web/tools/screenshots.mjs "$folder" scene_ham6.iff docs
echo "web_screenshots: docs/web-gallery.png docs/web-viewer.png"
