#!/usr/bin/env bash
# Eye of GNOME plays an ANIM through the loader module: under Xvfb with a session
# bus of its own, screenshots taken over time each show one of the library's
# frames of it, and two of them show different frames.
# Usage: eog_plays_anim.sh MAKE_VIEWER_ANIM LOADER_CACHE
set -euo pipefail
make_anim=$1 cache=$2
source "$(dirname "$0")/viewer_session.sh"
"$make_anim" "$work/turning.anim"

check=$(dirname "$0")/shows_frame.py
export check

xvfb-run -a -s "-screen 0 800x600x24" dbus-run-session -- bash -c '
  eog "$work/turning.anim" >"$work/eog.log" 2>&1 &
  viewer=$!
  first=""
  for shot in $(seq 200); do
    sleep 0.3
    xwd -root -silent | xwdtopnm 2>/dev/null >"$work/shot.ppm" || continue
    frame=$(python3 "$check" "$work/shot.ppm" "$work"/turning.anim.*.ppm) || continue
    if [ -z "$first" ]; then
      first=$frame
      pnmtopng "$work/shot.ppm" >"${VEXLORA_SCREENSHOT_DIR:-$work}/first.png"
    elif [ "$frame" != "$first" ]; then
      pnmtopng "$work/shot.ppm" >"${VEXLORA_SCREENSHOT_DIR:-$work}/later.png"
      echo "eog showed frame $first, then frame $frame"
      kill "$viewer"
      exit 0
    fi
  done
  kill "$viewer" || true
  pnmtopng "$work/shot.ppm" >"${VEXLORA_SCREENSHOT_DIR:-$work}/last.png" || true
  echo "eog did not play the animation (first frame seen: ${first:-none}); its output:" >&2
  cat "$work/eog.log" >&2
  exit 1
'
