#!/usr/bin/env bash
# Eye of GNOME, a real viewer, opens an IFF picture through the loader module:
# under Xvfb with a session bus of its own, a screenshot of the screen must show
# the picture's four quadrants in their colours and places.
# Usage: eog_shows_picture.sh MAKE_VIEWER_PICTURE LOADER_CACHE
set -euo pipefail
make_picture=$1 cache=$2
source "$(dirname "$0")/viewer_session.sh"
"$make_picture" "$work/quadrants.iff"

check=$(dirname "$0")/shows_quadrants.py
export check

xvfb-run -a -s "-screen 0 800x600x24" dbus-run-session -- bash -c '
  eog "$work/quadrants.iff" >"$work/eog.log" 2>&1 &
  viewer=$!
  for _ in $(seq 160); do
    sleep 0.5
    xwd -root -silent | xwdtopnm 2>/dev/null >"$work/shot.ppm" || continue
    if python3 "$check" "$work/shot.ppm"; then
      pnmtopng "$work/shot.ppm" >"${VEXLORA_SCREENSHOT:-$work/shot.png}"
      kill "$viewer"
      exit 0
    fi
  done
  kill "$viewer" || true
  pnmtopng "$work/shot.ppm" >"${VEXLORA_SCREENSHOT:-$work/shot.png}" || true
  echo "eog did not show the picture; its output:" >&2
  cat "$work/eog.log" >&2
  exit 1
'
