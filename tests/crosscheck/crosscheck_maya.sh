#!/usr/bin/env bash
# Converts the fixture builder's Maya IFF pictures with vexlora and compares their
# pixels with OpenImageIO's oiiotool's, run as a black box.
# Usage: crosscheck_maya.sh VEXLORA MAKE_MAYA_PICTURES
set -euo pipefail

fail() {
    echo "crosscheck.maya: $*" >&2
    exit 1
}

(($# == 2)) || fail "usage: crosscheck_maya.sh VEXLORA MAKE_MAYA_PICTURES"
vexlora=$(realpath "$1")
make_maya_pictures=$(realpath "$2")
[[ -x $vexlora ]] || fail "no program at $1: build the project first"
[[ -x $make_maya_pictures ]] || fail "no program at $2: build the project first"
for tool in oiiotool pngtopnm od cmp; do
    command -v "$tool" >/dev/null || fail "$tool is missing: scripts/setup.sh --test installs openimageio-tools and netpbm"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vexlora_crosscheck_maya.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$make_maya_pictures" . || fail "make_maya_pictures failed"

# One picture a line: its name, its size, and the TBHD fields flags, 16-bit and compression that
# make_maya_pictures wrote, so that each layout is the one its name says.
pictures="
rgb8_stored           123 45  1 0 1
rgb8_runs             131 131 1 0 1
rgba8_runs            130 70  3 0 1
rgb16_runs            77  65  1 1 1
rgba16_stored         70  30  3 1 1
rgba16_runs           65  129 3 1 1
rgba8_zbuf            150 70  7 0 1
rgba8_small_tiles     45  30  3 0 1
rgb8_runs_said_stored 100 66  1 0 0
"
# vexlora writes 8-bit RGB; oiiotool is asked for RGB alone, since its alpha would mean nothing to
# the comparison, and for 16 bits, since -d uint8 rounds v / 257 where the high byte is taken:
# the high bytes of its 16-bit samples are the comparison's 8-bit values.

u32() { od -An -tu4 --endian=big -j "$2" -N 4 "$1" | tr -d ' '; }
u16() { od -An -tu2 --endian=big -j "$2" -N 2 "$1" | tr -d ' '; }

names=()
while read -r name width height flags wide compression; do
    [[ -n $name ]] || continue
    names+=("$name")
    [[ -f $name.iff ]] || fail "make_maya_pictures wrote no $name.iff"
    # FOR4 CIMG with TBHD first: its data starts at byte 20.
    said="$(head -c 16 "$name.iff" | tail -c 8) $(u32 "$name.iff" 20) $(u32 "$name.iff" 24) $(u32 "$name.iff" 32)"
    said+=" $(u16 "$name.iff" 36) $(u32 "$name.iff" 40)"
    [[ $said == "CIMGTBHD $width $height $flags $wide $compression" ]] ||
        fail "$name.iff says $said, not CIMGTBHD $width $height $flags $wide $compression"
done <<<"$pictures"

if ! "$vexlora" "${names[@]/%/.iff}" </dev/null >vexlora.log 2>&1; then
    cat vexlora.log
    fail "vexlora failed"
fi

failures=0
while read -r name width height flags wide compression; do
    [[ -n $name ]] || continue
    samples=$((width * height * 3))
    if ! pngtopnm "decode_png/$name.png" >"$name.ours.ppm" 2>/dev/null; then
        echo "$name: vexlora wrote no readable decode_png/$name.png"
        failures=$((failures + 1))
        continue
    fi
    # Through a PNG: oiiotool writes 16-bit PPM samples little-endian.
    if ! oiiotool "$name.iff" --ch R,G,B -d uint16 -o "$name.oiio.png" >"$name.oiio.log" 2>&1 ||
        ! pngtopnm "$name.oiio.png" >"$name.oiio.ppm" 2>>"$name.oiio.log"; then
        echo "$name: oiiotool could not decode $name.iff: $(cat "$name.oiio.log")"
        failures=$((failures + 1))
        continue
    fi
    if (($(stat -c %s "$name.ours.ppm") < samples || $(stat -c %s "$name.oiio.ppm") < 2 * samples)); then
        echo "$name: a picture is smaller than $width x $height"
        failures=$((failures + 1))
        continue
    fi
    tail -c "$samples" "$name.ours.ppm" | od -An -v -tu1 -w1 | awk '{ print $1 }' >"$name.ours.txt"
    tail -c $((2 * samples)) "$name.oiio.ppm" | od -An -v -tu1 -w2 | awk '{ print $1 }' >"$name.oiio.txt"
    if ! cmp -s "$name.ours.txt" "$name.oiio.txt"; then
        line=$(cmp "$name.ours.txt" "$name.oiio.txt" | awk '{ print $NF }') || true
        index=$(((line - 1) / 3))
        echo "$name: first differing pixel (x $((index % width)), y $((index / width)))," \
            "component $(((line - 1) % 3)): ours $(sed -n "${line}p" "$name.ours.txt"), oiiotool $(sed -n "${line}p" "$name.oiio.txt")"
        failures=$((failures + 1))
    fi
done <<<"$pictures"

((failures == 0)) || fail "$failures check(s) failed"
echo "crosscheck.maya: ${#names[@]} pictures agree with oiiotool"
