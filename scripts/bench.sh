#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ (Release) and runs the stage benchmarks: the
# table, then each picture's decoding time as a share of its encoder time.
# Usage: scripts/bench.sh [Google Benchmark options, e.g. --benchmark_filter=4096]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target bench_stages make_pictures vexlora

results=build-bench/stages.csv
build-bench/bench/bench_stages --benchmark_out="$results" --benchmark_out_format=csv "$@"

# Repetitions give several rows per name: their mean is used, the aggregate rows skipped.
awk -F, '
  /^name,/ { header = 1; next }
  !header { next }
  {
    name = $1; gsub(/"/, "", name); sub(/\/real_time$/, "", name)
    if (name ~ /_(mean|median|stddev|cv)$/ || $9 == "true") next
    scale = $5 == "ns" ? 1e-6 : $5 == "us" ? 1e-3 : $5 == "s" ? 1e3 : 1
    stage = name; sub(/\/.*/, "", stage)
    picture = name; sub(/^[^\/]*\//, "", picture)
    sum[stage, picture] += $3 * scale; n[stage, picture]++
    if (!(picture in seen)) { seen[picture] = 1; order[++pictures] = picture }
  }
  END {
    print ""
    printf "%-16s %12s %12s %14s %10s %10s\n", "picture", "decoding ms", "encoder ms", "conversion ms", "decoding", "target"
    for (i = 1; i <= pictures; i++) {
      p = order[i]
      if (!n["decoding", p] || !n["encoder", p]) continue
      d = sum["decoding", p] / n["decoding", p]; e = sum["encoder", p] / n["encoder", p]
      c = n["conversion", p] ? sum["conversion", p] / n["conversion", p] : 0
      share = 100 * d / e
      printf "%-16s %12.3f %12.3f %14.3f %9.2f%% %10s\n", p, d, e, c, share, share <= 5 ? "met" : "missed"
    }
    print "(decoding: decode_picture alone; conversion: decode_picture + encode_png; target: decoding <= 5 % of the encoder)"
  }' "$results"
