#pragma once
// Bit planes, or chunky pixel values, to 24-bit RGB.
#include <array>
#include <cstdint>
#include <span>

#include "ilbm/bitmap_header.hpp"
#include "ilbm/display_mode.hpp"
#include "ilbm/line_palettes.hpp"
#include "ilbm/palette.hpp"
#include "ilbm/plane_buffers.hpp"
#include "image/rgb_image.hpp"

namespace vexlora::detail {

// One channel of a true-colour row, from its 8 planes (least significant bit
// first, each row_bytes long) into byte `channel` of each pixel of `pixel_bytes`
// (3 or 4) in `out`. In a 4-byte pixel channel 0 writes the whole pixel, its
// other channels 0 until theirs come and its fourth byte 255, so it comes first.
// `out` holds the row's pixel_bytes x width bytes, and nothing past them is written.
void channel_row(const std::uint8_t* const* planes, std::size_t width, std::uint8_t* out, std::size_t channel,
                 std::size_t pixel_bytes = 3);

// Every 8-bit value's colour: indices past the palette are black.
using colour_lookup = std::array<rgb_entry, 256>;
colour_lookup make_lookup(const palette& colours);

// What each 8-bit pixel value becomes, packed 0xFFBBGGRR: a palette entry's
// colour, or a hold-and-modify step on the colour held (the bits it keeps and
// the bits it sets, so that a row is coloured without a branch a pixel).
struct value_colours {
    display_mode mode = display_mode::indexed;
    std::array<std::uint32_t, 256> set{};        // an index's colour
    std::array<std::uint64_t, 256> ham_step{};   // a HAM code's: the bits kept above, those set below
    std::uint32_t border = 0;  // a HAM row starts from entry 0
};

// Only the first `value_count` values are made: a picture of n planes has 2^n.
void make_value_colours(const colour_lookup& lookup, display_mode mode, std::size_t value_count,
                        value_colours& colours);

// The colours of one row's pixel values: the palette as the row sees it, after
// its line palette's changes, and what each value does with it. Every kind of
// indexed pixels, bit planes or chunky, is coloured through it.
struct row_colours {
    colour_lookup lookup{};
    value_colours values;
    std::size_t value_count = 0;
    line_palettes* lines = nullptr;
};

row_colours make_row_colours(const palette& colours, display_mode mode, std::size_t value_count,
                             line_palettes* lines);

// Brings the colours to row y's; rows come in order from 0.
void start_row(row_colours& colours, std::size_t y);

// One row of pixel values (palette indices, or HAM codes) to pixels of `pixel_bytes` (3, or 4
// with the fourth 255) at the start of `out`, which runs as far as may be written: a byte past
// the row's 3-byte pixels there is, the next pixel's, is taken as room for a whole word.
void values_to_rgb(std::span<const std::uint8_t> values, const value_colours& colours, std::span<std::uint8_t> out,
                   std::size_t pixel_bytes = 3);

// True colour (planes 0-7 red, 8-15 green, 16-23 blue, least significant bit
// first, as plane_slot keeps them) when the header says so and 24 planes are
// given; otherwise planes 0-7 index the palette.
// Hold-and-modify pictures change one component of the colour held from the
// pixel to the left, or load a palette entry. With `lines`, each row is coloured
// by its own palette, the half-bright entries following the row's first 32.
rgb_pixels planes_to_rgb(const plane_buffers& planes, const bitmap_header& header, const palette& colours,
                         display_mode mode = display_mode::indexed, line_palettes* lines = nullptr);
// The same into the bytes given, from the first pixel to the end of the last row's, laid out
// as `layout` says; every byte of every pixel is written, and none between rows apart.
void planes_to_rgb(const plane_buffers& planes, const bitmap_header& header, const palette& colours,
                   display_mode mode, line_palettes* lines, std::span<std::uint8_t> pixels, pixel_layout layout = {});

}  // namespace vexlora::detail
