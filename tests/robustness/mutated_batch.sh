#!/usr/bin/env bash
# A few hundred damaged pictures in one folder: every file gets exactly one result,
# the run ends normally with its summary, and nothing crashes.
# Usage: mutated_batch.sh VEXLORA MAKE_FIXTURES
source "$(dirname "$0")/common.sh"
vexlora=$1 make_fixtures=$2
count=300
"$make_fixtures" mutants "$work/in" "$count" 20261222
cd "$work/in"
set +e
timeout 300 "$vexlora" </dev/null >"$work/out" 2>"$work/err"
status=$?
set -e

[[ $status -eq 0 || $status -eq 1 ]] || fail "exit status $status (signal or timeout)"
if grep -aE 'terminate called|AddressSanitizer|LeakSanitizer|runtime error:|Segmentation' "$work/err" >/dev/null; then
  fail "crash report on standard error"; grep -aE 'terminate called|Sanitizer|runtime error:' "$work/err" | head -5
fi
progress=$(grep -ao 'Processing:  ' "$work/out" | wc -l)
check_eq "one progress line per file" "$count" "$progress"
ok=$(grep -ao '\[OK\] $' "$work/out" | wc -l)
if grep -aq "^SUCCESS! All $count files have been processed.$" "$work/out"; then
  failed=0
  check_eq "all converted" "$count" "$ok"
else
  grep -aq "^Processed $count file(s).$" "$work/out" || fail "no summary for $count files"
  counts=$(grep -a '^\[OK\] [0-9]* | \[ERROR\] [0-9]*$' "$work/out" || true)
  converted=$(sed -E 's/^\[OK\] ([0-9]+) .*/\1/' <<<"$counts")
  failed=$(sed -E 's/.*\[ERROR\] ([0-9]+)$/\1/' <<<"$counts")
  check_eq "converted count matches [OK] results" "$ok" "$converted"
  check_eq "counts add up" "$count" "$((converted + failed))"
fi
# Every failed file prints exactly one error line.
errors=$(grep -acE '^(\[ER\] |\[EX\] )' "$work/err" || true)
check_eq "one error line per failed file" "$failed" "$errors"
grep -aq 'Press Enter to close' "$work/out" || fail "the run did not reach its end"
echo "$count files: $ok converted, $failed failed"
finish
