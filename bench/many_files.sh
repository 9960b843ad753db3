#!/usr/bin/env bash
# The converter's folder scan over many files against the same over few, in one run of this
# script: peak memory (/usr/bin/time's maximum resident set) and wall time per file, each run
# on all usable cores. The many files are hard links of the benchmark's small pictures, so only
# the PNGs take room (about 18 KB each: 1.8 GB at 100,000, removed again at the end).
# Usage: bench/many_files.sh [VEXLORA]   (default: build-bench/vexlora, built here)
#   MANY_FILES (100000), FEW_FILES (1000), MANY_RUNS (3), FEW_RUNS (9) set the counts;
#   the medians of the runs are compared.
# Exits 1 when the peak at MANY_FILES is over 64 MB, or its time per file over 1.1 x FEW_FILES's.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
many=${MANY_FILES:-100000}
few=${FEW_FILES:-1000}
many_runs=${MANY_RUNS:-3}
few_runs=${FEW_RUNS:-9}
peak_limit_kb=$((64 * 1000))

cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target vexlora make_pictures >/dev/null
vexlora=$(realpath "${1:-$root/build-bench/vexlora}")
work=$root/build-bench/many
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

build-bench/bench/make_pictures folder "$work/pictures" 200
build-bench/bench/make_pictures links "$work/few" "$few" "$work/pictures"
build-bench/bench/make_pictures links "$work/many" "$many" "$work/pictures"

# measure DIR: one run over the folder, its output removed first; prints "seconds peak_kb".
measure() {
  rm -rf "$1/decode_png"
  (cd "$1" && /usr/bin/time -f '%e %M' -o "$work/time.txt" "$vexlora" </dev/null >/dev/null 2>"$work/err.txt") ||
    { echo "many_files: vexlora failed in $1" >&2; cat "$work/err.txt" >&2; exit 1; }
  cat "$work/time.txt"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
: >"$work/few.txt"
: >"$work/many.txt"
# The few-file runs between the many-file ones, so that both meet the same machine.
for ((r = 0; r < many_runs; r++)); do
  for ((k = 0; k < (few_runs + many_runs - 1) / many_runs; k++)); do
    measure "$work/few" >>"$work/few.txt"
  done
  measure "$work/many" >>"$work/many.txt"
done
rm -rf "$work/few/decode_png" "$work/many/decode_png"

few_time=$(cut -d' ' -f1 "$work/few.txt" | median)
many_time=$(cut -d' ' -f1 "$work/many.txt" | median)
few_peak=$(cut -d' ' -f2 "$work/few.txt" | sort -n | tail -1)
many_peak=$(cut -d' ' -f2 "$work/many.txt" | sort -n | tail -1)
few_per_file=$(awk -v t="$few_time" -v n="$few" 'BEGIN { printf "%.1f", t / n * 1e6 }')
many_per_file=$(awk -v t="$many_time" -v n="$many" 'BEGIN { printf "%.1f", t / n * 1e6 }')
ratio=$(awk -v a="$many_per_file" -v b="$few_per_file" 'BEGIN { printf "%.2f", a / b }')

echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$(nproc) usable cores; medians of $(wc -l <"$work/few.txt") and $(wc -l <"$work/many.txt") runs"
printf '%8s files: %7.2f s, %6.1f us a file, peak %6.1f MB\n' "$few" "$few_time" "$few_per_file" \
  "$(awk -v k="$few_peak" 'BEGIN { print k / 1000 }')"
printf '%8s files: %7.2f s, %6.1f us a file, peak %6.1f MB\n' "$many" "$many_time" "$many_per_file" \
  "$(awk -v k="$many_peak" 'BEGIN { print k / 1000 }')"
echo "time per file at $many against $few: ${ratio}x (target <= 1.1x); peak at $many: target <= 64 MB"
status=0
if ((many_peak > peak_limit_kb)); then
  echo "FAIL: peak memory $many_peak KB at $many files is over 64 MB"
  status=1
fi
if awk -v r="$ratio" 'BEGIN { exit !(r > 1.1) }'; then
  echo "FAIL: the time per file at $many files is ${ratio}x that at $few"
  status=1
fi
exit $status
