#!/usr/bin/env bash
# The thumbnailer against the converter on one 4096 x 4096 true-colour picture, with hyperfine:
# a 256-pixel thumbnail should take at most a fifth of the conversion, since the decoding they
# share is cheap beside encoding 48 MiB of pixels.
# Usage: bench/thumbnail.sh        (THUMBNAIL_RUNS, THUMBNAIL_WARMUP set the runs)
# Results: build-bench/thumbnail/thumbnail.json and .csv (hyperfine's export), and the ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${THUMBNAIL_RUNS:-10}
warmup=${THUMBNAIL_WARMUP:-2}

bash scripts/setup.sh --test
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 --target vexlora vexlora-thumbnailer make_pictures >/dev/null

work=$root/build-bench/thumbnail
rm -rf "$work"
mkdir -p "$work"
build-bench/bench/make_pictures picture 4096x4096x24 "$work/big24.iff"
vexlora=$root/build-bench/vexlora
thumbnailer=$root/build-bench/vexlora-thumbnailer

# One plain run of each first: a comparison means nothing if either side fails.
(cd "$work" && "$vexlora" big24.iff </dev/null >/dev/null 2>&1 && [[ -s decode_png/big24.png ]]) ||
  { echo "thumbnail: vexlora failed" >&2; exit 1; }
"$thumbnailer" -s 256 "$work/big24.iff" "$work/thumbnail.png" || { echo "thumbnail: the thumbnailer failed" >&2; exit 1; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
(cd "$work" && hyperfine --style basic --warmup "$warmup" --runs "$runs" \
  --export-json "$work/thumbnail.json" --export-csv "$work/thumbnail.csv" \
  -n convert --prepare 'rm -rf decode_png' "'$vexlora' big24.iff </dev/null" \
  -n thumbnail-256 --prepare 'rm -f thumbnail.png' "'$thumbnailer' -s 256 big24.iff thumbnail.png")

mean_of() {
  awk -F, -v want="$1" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "mean") col = i; next }
                        $1 == want { print $col }' "$work/thumbnail.csv"
}
convert=$(mean_of convert) thumbnail=$(mean_of thumbnail-256)
awk -v c="$convert" -v t="$thumbnail" 'BEGIN {
  printf "thumbnail / conversion: %.3f s / %.3f s = %.3f (the aim: at most 0.200)\n", t, c, t / c }'
