#!/usr/bin/env bash
# The manual page: groff finds nothing to warn about, man renders it, whatis can read its NAME line,
# and it has the sections and options a reader looks for, at the project's version.
# Usage: man_page.sh PAGE VERSION   (PAGE is man/vexlora.1, man/vexlora-thumbnailer.1 or man/vexlora-frames.1)
# shellcheck source=../robustness/common.sh
source "$(dirname "$0")/../robustness/common.sh"
page=$1 version=$2
program=$(basename "$page" .1)
case $program in
  vexlora)
    sections=(NAME SYNOPSIS DESCRIPTION OPTIONS OUTPUT "INPUT FORMATS" FILES "EXIT STATUS" ENVIRONMENT EXAMPLES)
    terms=("-y" "-h, --help" NO_COLOR TERM decode_png/) ;;
  vexlora-thumbnailer)
    sections=(NAME SYNOPSIS DESCRIPTION OPTIONS "INPUT FORMATS" LIMITS FILES "EXIT STATUS" ENVIRONMENT EXAMPLES)
    terms=("-s size" "-h, --help" --version /usr/share/thumbnailers/vexlora.thumbnailer
           /usr/share/mime/packages/vexlora.xml) ;;
  vexlora-frames)
    sections=(NAME SYNOPSIS DESCRIPTION OPTIONS OUTPUT "INPUT FORMATS" FILES "EXIT STATUS" ENVIRONMENT EXAMPLES)
    terms=("-y" "-h, --help" --version NO_COLOR TERM decode_png/) ;;
  *) echo "FAIL: no checks known for $program"; exit 1 ;;
esac

warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff exited with status $?"
check_eq "groff -man -ww -z prints nothing" "" "$warnings"

status=0
MANWIDTH=80 man -l "$page" </dev/null >"$work/rendered.txt" 2>"$work/man.err" || status=$?
check_eq "man -l exit status" 0 "$status"
check_eq "man -l standard error" "" "$(cat "$work/man.err")"
[[ -s $work/rendered.txt ]] || fail "man -l rendered nothing"

whatis=$(lexgrog -w "$page" | sed 's/^[^:]*: "\(.*\)"$/\1/')
[[ $whatis == "$program - "[a-z]* ]] || fail "whatis cannot read the NAME line: $whatis"
grep -qE "^\.TH ${program^^} 1 [0-9-]+ \"vexlora $version\"" "$page" || fail "the .TH line does not name version $version"

for section in "${sections[@]}"; do
  grep -qx "$section" "$work/rendered.txt" || fail "no $section section"
done
# Each option and variable the program reads, and the output folder, as a term of its own.
for term in "${terms[@]}"; do
  awk -v term="       $term" '$0 == term || index($0, term " ") == 1 { found = 1 } END { exit !found }' \
    "$work/rendered.txt" || fail "no entry for $term"
done
finish
