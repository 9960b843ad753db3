#!/usr/bin/env bash
# Real failing writes: a file-size limit (EFBIG) and a full disk (a tiny tmpfs).
# A failed write must say so, leave no temporary file and keep an existing PNG as it was.
# Usage: failing_disk.sh VEXLORA MAKE_FIXTURES
source "$(dirname "$0")/common.sh"
vexlora=$1 make_fixtures=$2
"$make_fixtures" noisy "$work/src" pic.iff
old_png=$work/old.png
head -c 20000 /dev/urandom >"$old_png"   # stands for an earlier, good PNG

# Each run leaves status, err, left (the files in decode_png) and after.png (the PNG
# of that name afterwards, when there was one before).
expect_failure() { # label dir with_old
  local label=$1 dir=$2 with_old=$3
  check_eq "$label: status" "1" "$(cat "$dir/status")"
  check_eq "$label: message" "[ER] Failed to write PNG: \"$dir/decode_png/pic.png\"" "$(cat "$dir/err")"
  if [[ $with_old == yes ]]; then
    cmp -s "$old_png" "$dir/after.png" || fail "$label: the existing PNG was changed"
    check_eq "$label: files left" "pic.png" "$(cat "$dir/left")"
  else
    check_eq "$label: files left" "" "$(cat "$dir/left")"
  fi
}

for with_old in no yes; do
  dir=$work/limit-$with_old
  mkdir -p "$dir/decode_png"
  cp "$work/src/pic.iff" "$dir/"
  [[ $with_old == yes ]] && cp "$old_png" "$dir/decode_png/pic.png"
  # SIGXFSZ ignored: the write fails with EFBIG instead of killing the process.
  ( cd "$dir" && ulimit -f 40 && trap '' XFSZ && { "$vexlora" pic.iff </dev/null >/dev/null 2>"$dir/err"; echo $? >"$dir/status"; } ) || true
  ls -A "$dir/decode_png" >"$dir/left"
  [[ $with_old == yes ]] && cp "$dir/decode_png/pic.png" "$dir/after.png"
  expect_failure "file-size limit, existing PNG: $with_old" "$dir" "$with_old"
done

if unshare -m true 2>/dev/null; then
  for with_old in no yes; do
    dir=$work/full-$with_old
    mkdir -p "$dir/decode_png"
    cp "$work/src/pic.iff" "$dir/"
    unshare -m sh -c '
      mount -t tmpfs -o size=64k none "$1/decode_png" || exit 99
      [ "$3" = yes ] && cp "$2" "$1/decode_png/pic.png"
      cd "$1" && "$4" pic.iff </dev/null >/dev/null 2>"$1/err"; echo $? >"$1/status"
      ls -A "$1/decode_png" >"$1/left"
      [ "$3" = yes ] && cp "$1/decode_png/pic.png" "$1/after.png"
      exit 0' sh "$dir" "$old_png" "$with_old" "$vexlora" || { echo "SKIP: cannot mount a tmpfs here"; break; }
    expect_failure "full disk, existing PNG: $with_old" "$dir" "$with_old"
  done
else
  echo "SKIP: no private mount namespace here (unshare -m needs root); full-disk case not run"
fi
finish
