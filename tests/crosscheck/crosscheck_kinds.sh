#!/usr/bin/env bash
# Converts the fixture builder's pictures of the kinds beside plain ILBM with
# vexlora and compares its pixels with ffmpeg's and netpbm's ilbmtoppm's.
# Usage: crosscheck_kinds.sh VEXLORA MAKE_BUILDER_PICTURES
set -euo pipefail
# shellcheck disable=SC1091  # pixels.sh is checked on its own
source "$(dirname "$0")/pixels.sh"

fail() {
    echo "crosscheck.kinds: $*" >&2
    exit 1
}

(($# == 2)) || fail "usage: crosscheck_kinds.sh VEXLORA MAKE_BUILDER_PICTURES"
vexlora=$(realpath "$1")
make_builder_pictures=$(realpath "$2")
[[ -x $vexlora ]] || fail "no program at $1: build the project first"
[[ -x $make_builder_pictures ]] || fail "no program at $2: build the project first"
for tool in ilbmtoppm pamdepth pngtopnm ppmhist ffmpeg cmp od; do
    command -v "$tool" >/dev/null || fail "$tool is missing: scripts/setup.sh installs netpbm and ffmpeg"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vexlora_crosscheck_kinds.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$make_builder_pictures" . || fail "make_builder_pictures failed"

# One picture a line: the file make_builder_pictures wrote; its size; the fewest colours our picture must show, so
# that the kind's every part is in use; the references compared with (ref>>4: high nibbles only; ref~1: each component within 1); what the file
# says of itself (FORM types, the fields of BMHD or DGBL/DPEL/DLOC, CAMG, the image chunk and its VDATs).
kinds="
pbm              123 45 256  ffmpeg                   PBM bmhd=123x45,8,0,1 camg=none BODY
pbm_raw          61  37 250  ffmpeg                   PBM bmhd=61x37,8,0,0 camg=none BODY
pbm_even         124 45 256  ffmpeg,ilbmtoppm         PBM bmhd=124x45,8,0,1 camg=none BODY
pbm_ham6         61  37 900  ffmpeg                   PBM bmhd=61x37,6,0,1 camg=00000800 BODY
acbm             123 45 32   ffmpeg                   ACBM bmhd=123x45,5,0,0 camg=none ABIT
acbm_ham6        61  37 900  ffmpeg                   ACBM bmhd=61x37,6,0,0 camg=00000800 ABIT
anim             61  37 32   ffmpeg                   ANIM/ILBM bmhd=61x37,5,0,1 camg=none BODY
vdat4            123 45 16   ffmpeg                   ILBM bmhd=123x45,4,0,2 camg=none BODY=4xVDAT
vdat8            61  97 250  ffmpeg                   ILBM bmhd=61x97,8,0,2 camg=none BODY=8xVDAT
rgb8             123 45 4000 ffmpeg,ilbmtoppm         RGB8 bmhd=123x45,25,0,4 camg=00008004 BODY
rgbn             123 45 2000 ffmpeg>>4,ilbmtoppm      RGBN bmhd=123x45,13,0,4 camg=00008004 BODY
deep_rgb         123 45 4000 ffmpeg                   DEEP dgbl=123x45,0 dpel=1:8,2:8,3:8 dloc=123x45 DBOD
deep_bgra        61  37 1500 ffmpeg                   DEEP dgbl=61x37,0 dpel=3:8,2:8,1:8,4:8 dloc=61x37 DBOD
deep_rgba_runs   123 45 4000 ffmpeg                   DEEP dgbl=123x45,1 dpel=1:8,2:8,3:8,4:8 dloc=123x45 DBOD
deep_argb_runs   61  37 1500 ffmpeg                   DEEP dgbl=61x37,1 dpel=17:8,1:8,2:8,3:8 dloc=61x37 DBOD
deep_rgba_deltas 123 45 4000 ffmpeg                   DEEP dgbl=123x45,5 dpel=1:8,2:8,3:8,4:8 dloc=123x45 TVDC DBOD
deep_abgr_deltas 61  37 1500 ffmpeg                   DEEP dgbl=61x37,5 dpel=17:8,3:8,2:8,1:8 dloc=61x37 TVDC DBOD
planes32         123 45 4000 ffmpeg                   ILBM bmhd=123x45,32,0,1 camg=none BODY
ham5             61  37 200  ffmpeg                   ILBM bmhd=61x37,5,0,1 camg=00000800 BODY
ham7             61  37 900  ffmpeg                   ILBM bmhd=61x37,7,0,1 camg=00000800 BODY
cmyk             123 45 32   ilbmtoppm~1              ILBM bmhd=123x45,5,0,1 cmyk=32 camg=none BODY
"
# ilbmtoppm reads no ACBM, ANIM, DEEP, VDAT (compression 2) or 32 planes, and PBM only with 8 planes.
# Where a decoder differs from us by design, one line each on the rule we follow and why:
# odd-width PBM skips ilbmtoppm: it reads rows without their pad byte; the rows of PBM are padded to even widths.
# ham5 and ham7 skip ilbmtoppm: it takes planes - 2 data bits; 5 and 7 planes are HAM6 and HAM8 without the top plane.
# rgbn takes ffmpeg's high nibbles only: it widens 4-bit guns to v * 16; we take v * 17 so that 15 is 255.
# cmyk is within 1 of ilbmtoppm (~1): it rounds (255 - ink)(255 - black) / 255 up; we round to the nearest.
# ffmpeg ignores CMYK and shows its grey ramp.
# Not compared, as no decoder on Debian reads them: ILBM of 48 and 64 planes, DEEP of 16-bit elements, FORM TVPP,
# LIST with PROP and CAT.

# The 16-bit and 32-bit big-endian numbers at an offset of a file.
u16() { od -An -tu2 --endian=big -j "$2" -N "${3:-2}" "$1" | xargs | tr ' ' x; }
u32() { od -An -tu4 --endian=big -j "$2" -N 4 "$1" | tr -d ' '; }

# Prints what the file says of itself, as the table above writes it.
describe() { # FILE
    local file=$1 type offset=12 end id length words=() camg=none compression='' image='' vdats odd at
    type=$(head -c 12 "$file" | tail -c 4 | tr -d ' ')
    end=$((8 + $(u32 "$file" 4)))
    if [[ $type == ANIM ]]; then
        # Frame 0 is the first FORM inside.
        type="ANIM/$(head -c 24 "$file" | tail -c 4)"
        end=$((20 + $(u32 "$file" 16)))
        offset=24
    fi
    words+=("$type")
    while ((offset + 8 <= end)); do
        id=$(head -c $((offset + 4)) "$file" | tail -c 4)
        length=$(u32 "$file" $((offset + 4)))
        at=$((offset + 8))
        case $id in
        BMHD)
            words+=("bmhd=$(u16 "$file" $at 4),$(od -An -tu1 -j $((at + 8)) -N 3 "$file" | xargs | tr ' ' ,)")
            compression=$(od -An -tu1 -j $((at + 10)) -N 1 "$file" | tr -d ' ')
            ;;
        CAMG) camg=$(od -An -tx4 --endian=big -j $at -N 4 "$file" | tr -d ' ') ;;
        DGBL) words+=("dgbl=$(u16 "$file" $at 4),$(u16 "$file" $((at + 4)))") ;;
        DPEL) words+=("dpel=$(od -An -tu2 --endian=big -j $((at + 4)) -N $((length - 4)) "$file" |
            xargs -n 2 | tr ' ' : | paste -sd ,)") ;;
        DLOC) words+=("dloc=$(u16 "$file" $at 4)") ;;
        CMYK) words+=("cmyk=$((length / 4))") ;;
        TVDC) image+="TVDC " ;;
        BODY | ABIT | DBOD)
            image+=$id
            vdats=0 odd=0
            while [[ $compression == 2 ]] && ((at + 8 <= offset + 8 + length)); do
                [[ $(head -c $((at + 4)) "$file" | tail -c 4) == VDAT ]] || break
                vdats=$((vdats + 1))
                odd=$((odd + $(u32 "$file" $((at + 4))) % 2))
                at=$((at + 8 + $(u32 "$file" $((at + 4))) + $(u32 "$file" $((at + 4))) % 2))
            done
            # ffmpeg reads VDATs one after the other: a pad byte after an odd size breaks every later plane.
            ((vdats == 0)) || image+="=${vdats}xVDAT"
            ((odd == 0)) || image+=",${odd}odd"
            ;;
        esac
        offset=$((offset + 8 + length + length % 2))
    done
    [[ ${words[1]} == dgbl=* ]] || words+=("camg=$camg")
    echo "${words[*]} $image"
}

