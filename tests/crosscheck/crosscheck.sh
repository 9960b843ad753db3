#!/usr/bin/env bash
# Converts pictures of every ILBM kind the converter reads with vexlora and
# compares its pixels with netpbm's ilbmtoppm, ffmpeg and the source pictures.
# Usage: crosscheck.sh VEXLORA MAKE_BUILDER_PICTURES
set -euo pipefail
# shellcheck disable=SC1091  # pixels.sh is checked on its own
source "$(dirname "$0")/pixels.sh"

fail() {
    echo "crosscheck: $*" >&2
    exit 1
}

(($# == 2)) || fail "usage: crosscheck.sh VEXLORA MAKE_BUILDER_PICTURES"
vexlora=$(realpath "$1")
make_builder_pictures=$(realpath "$2")
[[ -x $vexlora ]] || fail "no program at $1: build the project first"
[[ -x $make_builder_pictures ]] || fail "no program at $2: build the project first"
for tool in ppmtoilbm ilbmtoppm pngtopnm pgmramp pnminvert rgb3toppm ppmdraw pnmquant ppmhist pamthreshold pamtopnm \
    ffmpeg cmp od; do
    command -v "$tool" >/dev/null || fail "$tool is missing: scripts/setup.sh installs netpbm and ffmpeg"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vexlora_crosscheck.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# Sources of odd widths: colour gradients with shapes and text drawn over them.
make_source() { # NAME WIDTH HEIGHT RED_RAMP GREEN_RAMP BLUE_RAMP SCRIPT
    pgmramp "-$4" "$2" "$3" >red.pgm
    pgmramp "-$5" "$2" "$3" >green.pgm
    pgmramp "-$6" "$2" "$3" | pnminvert >blue.pgm
    rgb3toppm red.pgm green.pgm blue.pgm | ppmdraw -script="$7" >"$1.ppm"
    # A mask plane with holes, so that reading it as a colour plane shows.
    pgmramp -ellipse "$2" "$3" | pamthreshold -quiet -simple -threshold 0.5 | pamtopnm >"$1_mask.pbm"
}
make_source wide 123 45 diagonal ellipse lr \
    "setcolor rgb:ff/20/80; filledrectangle 8 5 30 14; setcolor yellow; circle 90 22 15;
     setcolor rgb:10/c0/30; line 0 44 122 0; text 40 40 10 0 VEX"
make_source narrow 61 37 lr tb ellipse \
    "setcolor white; filledrectangle 40 3 15 9; setcolor rgb:00/00/60; circle 20 20 12; line 0 0 60 36"
"$make_builder_pictures" .

# One kind a line: the file; its source, or builder-SIZE for what make_builder_pictures writes at that size; the
# colours the source is reduced to (- for none); what BMHD and CAMG must say (planes, masking, compression, CAMG
# mode); the fewest colours our picture must show, so that every plane is in use; the references compared with;
# ppmtoilbm's options.
# A reference with ~N may differ by up to N per component.
kinds="
plane1            wide           2   1  0 1 none     2    source,ilbmtoppm,ffmpeg -fixplanes 1
plane2            narrow         4   2  0 1 none     3    source,ilbmtoppm,ffmpeg -fixplanes 2
plane4            wide           16  4  0 1 none     9    source,ilbmtoppm,ffmpeg -fixplanes 4
plane5            narrow         32  5  0 1 none     17   source,ilbmtoppm,ffmpeg -fixplanes 5
plane6            wide           64  6  0 1 none     33   source,ilbmtoppm,ffmpeg -fixplanes 6
plane8            narrow         256 8  0 1 none     129  source,ilbmtoppm,ffmpeg -fixplanes 8
truecolour        wide           -   24 0 1 none     2000 source,ilbmtoppm,ffmpeg -24force
uncompressed      wide           32  5  0 0 none     17   source,ilbmtoppm,ffmpeg -fixplanes 5 -nocompress
uncompressed24    narrow         -   24 0 0 none     1000 source,ilbmtoppm,ffmpeg -24force -nocompress
mask              narrow         16  4  1 1 none     9    source,ilbmtoppm        -fixplanes 4 -mmethod maskplane -maskfile narrow_mask.pbm
mask_uncompressed wide           64  6  1 0 none     33   source,ilbmtoppm        -fixplanes 6 -nocompress -mmethod maskplane -maskfile wide_mask.pbm
ham6              narrow         -   6  0 1 00000800 200  ffmpeg,ilbmtoppm~15     -ham6
ham8              wide           -   8  0 1 00000800 1000 ffmpeg,ilbmtoppm~3      -ham8
ham6_modify_first builder-narrow -   6  0 1 00000800 200  ffmpeg                  -
ham8_modify_first builder-narrow -   8  0 1 00000800 1000 ffmpeg                  -
halfbright        builder-wide   -   6  0 1 00000080 64   ilbmtoppm,ffmpeg        -
halfbright_stored builder-wide   -   6  0 1 00000080 64   ffmpeg                  -
"
# HAM kinds have no source reference: ppmtoilbm only approximates a picture in HAM.
# Where a decoder differs from us by design, one line each on the rule we follow and why:
# mask kinds skip ffmpeg: it turns the mask plane into transparency; we drop the mask, as an RGB PNG carries none.
# ilbmtoppm~15 and ~3 on HAM: it scales modify values otherwise; we take d*17 and (d<<2)|(d>>4) so the largest is 255.
# ham*_modify_first skip ilbmtoppm: it starts each row from black; we start from entry 0, as the hardware does.
# halfbright_stored skips ilbmtoppm: it shows CMAP's entries 32-63; EHB hardware shows halves of 0-31 whatever CMAP holds.

# Prints BMHD's width, height, plane count, masking and compression, and CAMG's mode (none when absent).
describe_ilbm() { # FILE
    local file=$1 size offset=12 id length dimensions=missing fields='' camg=none
    size=$(stat -c %s "$file")
    while ((offset + 8 <= size)); do
        id=$(tail -c +$((offset + 1)) "$file" | head -c 4)
        length=$(od -An -tu4 --endian=big -j $((offset + 4)) -N 4 "$file" | tr -d ' ')
        case $id in
        BMHD)
            dimensions=$(od -An -tu2 --endian=big -j $((offset + 8)) -N 4 "$file" | xargs)
            fields=$(od -An -tu1 -j $((offset + 16)) -N 3 "$file" | xargs)
            ;;
        CAMG) camg=$(od -An -tx4 --endian=big -j $((offset + 8)) -N 4 "$file" | tr -d ' ') ;;
        esac
        offset=$((offset + 8 + length + length % 2))
    done
    echo "$dimensions $fields $camg"
}

