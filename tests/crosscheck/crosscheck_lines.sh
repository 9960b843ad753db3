#!/usr/bin/env bash
# Converts the fixture builder's pictures of per-line palettes (PCHG, SHAM,
# CTBL) with vexlora and compares its pixels with netpbm's ilbmtoppm's: ffmpeg
# ignores these chunks.
# Usage: crosscheck_lines.sh VEXLORA MAKE_LINE_PICTURES
set -euo pipefail
# shellcheck disable=SC1091  # pixels.sh is checked on its own
source "$(dirname "$0")/pixels.sh"

fail() {
    echo "crosscheck.lines: $*" >&2
    exit 1
}

(($# == 2)) || fail "usage: crosscheck_lines.sh VEXLORA MAKE_LINE_PICTURES"
vexlora=$(realpath "$1")
make_line_pictures=$(realpath "$2")
[[ -x $vexlora ]] || fail "no program at $1: build the project first"
[[ -x $make_line_pictures ]] || fail "no program at $2: build the project first"
for tool in ilbmtoppm pamdepth pamfile pngtopnm ppmhist cmp od awk; do
    command -v "$tool" >/dev/null || fail "$tool is missing: scripts/setup.sh installs netpbm"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vexlora_crosscheck_lines.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$make_line_pictures" . || fail "make_line_pictures failed"

# One picture a line: its name and size; the fewest colours our picture must show; the fewest rows in which it
# must differ from each twin (NAME.plain.iff without the per-line chunks; with two chunks, NAME.loser.iff with the
# losing one only, while NAME.winner.iff with the winning one only must give our very pixels); what the file
# says of itself: its chunks, BMHD's size and planes, CMAP's entries, CAMG, and per chunk
# PCHG=compression,flags,StartLine,LineCount,lines SET:FIRST-LAST of the mask,registers changed;
# SHAM=version,palettes; CTBL=palettes.
lines="
pchg_small_raw     61  37 70   36 plain       BMHD,CMAP,PCHG,BODY 61x37x5 cmap=32 camg=none pchg=c0,f1,s0,n37,l15:1-36,r0-31
pchg_small_huffman 61  37 70   36 plain       BMHD,CMAP,PCHG,BODY 61x37x5 cmap=32 camg=none pchg=c1,f1,s0,n37,l15:1-36,r0-31
pchg_big_raw       123 45 290  40 plain       BMHD,CMAP,PCHG,BODY 123x45x8 cmap=256 camg=none pchg=c0,f2,s0,n45,l18:1-44,r5-239
pchg_big_huffman   123 45 290  40 plain       BMHD,CMAP,PCHG,BODY 123x45x8 cmap=256 camg=none pchg=c1,f2,s0,n45,l18:1-44,r5-239
pchg_sparse        61  37 25   26 plain       BMHD,CMAP,PCHG,BODY 61x37x4 cmap=16 camg=none pchg=c0,f1,s5,n40,l8:8-44,r0-15
pchg_halfbright    123 45 90   38 plain       BMHD,CMAP,CAMG,PCHG,BODY 123x45x6 cmap=32 camg=00000080 pchg=c0,f1,s0,n45,l18:1-44,r0-30
pchg_ham6          61  37 120  33 plain       BMHD,CMAP,CAMG,PCHG,BODY 61x37x6 cmap=16 camg=00000800 pchg=c0,f1,s0,n37,l15:1-36,r0-15
pchg_ham8          61  37 1400 30 plain       BMHD,CMAP,CAMG,PCHG,BODY 61x37x8 cmap=64 camg=00000800 pchg=c0,f2,s0,n37,l15:1-36,r0-63
sham_rows          61  37 280  37 plain       BMHD,CMAP,CAMG,SHAM,BODY 61x37x6 cmap=16 camg=00000800 sham=v0,37
sham_lace          61  37 220  37 plain       BMHD,CMAP,CAMG,SHAM,BODY 61x37x6 cmap=16 camg=00000804 sham=v0,19
ctbl               123 45 500  45 plain       BMHD,CMAP,CTBL,BODY 123x45x5 cmap=32 camg=none ctbl=45
pchg_over_sham     61  37 110  34 plain,loser BMHD,CMAP,CAMG,SHAM,PCHG,BODY 61x37x6 cmap=16 camg=00000800 sham=v0,37 pchg=c0,f1,s0,n37,l13:0-36,r0-15
ctbl_over_sham     61  37 280  37 plain,loser BMHD,CMAP,CAMG,CTBL,SHAM,BODY 61x37x6 cmap=16 camg=00000800 ctbl=37 sham=v0,37
"
# Not compared with ilbmtoppm, where it is known wrong or reads no such file; each rule has its case in
# tests/unit/line_palettes_test.cpp:
# a negative StartLine: ilbmtoppm lands the changes |StartLine| rows early (PchgFromANegativeStartLine).
# CTBL of 32 colours a row: ilbmtoppm always reads 16 (CtblThirtyTwoColours).
# SHAM of a palette a row under LACE: ilbmtoppm pairs rows by LACE alone (ShamARowDespiteLace).
# RAST: ilbmtoppm ignores it (RastFromItsLines, RastAfterAnOddBodyWithoutPad).
# Half-bright halves of changed registers: ilbmtoppm halves CMAP's entries once (PchgWithHalfBright).

# What the file says of itself, as the table above writes it.
describe() { # FILE
    od -An -tu1 -v "$1" | awk '
        function u16(i) { return b[i] * 256 + b[i + 1] }
        function u32(i) { return u16(i) * 65536 + u16(i + 2) }
        function s16(i,   v) { v = u16(i); return v >= 32768 ? v - 65536 : v }
        function id(i,   s, k) { s = ""; for (k = 0; k < 4; k++) s = s sprintf("%c", b[i + k]); return s }
        # The change data of the PCHG at `at`, into d[0 .. n - 1], its Huffman stream unpacked by the tree.
        function change_data(at, size,   n, k, tree, words, last, p, bit, end, one, w) {
            if (u16(at) == 0) {
                for (k = 20; k < size; k++) d[n++] = b[at + k]
                return n
            }
            words = int(u32(at + 20) / 2)
            tree = at + 28
            last = words - 1
            p = last
            end = at + size
            for (bit = 0; n < u32(at + 24) && tree + 2 * words + int(bit / 8) < end; bit++) {
                one = int(b[tree + 2 * words + int(bit / 8)] / 2 ^ (7 - bit % 8)) % 2
                if (one) {
                    w = s16(tree + 2 * p)
                    if (w < 0) p += w / 2
                    else { d[n++] = w % 256; p = last }
                } else {
                    p--
                    w = s16(tree + 2 * p)
                    if (w >= 0 && int(w / 256) % 2 == 1) { d[n++] = w % 256; p = last }
                }
            }
            if (n < u32(at + 24)) notes = notes ",short" n
            return n
        }
        function note_register(r) { if (r < low) low = r; if (r > high) high = r }
        function pchg(at, size,   n, count, words, i, set, first, last, pos, low16, high16, k, changes) {
            split("", d)
            notes = ""
            n = change_data(at, size)
            count = u16(at + 6)
            words = int((count + 31) / 32)
            set = 0; first = ""; low = 65536; high = -1
            pos = 4 * words
            for (i = 0; i < count; i++) {
                if (int(d[4 * int(i / 32) + int(i % 32 / 8)] / 2 ^ (7 - i % 8)) % 2 == 0) continue
                set++
                last = s16(at + 4) + i
                if (first == "") first = last
                if (u16(at + 2) % 2 == 1) {
                    # Small: a count of registers 0-15, one of 16-31, then 0RGB words under a register nibble.
                    low16 = d[pos]; high16 = d[pos + 1]; pos += 2
                    for (k = 0; k < low16 + high16; k++) {
                        note_register(int(d[pos] / 16) + (k < low16 ? 0 : 16))
                        pos += 2
                    }
                } else {
                    changes = d[pos] * 256 + d[pos + 1]; pos += 2
                    for (k = 0; k < changes; k++) { note_register(d[pos] * 256 + d[pos + 1]); pos += 6 }
                }
            }
            if (set != u16(at + 8)) notes = notes ",changed" u16(at + 8)
            if (low != u16(at + 10) || high != u16(at + 12)) notes = notes ",reg" u16(at + 10) "-" u16(at + 12)
            if (pos != n) notes = notes ",rest" n - pos
            return sprintf("pchg=c%d,f%d,s%d,n%d,l%d:%s-%s,r%d-%d%s", u16(at), u16(at + 2), s16(at + 4), count,
                           set, first, last, low, high, notes)
        }
        { for (i = 1; i <= NF; i++) b[count++] = $i }
        END {
            at = 12; end = 8 + u32(4); ids = ""; camg = "camg=none"; out = ""; cmap = ""; size = ""
            while (at + 8 <= end) {
                name = id(at); length_ = u32(at + 4); data = at + 8
                ids = ids (ids == "" ? "" : ",") name
                if (name == "BMHD") size = u16(data) "x" u16(data + 2) "x" b[data + 8]
                else if (name == "CMAP") cmap = "cmap=" length_ / 3
                else if (name == "CAMG") camg = sprintf("camg=%08x", u32(data))
                else if (name == "PCHG") out = out " " pchg(data, length_)
                else if (name == "SHAM") out = out " sham=v" u16(data) "," int((length_ - 2) / 32) \
                    ((length_ - 2) % 32 ? ",rest" (length_ - 2) % 32 : "")
                else if (name == "CTBL") out = out " ctbl=" int(length_ / 32) (length_ % 32 ? ",rest" length_ % 32 : "")
                at = data + length_ + length_ % 2
            }
            print ids " " size " " cmap " " camg out
        }'
}

names=()
files=()
while read -r name width height fewest rows twins description; do
    [[ -n $name ]] || continue
    names+=("$name")
    files+=("$name.iff")
    for twin in ${twins//,/ }; do
        files+=("$name.$twin.iff")
        [[ $twin != loser ]] || files+=("$name.winner.iff")
    done
    kind=$(describe "$name.iff")
    [[ $kind == "$description" ]] || fail "$name.iff says $kind, not $description"
done <<<"$lines"
for file in "${files[@]}"; do
    [[ -f $file ]] || fail "make_line_pictures wrote no $file"
done

# The converter itself: every picture in one run, so the batch path is the one tested.
if ! "$vexlora" "${files[@]}" </dev/null >vexlora.log 2>&1; then
    cat vexlora.log
    fail "vexlora failed"
fi

# Our pixels of a file, raw RGB in NAME.ours (NAME without .iff).
our_pixels() { # NAME WIDTH HEIGHT
    [[ -f decode_png/$1.png ]] || {
        echo "$1: vexlora wrote no decode_png/$1.png"
        return 1
    }
    pngtopnm "decode_png/$1.png" >"$1.ours.ppm" && ppm_pixels "$1.ours.ppm" "$2" "$3" "$1.ours"
}

# How many rows of two pictures of the same size differ.
rows_differing() { # RAW RAW WIDTH
    { cmp -l "$1" "$2" || true; } | awk -v row=$((3 * $3)) '{ print int(($1 - 1) / row) }' | uniq | wc -l
}

failures=0
while read -r name width height fewest rows twins description; do
    [[ -n $name ]] || continue
    if ! our_pixels "$name" "$width" "$height"; then
        failures=$((failures + 1))
        continue
    fi
    shown=$(ppmhist -noheader "$name.ours.ppm" | wc -l)
    if ((shown < fewest)); then
        echo "$name: our picture shows $shown colours, fewer than the $fewest its chunks need to be tested"
        failures=$((failures + 1))
    fi
    for twin in ${twins//,/ }; do
        our_pixels "$name.$twin" "$width" "$height" || {
            failures=$((failures + 1))
            continue
        }
        differing=$(rows_differing "$name.ours" "$name.$twin.ours" "$width")
        if ((differing < rows)); then
            echo "$name: $differing rows differ from $name.$twin.iff, fewer than $rows: too few to tell the chunks"
            failures=$((failures + 1))
        fi
        [[ $twin == loser ]] || continue
        # The file of both chunks must look like the winner alone.
        our_pixels "$name.winner" "$width" "$height" &&
            compare_pixels "$name" "$name.winner.iff" "$name.ours" "$name.winner.ours" "$width" 0 ||
            failures=$((failures + 1))
    done
    if ! ilbmtoppm -quiet "$name.iff" >"$name.ilbmtoppm.ppm" 2>"$name.ilbmtoppm.log"; then
        echo "$name: ilbmtoppm could not decode $name.iff: $(cat "$name.ilbmtoppm.log")"
        failures=$((failures + 1))
        continue
    fi
    maxval=$(pamfile -machine "$name.ilbmtoppm.ppm" | awk '{ print $(NF - 1) }')
    if ((maxval != 255)); then
        pamdepth 255 "$name.ilbmtoppm.ppm" >"$name.ilbmtoppm.255.ppm"
        mv "$name.ilbmtoppm.255.ppm" "$name.ilbmtoppm.ppm"
    fi
    ppm_pixels "$name.ilbmtoppm.ppm" "$width" "$height" "$name.ilbmtoppm" &&
        compare_pixels "$name" ilbmtoppm "$name.ours" "$name.ilbmtoppm" "$width" 0 ||
        failures=$((failures + 1))
done <<<"$lines"

((failures == 0)) || fail "$failures check(s) failed"
echo "crosscheck.lines: ${#names[@]} pictures of per-line palettes agree with ilbmtoppm"
