#!/usr/bin/env bash
# Whole-program comparison with hyperfine: vexlora on every usable core, vexlora on
# one core, and netpbm's per-file pipeline, on a folder of small pictures and on
# single big ones; then each big picture's whole run against the encoder alone.
# Usage: bench/batch.sh            (BATCH_RUNS, BATCH_BIG_RUNS, BATCH_WARMUP set the runs)
# Results: build-bench/batch/*.json (hyperfine's export) and the ratios printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${BATCH_RUNS:-10}
big_runs=${BATCH_BIG_RUNS:-5}
warmup=${BATCH_WARMUP:-2}

bash scripts/setup.sh --test
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target vexlora bench_stages make_pictures >/dev/null

vexlora=$root/build-bench/vexlora
work=$root/build-bench/batch
cores=$(nproc)
# The first CPU this process may use: CPU 0 need not be in a container's set.
one_core=$(taskset -cp $$ | sed 's/.*: *//; s/[-,].*//')

rm -rf "$work"
mkdir -p "$work"
build-bench/bench/make_pictures folder "$work/small" 200
build-bench/bench/make_pictures picture 4096x4096x24 "$work/big24/big24.iff"
build-bench/bench/make_pictures picture 1920x1080x8 "$work/hd8/hd8.iff"

# Expanded by the shell hyperfine starts, not here.
# shellcheck disable=SC2016
netpbm='for f in *.iff; do ilbmtoppm "$f" | pnmtopng > out/"${f%.iff}".png; done'

# One plain run of each first: a comparison means nothing if either side fails.
check_folder() {
  local dir=$1 expected
  expected=$(find "$dir" -maxdepth 1 -name '*.iff' | wc -l)
  (cd "$dir" && "$vexlora" </dev/null >/dev/null 2>&1) || { echo "batch: vexlora failed in $dir" >&2; exit 1; }
  (cd "$dir" && rm -rf out && mkdir out && sh -c "$netpbm" 2>/dev/null)
  for out in decode_png out; do
    local made
    made=$(find "$dir/$out" -name '*.png' -size +0 | wc -l)
    if [[ $made -ne $expected ]]; then
      echo "batch: $out/ in $dir has $made PNGs, expected $expected" >&2
      exit 1
    fi
  done
}

# Outputs are removed before every run, so each run writes its PNGs afresh.
compare() {
  local name=$1 count=$2
  echo
  echo "== $name: $(find "$work/$name" -maxdepth 1 -name '*.iff' | wc -l) pictures, $cores usable cores"
  (cd "$work/$name" && hyperfine --style basic --warmup "$warmup" --runs "$count" \
    --export-json "$work/$name.json" --export-csv "$work/$name.csv" \
    -n all-cores --prepare 'rm -rf decode_png' "'$vexlora' </dev/null" \
    -n one-core --prepare 'rm -rf decode_png' "taskset -c $one_core '$vexlora' </dev/null" \
    -n netpbm --prepare 'rm -rf out && mkdir out' "$netpbm")
}

# Other work on the machine skews the all-cores figures: say how busy it was.
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for dir in small big24 hd8; do
  check_folder "$work/$dir"
done
compare small "$runs"
compare big24 "$big_runs"
compare hd8 "$big_runs"

echo
echo "== encoder alone on the big pictures' pixels (Google Benchmark)"
VEXLORA_BENCH_PICTURES="$work/big24/big24.iff:$work/hd8/hd8.iff" build-bench/bench/bench_stages \
  --benchmark_filter='^(encoder|decoding)/' --benchmark_repetitions=3 \
  --benchmark_out="$work/encoder.csv" --benchmark_out_format=csv

# Mean of column `mean` for one command name of a hyperfine CSV, in seconds.
mean_of() {
  awk -F, -v want="$2" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "mean") col = i; next }
                        $1 == want { print $col }' "$work/$1.csv"
}
# Mean real time of a Google Benchmark row (plain repetitions only), in seconds.
stage_of() {
  awk -F, -v want="$1" '
    /^name,/ { header = 1; next }
    !header { next }
    { name = $1; gsub(/"/, "", name); sub(/\/real_time$/, "", name)
      if (name != want) next
      scale = $5 == "ns" ? 1e-9 : $5 == "us" ? 1e-6 : $5 == "ms" ? 1e-3 : 1
      sum += $3 * scale; n++ }
    END { if (n) print sum / n }' "$work/encoder.csv"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "== ratios ($cores usable cores)"
for name in small big24 hd8; do
  all=$(mean_of "$name" all-cores)
  one=$(mean_of "$name" one-core)
  peer=$(mean_of "$name" netpbm)
  printf '%-6s all cores %.3f s, one core %.3f s, netpbm %.3f s\n' "$name" "$all" "$one" "$peer"
  printf '       all cores are %sx faster than one core, %sx faster than netpbm\n' \
    "$(ratio "$one" "$all")" "$(ratio "$peer" "$all")"
done
target=$(awk -v n="$cores" 'BEGIN { printf "%.1f", 0.6 * n }')
echo "small: target all cores >= ${target}x one core (0.6 x $cores), >= 10x netpbm (on 15 cores)"
for name in big24 hd8; do
  encoder=$(stage_of "encoder/$name")
  decoding=$(stage_of "decoding/$name")
  all=$(mean_of "$name" all-cores)
  printf '%-6s whole run %.3f s, encoder alone %.3f s, decoding alone %.3f s: whole run = %sx the encoder\n' \
    "$name" "$all" "$encoder" "$decoding" "$(ratio "$all" "$encoder")"
done
echo "big24: target whole run <= 1.1x the encoder alone"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
