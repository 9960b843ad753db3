#!/usr/bin/env bash
# Every frame vexlora-frames writes against ffmpeg's frames of the same file:
# the fixture builder's ANIMs of each delta operation, and any ANIM files named.
# ffmpeg gives every FORM, so it may have more frames than we do only at the end:
# the loop frames, each of which must equal the frame it rebuilds.
# Usage: crosscheck_anim.sh VEXLORA_FRAMES MAKE_ANIM_PICTURES [ANIM ...]
set -euo pipefail

fail() {
    echo "crosscheck.anim: $*" >&2
    exit 1
}

(($# >= 2)) || fail "usage: crosscheck_anim.sh VEXLORA_FRAMES MAKE_ANIM_PICTURES [ANIM ...]"
frames_program=$(realpath "$1")
make_anim_pictures=$(realpath "$2")
shift 2
[[ -x $frames_program ]] || fail "no program at $frames_program: build the project first"
command -v ffmpeg >/dev/null || fail "ffmpeg is missing: scripts/setup.sh --test installs it"

work=$(mktemp -d "${TMPDIR:-/tmp}/vexlora_crosscheck_anim.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
"$make_anim_pictures" "$work/in" || fail "make_anim_pictures failed"
for extra in "$@"; do
    cp "$extra" "$work/in/"
done

raw() { # PNG -> raw RGB on standard output
    ffmpeg -v error -i "$1" -f rawvideo -pix_fmt rgb24 -
}

status=0
cd "$work/in"
for input in *; do
    stem=${input%.*}
    (cd "$work" && "$frames_program" "in/$input" >/dev/null 2>&1) || { echo "$input: vexlora-frames failed"; status=1; continue; }
    mkdir -p "$work/ffmpeg/$stem"
    ffmpeg -v error -i "$input" -vsync 0 -pix_fmt rgb24 "$work/ffmpeg/$stem/%04d.png" || {
        echo "$input: ffmpeg failed"
        status=1
        continue
    }
    ours=$(find "$work/decode_png/$stem" -name "${stem}_*.png" | wc -l)
    theirs=$(find "$work/ffmpeg/$stem" -name '*.png' | wc -l)
    extra=$((theirs - ours))
    if ((ours == 0 || extra < 0 || extra > 2)); then
        echo "$input: $ours frames, ffmpeg $theirs"
        status=1
        continue
    fi
    differing=0
    for ((i = 1; i <= theirs; i++)); do
        # A frame past ours is a loop frame: it rebuilds our frame i - ours.
        mine=$((i <= ours ? i : i - ours))
        ours_png=$(printf '%s/%s_%04d.png' "$work/decode_png/$stem" "$stem" "$mine")
        if ! cmp -s <(raw "$ours_png") <(raw "$(printf '%s/%04d.png' "$work/ffmpeg/$stem" "$i")"); then
            ((differing == 0)) && echo "$input: frame $i differs from ffmpeg's"
            differing=$((differing + 1))
        fi
    done
    if ((differing > 0)); then
        echo "$input: $differing of $theirs frames differ"
        status=1
    else
        echo "$input: $ours frames equal to ffmpeg's, $extra loop frame(s) left out"
    fi
done
exit "$status"