names=()
while read -r name width height fewest references description; do
    [[ -n $name ]] || continue
    names+=("$name")
    [[ -f $name.iff ]] || fail "make_builder_pictures wrote no $name.iff"
    kind=$(describe "$name.iff")
    [[ $kind == "$description" ]] || fail "$name.iff says $kind, not $description"
done <<<"$kinds"

# The converter itself: every picture in one run, so the batch path is the one tested.
if ! "$vexlora" "${names[@]/%/.iff}" </dev/null >vexlora.log 2>&1; then
    cat vexlora.log
    fail "vexlora failed"
fi

failures=0
while read -r name width height fewest references description; do
    [[ -n $name ]] || continue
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
        decoder=${reference%%[>~]*}
        dropped_bits=0 tolerance=0
        [[ $reference != *'>>'* ]] || dropped_bits=${reference#*>>}
        [[ $reference != *'~'* ]] || tolerance=${reference#*~}
        case $decoder in
        ilbmtoppm)
            # Its maxval is 15 for RGBN.
            { ilbmtoppm -quiet "$name.iff" | pamdepth 255; } >"$name.ilbmtoppm.ppm" 2>"$name.ilbmtoppm.log" &&
                ppm_pixels "$name.ilbmtoppm.ppm" "$width" "$height" "$name.$decoder" ;;
        ffmpeg)
            # The first frame only, for ANIM.
            ffmpeg -v error -i "$name.iff" -frames:v 1 -f rawvideo -pix_fmt rgb24 - </dev/null >"$name.$decoder" \
                2>"$name.ffmpeg.log" ;;
        esac || {
            echo "$name: $decoder could not decode $name.iff: $(cat "$name.$decoder.log" 2>/dev/null)"
            failures=$((failures + 1))
            continue
        }
        compare_pixels "$name" "$reference" "$name.ours" "$name.$decoder" "$width" "$tolerance" "$dropped_bits" ||
            failures=$((failures + 1))
    done
done <<<"$kinds"

((failures == 0)) || fail "$failures check(s) failed"
echo "crosscheck.kinds: ${#names[@]} pictures agree with their references"
