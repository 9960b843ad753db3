# Shared by the robustness scripts: a scratch folder and failure reporting.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check_eq() { # name expected actual
  if [[ "$2" != "$3" ]]; then
    fail "$1"; echo "--- expected"; printf '%s' "$2" | head -c 2000; echo "--- actual"; printf '%s' "$3" | head -c 2000; echo
  fi
}
finish() {
  if ((failures > 0)); then echo "$failures check(s) failed"; exit 1; fi
  echo "all checks passed"
}
