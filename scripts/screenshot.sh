#!/usr/bin/env bash
# Shows examples/sunset.iff in Eye of GNOME through the built loader module, under Xvfb,
# and writes the screenshot the README shows to docs/eye-of-gnome.png.
# Usage: scripts/screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh --desktop
cmake --preset tests >/dev/null
cmake --build --preset tests -j "$(nproc)" --target pixbufloader-iff vexlora_loader_cache >/dev/null
mkdir -p docs
cache=$root/build/pixbuf_loaders.cache
source tests/desktop/viewer_session.sh
export root
xvfb-run -a -s "-screen 0 800x600x24" dbus-run-session -- bash -c '
  eog "$root/examples/sunset.iff" >"$work/eog.log" 2>&1 &
  viewer=$!
  # The window maps, then the picture is drawn: wait until the screen stops changing.
  previous=
  for _ in $(seq 60); do
    sleep 0.5
    xwd -root -silent | xwdtopnm 2>/dev/null >"$work/shot.ppm" || continue
    now=$(md5sum <"$work/shot.ppm")
    if [[ $now == "$previous" ]] && pgrep -f "eog $root" >/dev/null && [[ -s $work/shot.ppm ]]; then
      sleep 1
      xwd -root -silent | xwdtopnm 2>/dev/null >"$work/shot.ppm"
      break
    fi
    previous=$now
  done
  kill "$viewer" || true
'
pnmtopng "$work/shot.ppm" >docs/eye-of-gnome.png
echo "screenshot: $root/docs/eye-of-gnome.png"
