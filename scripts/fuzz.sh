#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for the
# given time on its own copy of the seed corpus (so fuzz/corpus/ is not grown):
# fuzz_decode, fuzz_frames (every frame), fuzz_face (the C face), then fuzz_loader (the gdk-pixbuf loader's entry points) where
# gdk-pixbuf's headers are installed. Fails on any crash, leak, timeout or
# sanitizer report.
# Usage: scripts/fuzz.sh [SECONDS=60] [PARALLEL_JOBS=1]
# With FUZZ_KEEP_GOING=1 a long run collects every failing input until its time
# is up instead of stopping at the first; it still fails at the end.
set -euo pipefail

seconds=${1:-60}
jobs=${2:-1}
if ! [[ "$seconds" =~ ^[0-9]+$ && "$jobs" =~ ^[0-9]+$ && "$jobs" -ge 1 ]]; then
  echo "usage: $0 [SECONDS] [PARALLEL_JOBS]" >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
bash "$root/scripts/setup.sh" --test

targets=(fuzz_decode fuzz_frames fuzz_face)
if pkg-config --exists gdk-pixbuf-2.0; then
  targets+=(fuzz_loader)
fi
# No NDEBUG: assertions stay on while fuzzing.
(cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j 8 --target "${targets[@]}")

parallel=()
if [[ "${FUZZ_KEEP_GOING:-0}" == 1 ]]; then
  parallel=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
elif ((jobs > 1)); then
  # Fork mode would otherwise carry on past timeouts and out-of-memory inputs.
  parallel=(-fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
fi
export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"
# A folder per run, so inputs kept by an earlier run neither fail this one nor get lost.
artifacts="$build/artifacts/$(date +%Y%m%d-%H%M%S)-$$"
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus"
  [[ $target == fuzz_decode ]] || corpus="$build/corpus_${target#fuzz_}"
  mkdir -p "$corpus" "$artifacts/$target"
  for seed in "$root"/fuzz/corpus/*; do
    [[ -e "$corpus/$(basename "$seed")" ]] || cp "$seed" "$corpus/"
  done
  echo "fuzz: $target for ${seconds} s"
  # Slow inputs get fewer mutations, or the row-heavy headers would take most of the time.
  "$build/fuzz/$target" "${parallel[@]}" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -timeout=10 -dict="$root/fuzz/ilbm.dict" -entropic_scale_per_exec_time=1 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target/" "$corpus" || status=$?
done

shopt -s nullglob
# slow-unit-* inputs finished, if only just: shown, not failed.
for f in "$artifacts"/*/slow-unit-*; do echo "fuzz: slow input kept in $f" >&2; done
found=()
for f in "$artifacts"/*/*; do
  [[ "$(basename "$f")" == slow-unit-* ]] || found+=("$f")
done
if ((status != 0 || ${#found[@]} > 0)); then
  echo "fuzz: failed (exit status $status)" >&2
  for f in "${found[@]}"; do echo "fuzz: input kept in $f" >&2; done
  exit 1
fi
echo "fuzz: no crash, leak, timeout or sanitizer report in ${seconds} s for each of ${targets[*]}"
