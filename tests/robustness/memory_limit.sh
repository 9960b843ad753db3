#!/usr/bin/env bash
# Under an address-space limit of a few GB, hostile headers fail at once with
# std::bad_alloc and the batch goes on; a big real picture still converts.
# Usage: memory_limit.sh VEXLORA MAKE_FIXTURES
source "$(dirname "$0")/common.sh"
vexlora=$1 make_fixtures=$2
limit_kb=$((4 * 1024 * 1024))
"$make_fixtures" hostile "$work"
"$make_fixtures" small "$work" good.iff
"$make_fixtures" big "$work"
cd "$work"

set +e
(ulimit -v $limit_kb &&
  exec timeout 60 "$vexlora" hostile_wide.iff hostile_planes.iff hostile_deep.iff hostile_rgb8.iff good.iff </dev/null >out 2>err)
status=$?
set -e
check_eq "hostile: status" "1" "$status"
check_eq "hostile: messages" "$(printf '[EX] Exception: std::bad_alloc\n%.0s' 1 2 3 4)" "$(cat err)"
grep -q 'Processing:  good.iff                      \[OK\]  $' out || fail "the file after the hostile ones was not converted"
[[ -s decode_png/good.png ]] || fail "good.png missing"

set +e
(ulimit -v $limit_kb && exec timeout 120 "$vexlora" big.iff </dev/null >out 2>err)
status=$?
set -e
check_eq "big picture: status" "0" "$status"
check_eq "big picture: messages" "" "$(cat err)"
# IHDR width and height, big-endian, right after the signature and chunk header.
check_eq "big picture: size" "00000fa000000bb8" "$(od -An -tx1 -j16 -N8 decode_png/big.png | tr -d ' \n')"
finish
