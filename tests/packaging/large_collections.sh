#!/usr/bin/env bash
# The README's command for many folders, taken from the README as it stands: on folders that all
# convert it exits 0 and names none; with a broken file in one folder it exits 123 and names that
# folder alone. Every folder gets its PNGs either way.
# Usage: large_collections.sh VEXLORA README
# shellcheck source=../robustness/common.sh
source "$(dirname "$0")/../robustness/common.sh"
vexlora=$(realpath "$1") readme=$(realpath "$2")
examples_dir=$(dirname "$readme")/examples

marker='<!-- tests/packaging/large_collections.sh runs this command'
command=$(awk -v marker="$marker" '
  index($0, marker) == 1 { found = 1; next }
  found && /^```sh$/ { inside = 1; next }
  inside && /^```$/ { exit }
  inside { print }' "$readme")
[[ -n $command ]] || { echo "FAIL: no command after the marker in $readme"; exit 1; }
echo "the README's command:"
printf '%s\n' "$command"

# The command finds vexlora on the PATH, as after an install.
mkdir -p "$work/bin"
ln -s "$vexlora" "$work/bin/vexlora"

# case | the folder with a broken file, or -
cases=("all convert|-" "one broken file|delta")
for entry in "${cases[@]}"; do
  IFS='|' read -r name broken <<<"$entry"
  top=$work/case
  rm -rf "$top"
  mkdir -p "$top/pictures/alpha" "$top/pictures/beta two" "$top/pictures/gamma" "$top/pictures/delta"
  cp "$examples_dir"/*.iff "$examples_dir"/*.ilbm "$top/pictures/alpha"/
  cp "$examples_dir"/sunset.iff "$examples_dir"/checker.ilbm "$top/pictures/beta two"/
  cp "$examples_dir"/rainbow.iff "$top/pictures/gamma"/
  cp "$examples_dir"/truecolour.iff "$top/pictures/delta"/
  if [[ $broken != - ]]; then
    printf 'not a picture' >"$top/pictures/$broken/broken.iff"
  fi

  status=0
  (cd "$top" && PATH="$work/bin:$PATH" bash -c "$command" </dev/null >"$work/out" 2>"$work/err") || status=$?
  if [[ $broken == - ]]; then
    check_eq "$name: exit status" 0 "$status"
    check_eq "$name: folders named as failed" "" "$(cat "$work/err")"
  else
    check_eq "$name: exit status" 123 "$status"
    check_eq "$name: folders named as failed" "failed: pictures/$broken" "$(cat "$work/err")"
  fi
  for folder in "$top/pictures"/*/; do
    folder=${folder%/}
    label="$name: $(basename "$folder")"
    for picture in "$folder"/*.iff "$folder"/*.ilbm; do
      [[ -e $picture ]] || continue
      stem=$(basename "${picture%.*}")
      if [[ $stem == broken ]]; then
        [[ ! -e $folder/decode_png/$stem.png ]] || fail "$label: a PNG for the broken file"
      else
        [[ -s $folder/decode_png/$stem.png ]] || fail "$label: no $stem.png"
      fi
    done
    grep -q 'Processing:' "$folder/vexlora.log" || fail "$label: vexlora.log does not hold the run's lines"
  done
done
finish
