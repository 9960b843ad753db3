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
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime" docs
chmod 700 "$work/runtime"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
export GDK_PIXBUF_MODULE_FILE=$root/build/pixbuf_loaders.cache
export work root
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
