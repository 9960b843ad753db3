#!/usr/bin/env bash
# Writes the face tests' fixtures into OUT, then what the programs make of them: the
# converter's PNG of every picture file, and vexlora-frames' frames and ffconcat of those
# with frames (and of one still).
# Usage: face_fixtures.sh MAKE_FACE_FIXTURES VEXLORA VEXLORA_FRAMES OUT
set -euo pipefail
make_fixtures=$1 vexlora=$2 vexlora_frames=$3 out=$4
rm -rf "$out"
"$make_fixtures" "$out"
cd "$out/pictures"
pictures=()
for file in *; do
  [[ $file == *.alpha ]] || pictures+=("$file")
done
"$vexlora" "${pictures[@]}" </dev/null >"$out/vexlora.log" 2>&1 || { cat "$out/vexlora.log"; exit 1; }
frames=()
while IFS=$'\t' read -r file index _ _ _ _ _ _ _ kind _; do
  [[ $index == 0 && $kind != still ]] && frames+=("$file")
done <"$out/manifest.tsv"
"$vexlora_frames" "${frames[@]}" ilbm_indexed.iff >"$out/frames.log" 2>&1 || { cat "$out/frames.log"; exit 1; }
