#!/usr/bin/env bash
# Explorer's thumbnail handler under wine against the Linux thumbnailer, on one 4096 x 4096
# true-colour picture, a 256-pixel thumbnail each, measured three ways:
#   - what Explorer pays a thumbnail: thumbnail_host.exe --repeat times IInitializeWithStream::
#     Initialize and GetThumbnail with QueryPerformanceCounter, each call a new handler and stream,
#     in one process (as Explorer's thumbnail process, running already); the first call apart, the
#     median of the rest as the steady state;
#   - whole runs with hyperfine: vexlora-thumbnailer -s 256 as a file manager starts it, the
#     host under wine (wine's start, the DLL's loading and one thumbnail), and the host under wine
#     with no file (wine's start alone);
#   - like with like: bench_thumbnail_calls, the thumbnailer's own read and make_thumbnail timed
#     inside one process on Linux, and the same program under wine for the stages' split.
# The aim: a thumbnail through the handler at most 1.5 times the Linux thumbnailer's run.
# Usage: bench/windows_thumbnail.sh   (THUMBNAIL_RUNS, THUMBNAIL_WARMUP: hyperfine's runs;
#                                      THUMBNAIL_CALLS: the calls timed in one process)
# Results: build-bench/windows_thumbnail/thumbnail.json and .csv (hyperfine's export),
# calls.txt (the timed calls), and the figures and ratios on standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${THUMBNAIL_RUNS:-10}
warmup=${THUMBNAIL_WARMUP:-2}
calls=${THUMBNAIL_CALLS:-30}

bash scripts/setup.sh --test --windows
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 --target vexlora-thumbnailer make_pictures bench_thumbnail_calls >/dev/null
bash scripts/windows.sh >/dev/null 2>&1 || { echo "windows_thumbnail: scripts/windows.sh failed" >&2; exit 1; }
cmake --build --preset windows -j 4 --target thumbnail_host bench_thumbnail_calls >/dev/null

work=$root/build-bench/windows_thumbnail
rm -rf "$work"
mkdir -p "$work/out"
build-bench/bench/make_pictures picture 4096x4096x24 "$work/big24.iff"
thumbnailer=$root/build-bench/vexlora-thumbnailer
linux_calls=$root/build-bench/bench/bench_thumbnail_calls
host=$root/build-windows/thumbnail_host.exe
windows_calls=$root/build-windows/bench_thumbnail_calls.exe

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
"$wine" wineboot.exe --init >/dev/null 2>&1
"$wineserver" -w
# One server for every run, as a desktop session has.
"$wineserver" -p </dev/null >/dev/null 2>&1
trap '"$wineserver" -k || true; "$wineserver" -w' EXIT
"$wine" regsvr32 /s /n /i:user 'Z:'"${root//\//\\}"'\build-windows\vexlora-thumbnailer.dll'

# One plain run of each first: a comparison means nothing if either side fails.
"$thumbnailer" -s 256 "$work/big24.iff" "$work/thumbnail.png" || { echo "windows_thumbnail: the thumbnailer failed" >&2; exit 1; }
made=$(cd "$work" && "$wine" "$host" out big24.iff | tr -d '\r')
grep -qx 'big24.iff: [0-9]*x256 rgb' <<<"$made" || { echo "windows_thumbnail: the handler gave: $made" >&2; exit 1; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
(cd "$work" && hyperfine --style basic --warmup "$warmup" --runs "$runs" \
  --export-json "$work/thumbnail.json" --export-csv "$work/thumbnail.csv" \
  -n linux-thumbnailer "'$thumbnailer' -s 256 big24.iff thumbnail.png" \
  -n windows-host-process "'$wine' '$host' out big24.iff" \
  -n wine-start "'$wine' '$host' out")

echo "== $calls calls in one process"
(cd "$work" && {
  echo "handler (Initialize + GetThumbnail):"
  "$wine" "$host" --repeat "$calls" out big24.iff | tr -d '\r'
  echo "Linux, read + make_thumbnail:"
  "$linux_calls" --repeat "$calls" big24.iff
  echo "the same under wine, picture blocks kept as the handler keeps them:"
  "$wine" "$windows_calls" --repeat "$calls" --keep 128 big24.iff | tr -d '\r'
}) | tee "$work/calls.txt"

mean_of() {
  awk -F, -v want="$1" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "mean") col = i; next }
                        $1 == want { print $col * 1000 }' "$work/thumbnail.csv"
}
# timed N FIELD: FIELD (first, median) of the Nth line of calls in calls.txt, in ms.
timed() {
  grep -E '^big24\.iff: [0-9]+ calls, ' "$work/calls.txt" | sed -n "$1p" |
    sed -E "s/.*$2 ([0-9.]+) ms.*/\\1/"
}
linux_run=$(mean_of linux-thumbnailer) host_run=$(mean_of windows-host-process) wine_start=$(mean_of wine-start)
handler_first=$(timed 1 first) handler=$(timed 1 median)
linux_first=$(timed 2 first) linux_work=$(timed 2 median)
awk -v lr="$linux_run" -v hr="$host_run" -v ws="$wine_start" -v hf="$handler_first" -v h="$handler" \
  -v lf="$linux_first" -v lw="$linux_work" 'BEGIN {
  printf "\n"
  printf "a thumbnail through the handler, steady: %.1f ms (first call %.1f ms)\n", h, hf
  printf "  against the Linux thumbnailer'"'"'s whole run (%.1f ms): %.2f x (first call %.2f x; at most 1.5 x wanted)\n", lr, h / lr, hf / lr
  printf "  against the Linux thumbnailer'"'"'s own work in one process (%.1f ms, first call %.1f ms): %.2f x\n", lw, lf, h / lw
  printf "the host process under wine, one thumbnail: %.1f ms, of which wine'"'"'s start %.1f ms: %.2f x the Linux run\n", hr, ws, hr / lr
  exit (h / lr > 1.5)
}'