declare -A width_of=([wide]=123 [narrow]=61)
declare -A height_of=([wide]=45 [narrow]=37)
names=()
while read -r name source colours planes masking compression camg fewest references options; do
    [[ -n $name ]] || continue
    names+=("$name")
    if [[ $source != builder-* ]]; then
        picture=$source.ppm
        if [[ $colours != - ]]; then
            pnmquant -quiet "$colours" "$source.ppm" >"$name.ppm"
            picture=$name.ppm
        fi
        # shellcheck disable=SC2086  # the options are words
        ppmtoilbm -quiet $options "$picture" >"$name.iff"
    fi
    kind=$(describe_ilbm "$name.iff")
    wanted="${width_of[${source#builder-}]} ${height_of[${source#builder-}]} $planes $masking $compression $camg"
    [[ $kind == "$wanted" ]] ||
        fail "$name.iff has width, height, planes, masking, compression, CAMG = $kind, not $wanted"
done <<<"$kinds"

# The converter itself: every picture in one run, so the batch path is the one tested.
if ! "$vexlora" "${names[@]/%/.iff}" </dev/null >vexlora.log 2>&1; then
    cat vexlora.log
    fail "vexlora failed"
fi

failures=0
while read -r name source colours planes masking compression camg fewest references options; do
    [[ -n $name ]] || continue
    width=${width_of[${source#builder-}]}
    height=${height_of[${source#builder-}]}
    if [[ ! -f decode_png/$name.png ]]; then
        echo "$name: vexlora wrote no decode_png/$name.png"
        failures=$((failures + 1))
        continue
    fi
    pngtopnm "decode_png/$name.png" >"$name.ours.ppm"
    if ! ppm_pixels "$name.ours.ppm" "$width" "$height" "$name.ours"; then
        failures=$((failures + 1))
        continue
    fi
    shown=$(ppmhist -noheader "$name.ours.ppm" | wc -l)
    if ((shown < fewest)); then
        echo "$name: our picture shows $shown colours, fewer than the $fewest the kind needs to be tested"
        failures=$((failures + 1))
    fi
    for reference in ${references//,/ }; do
        decoder=${reference%~*}
        tolerance=0
        if [[ $reference == *~* ]]; then
            tolerance=${reference#*~}
        fi
        case $decoder in
        source)
            picture=$source.ppm
            [[ $colours == - ]] || picture=$name.ppm
            ppm_pixels "$picture" "$width" "$height" "$name.$decoder" ;;
        ilbmtoppm)
            ilbmtoppm -quiet "$name.iff" >"$name.ilbmtoppm.ppm" 2>"$name.ilbmtoppm.log" &&
                ppm_pixels "$name.ilbmtoppm.ppm" "$width" "$height" "$name.$decoder" ;;
        ffmpeg)
            ffmpeg -v error -i "$name.iff" -f rawvideo -pix_fmt rgb24 - </dev/null >"$name.$decoder" \
                2>"$name.ffmpeg.log" ;;
        esac || {
            echo "$name: $decoder could not decode $name.iff: $(cat "$name.$decoder.log" 2>/dev/null)"
            failures=$((failures + 1))
            continue
        }
        compare_pixels "$name" "$decoder" "$name.ours" "$name.$decoder" "$width" "$tolerance" ||
            failures=$((failures + 1))
    done
done <<<"$kinds"

((failures == 0)) || fail "$failures check(s) failed"
echo "crosscheck: ${#names[@]} kinds agree with their references"
