# shellcheck shell=bash
# Pixel helpers the cross-check scripts share; sourced, not run.

# The pixels of a binary PPM of the given size with maxval 255, as raw RGB.
ppm_pixels() { # PPM WIDTH HEIGHT OUTPUT
    local header pixels=$(($2 * $3 * 3))
    header=$(printf 'P6\n%s %s\n255\n' "$2" "$3")
    if ! printf '%s\n' "$header" | cmp -s - <(head -c $((${#header} + 1)) "$1") ||
        (($(stat -c %s "$1") != ${#header} + 1 + pixels)); then
        echo "$1 is not a $2 x $3 PPM of maxval 255: $(head -c 20 "$1" | tr '\n' ' ')"
        return 1
    fi
    tail -c "$pixels" "$1" >"$4"
}

pixel_at() { # RAW INDEX
    od -An -tu1 -j $(($2 * 3)) -N 3 "$1" | xargs | tr ' ' ,
}

# Names the first pixel where some component differs by more than TOLERANCE,
# after both are shifted right by SHIFT bits (to compare high bits only).
compare_pixels() { # KIND DECODER OURS THEIRS WIDTH TOLERANCE [SHIFT]
    local first index
    if (($(stat -c %s "$3") != $(stat -c %s "$4"))); then
        echo "$1, $2: $(stat -c %s "$4") bytes of pixels instead of our $(stat -c %s "$3")"
        return 1
    fi
    # cmp -l lists each differing byte: its position from 1, then both values in octal.
    first=$(cmp -l "$3" "$4" | awk -v limit="$6" -v unit=$((1 << ${7:-0})) '
        function decimal(octal,   value, i) {
            value = 0
            for (i = 1; i <= length(octal); i++) value = value * 8 + substr(octal, i, 1)
            return int(value / unit)
        }
        { d = decimal($2) - decimal($3); if (d < 0) d = -d; if (d > limit) { print $1; exit } }') || true
    if [[ -n $first ]]; then
        index=$(((first - 1) / 3))
        echo "$1, $2: first differing pixel (x $((index % $5)), y $((index / $5))):" \
            "ours $(pixel_at "$3" "$index"), $2 $(pixel_at "$4" "$index")"
        return 1
    fi
}
