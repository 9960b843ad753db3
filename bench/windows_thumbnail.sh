#!/usr/bin/env bash
# Explorer's thumbnail handler under wine against the Linux thumbnailer, with hyperfine, on one
# 4096 x 4096 true-colour picture: a 256-pixel thumbnail through the handler (thumbnail_host.exe
# doing what Explorer does, wine's start included) should take at most 1.5 times as long as
# vexlora-thumbnailer -s 256 on the same file.
# Usage: bench/windows_thumbnail.sh        (THUMBNAIL_RUNS, THUMBNAIL_WARMUP set the runs)
# Results: build-bench/windows_thumbnail/thumbnail.json and .csv (hyperfine's export), and the ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${THUMBNAIL_RUNS:-10}
warmup=${THUMBNAIL_WARMUP:-2}

bash scripts/setup.sh --test --windows
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 --target vexlora-thumbnailer make_pictures >/dev/null
bash scripts/windows.sh >/dev/null 2>&1 || { echo "windows_thumbnail: scripts/windows.sh failed" >&2; exit 1; }
cmake --build --preset windows -j 4 --target thumbnail_host >/dev/null

work=$root/build-bench/windows_thumbnail
rm -rf "$work"
mkdir -p "$work/out"
build-bench/bench/make_pictures picture 4096x4096x24 "$work/big24.iff"
thumbnailer=$root/build-bench/vexlora-thumbnailer
host=$root/build-windows/thumbnail_host.exe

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
  -n windows-handler "'$wine' '$host' out big24.iff")

mean_of() {
  awk -F, -v want="$1" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "mean") col = i; next }
                        $1 == want { print $col }' "$work/thumbnail.csv"
}
linux=$(mean_of linux-thumbnailer) windows=$(mean_of windows-handler)
awk -v l="$linux" -v w="$windows" 'BEGIN {
  printf "handler under wine %.3f s, Linux thumbnailer %.3f s: %.2f x (at most 1.5 x wanted)\n", w, l, w / l
  exit (w / l > 1.5)
}'
