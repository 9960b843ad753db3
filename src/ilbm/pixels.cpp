#include "ilbm/pixels.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "image/simd.hpp"

#if defined(VEXLORA_SSE2)
#include <emmintrin.h>
#endif

namespace vexlora::detail {

namespace {

// Spreads the 8 bits of a plane byte over 8 bytes, leftmost pixel (the most
// significant bit) into the lowest byte, so 8 pixels are assembled at once.
constexpr std::array<std::uint64_t, 256> make_spread_table() {
    std::array<std::uint64_t, 256> table{};
    for (std::size_t value = 0; value < 256; ++value) {
        for (std::size_t pixel = 0; pixel < 8; ++pixel) {
            if ((value & (0x80U >> pixel)) != 0) {
                table[value] |= std::uint64_t{1} << (8 * pixel);
            }
        }
    }
    return table;
}

constexpr std::array<std::uint64_t, 256> spread = make_spread_table();

// The spread table shifted for each plane of a byte: plane j's bits land on bit j.
constexpr std::array<std::array<std::uint64_t, 256>, 8> make_plane_spreads() {
    std::array<std::array<std::uint64_t, 256>, 8> tables{};
    for (std::size_t j = 0; j < 8; ++j) {
        for (std::size_t value = 0; value < 256; ++value) {
            tables[j][value] = spread[value] << j;
        }
    }
    return tables;
}

constexpr std::array<std::array<std::uint64_t, 256>, 8> plane_spread = make_plane_spreads();

// Bit j of byte k of the result is plane j's bit for pixel k of this column byte.
std::uint64_t gather(const std::uint8_t* const* rows, std::size_t count, std::size_t column) {
    std::uint64_t bits = 0;
    for (std::size_t j = 0; j < count; ++j) {
        bits |= plane_spread[j][rows[j][column]];
    }
    return bits;
}

std::uint8_t byte_of(std::uint64_t bits, std::size_t pixel) {
    return static_cast<std::uint8_t>(bits >> (8 * pixel));
}

// A channel's value into its byte of a pixel `step` bytes long; with `whole`, the first channel
// of a 4-byte pixel, the pixel as one word: the value, 0 for the channels still to come, and 255
// (little-endian, as every word here).
template <std::size_t step, bool whole>
void put_channel(std::uint8_t* at, unsigned value) {
    if constexpr (whole) {
        const std::uint32_t pixel = value | 0xFF000000U;
        std::memcpy(at, &pixel, sizeof pixel);
    } else {
        *at = static_cast<std::uint8_t>(value);
    }
}

#if defined(VEXLORA_SSE2)
// NOLINTBEGIN(portability-simd-intrinsics): SSE2 is part of every x86-64; others take the loop below.
// Bytes 0-7 are planes 0-7 of one column byte, bytes 8-15 of the next. The top
// bit of every byte is a pixel's bit: movemask reads out two pixels' values,
// and a shift moves every byte on to its next pixel (what crosses from a byte
// below reaches no top bit in 8 steps).
template <std::size_t step, bool whole>
void pair_of_columns(__m128i pair, std::uint8_t* out) {
    for (std::size_t k = 0; k < 8; ++k) {
        const auto bits = static_cast<unsigned>(_mm_movemask_epi8(pair));
        put_channel<step, whole>(out + step * k, bits & 0xFFU);
        put_channel<step, whole>(out + step * (k + 8), bits >> 8);
        pair = _mm_slli_epi64(pair, 1);
    }
}
// NOLINTEND(portability-simd-intrinsics)
#endif

// A channel at a time keeps its rows' pointers in registers. The channel goes in as an offset:
// a row of width 0 has no byte to point at.
template <std::size_t step, bool whole>
void channel_row_of(const std::uint8_t* const* planes, std::size_t width, std::uint8_t* out, std::size_t channel) {
    const std::array<const std::uint8_t*, 8> rows = {planes[0], planes[1], planes[2], planes[3],
                                                     planes[4], planes[5], planes[6], planes[7]};
    std::size_t x = 0;
#if defined(VEXLORA_SSE2)
    // NOLINTBEGIN(portability-simd-intrinsics)
    // 128 pixels a step: the 16 bytes of each plane transposed so that each column's
    // 8 plane bytes sit together, two columns a register.
    for (; x + 128 <= width; x += 128) {
        const std::size_t column = x / 8;
        const auto load = [&](std::size_t j) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j] + column));
        };
        const __m128i v0 = load(0);
        const __m128i v1 = load(1);
        const __m128i v2 = load(2);
        const __m128i v3 = load(3);
        const __m128i v4 = load(4);
        const __m128i v5 = load(5);
        const __m128i v6 = load(6);
        const __m128i v7 = load(7);
        const __m128i a0 = _mm_unpacklo_epi8(v0, v1);
        const __m128i a1 = _mm_unpackhi_epi8(v0, v1);
        const __m128i a2 = _mm_unpacklo_epi8(v2, v3);
        const __m128i a3 = _mm_unpackhi_epi8(v2, v3);
        const __m128i a4 = _mm_unpacklo_epi8(v4, v5);
        const __m128i a5 = _mm_unpackhi_epi8(v4, v5);
        const __m128i a6 = _mm_unpacklo_epi8(v6, v7);
        const __m128i a7 = _mm_unpackhi_epi8(v6, v7);
        const __m128i b0 = _mm_unpacklo_epi16(a0, a2);
        const __m128i b1 = _mm_unpackhi_epi16(a0, a2);
        const __m128i b2 = _mm_unpacklo_epi16(a1, a3);
        const __m128i b3 = _mm_unpackhi_epi16(a1, a3);
        const __m128i b4 = _mm_unpacklo_epi16(a4, a6);
        const __m128i b5 = _mm_unpackhi_epi16(a4, a6);
        const __m128i b6 = _mm_unpacklo_epi16(a5, a7);
        const __m128i b7 = _mm_unpackhi_epi16(a5, a7);
        std::uint8_t* at = out + step * x + channel;
        constexpr std::size_t pair_bytes = step * 16;
        pair_of_columns<step, whole>(_mm_unpacklo_epi32(b0, b4), at);
        pair_of_columns<step, whole>(_mm_unpackhi_epi32(b0, b4), at + pair_bytes);
        pair_of_columns<step, whole>(_mm_unpacklo_epi32(b1, b5), at + 2 * pair_bytes);
        pair_of_columns<step, whole>(_mm_unpackhi_epi32(b1, b5), at + 3 * pair_bytes);
        pair_of_columns<step, whole>(_mm_unpacklo_epi32(b2, b6), at + 4 * pair_bytes);
        pair_of_columns<step, whole>(_mm_unpackhi_epi32(b2, b6), at + 5 * pair_bytes);
        pair_of_columns<step, whole>(_mm_unpacklo_epi32(b3, b7), at + 6 * pair_bytes);
        pair_of_columns<step, whole>(_mm_unpackhi_epi32(b3, b7), at + 7 * pair_bytes);
    }
    // NOLINTEND(portability-simd-intrinsics)
#endif
    for (; x < width; x += 8) {
        const std::uint64_t bits = gather(rows.data(), 8, x / 8);
        const std::size_t count = std::min<std::size_t>(8, width - x);
        for (std::size_t k = 0; k < count; ++k) {
            put_channel<step, whole>(out + step * (x + k) + channel, byte_of(bits, k));
        }
    }
}

}  // namespace

void channel_row(const std::uint8_t* const* planes, std::size_t width, std::uint8_t* out, std::size_t channel,
                 std::size_t pixel_bytes) {
    if (pixel_bytes == 3) {
        channel_row_of<3, false>(planes, width, out, channel);
    } else if (channel == 0) {
        channel_row_of<4, true>(planes, width, out, channel);
    } else {
        channel_row_of<4, false>(planes, width, out, channel);
    }
}

namespace {

// Both scalings reach 255 at the largest data value.
std::uint8_t scale_ham_data(display_mode mode, unsigned data) {
    if (mode == display_mode::ham6) {
        return static_cast<std::uint8_t>(data * 17);
    }
    return static_cast<std::uint8_t>((data << 2) | (data >> 4));
}

// The fourth byte is a 4-byte pixel's, opaque: a 3-byte pixel's next overwrites it.
std::uint32_t packed(const rgb_entry& c) {
    return std::uint32_t{c.red} | std::uint32_t{c.green} << 8 | std::uint32_t{c.blue} << 16 | 0xFF000000U;
}

// One hold-and-modify step: one load for what is kept and what is set.
std::uint32_t step(std::uint32_t held, std::uint64_t ham_step) {
    return (held & static_cast<std::uint32_t>(ham_step >> 32)) | static_cast<std::uint32_t>(ham_step);
}

void put(std::uint8_t*& out, std::uint32_t colour) {
    *out++ = static_cast<std::uint8_t>(colour);
    *out++ = static_cast<std::uint8_t>(colour >> 8);
    *out++ = static_cast<std::uint8_t>(colour >> 16);
}

// Stores a pixel as a whole word where a byte follows the pixel: the next pixel overwrites it.
void store(std::uint8_t* out, std::uint32_t colour, bool room) {
    if (room) {
        std::memcpy(out, &colour, 4);
    } else {
        put(out, colour);
    }
}

}  // namespace

void make_value_colours(const colour_lookup& lookup, display_mode mode, std::size_t value_count,
                        value_colours& colours) {
    colours.mode = mode;
    colours.border = packed(lookup[0]);
    const std::size_t count = std::min<std::size_t>(value_count, 256);
    if (mode != display_mode::ham6 && mode != display_mode::ham8) {
        for (std::size_t value = 0; value < count; ++value) {
            colours.set[value] = packed(lookup[value]);
        }
        return;
    }
    // A load keeps nothing and sets a palette entry; a modify keeps two components and the opaque byte.
    const unsigned data_bits = mode == display_mode::ham6 ? 4 : 6;
    for (unsigned value = 0; value < count; ++value) {
        const unsigned data = value & ((1U << data_bits) - 1);
        const std::uint32_t scaled = scale_ham_data(mode, data);
        switch (value >> data_bits) {
            case 0: colours.ham_step[value] = packed(lookup[data]); break;
            case 1: colours.ham_step[value] = std::uint64_t{0xFF00FFFF} << 32 | scaled << 16; break;  // blue
            case 2: colours.ham_step[value] = std::uint64_t{0xFFFFFF00} << 32 | scaled; break;        // red
            default: colours.ham_step[value] = std::uint64_t{0xFFFF00FF} << 32 | scaled << 8; break;  // green
        }
    }
}

void halve_upper_entries(std::span<rgb_entry> colours) {
    for (std::size_t i = 32; i < colours.size() && i < 64; ++i) {
        const rgb_entry& full = colours[i - 32];
        colours[i] = rgb_entry{static_cast<std::uint8_t>(full.red >> 1), static_cast<std::uint8_t>(full.green >> 1),
                               static_cast<std::uint8_t>(full.blue >> 1)};
    }
}

row_colours make_row_colours(const palette& colours, display_mode mode, std::size_t value_count,
                             line_palettes* lines) {
    row_colours row;
    row.lookup = make_lookup(colours);
    row.value_count = value_count;
    row.lines = lines;
    make_value_colours(row.lookup, mode, value_count, row.values);
    return row;
}

void start_row(row_colours& colours, std::size_t y) {
    if (colours.lines == nullptr || !apply_line_palette(*colours.lines, y, colours.lookup)) {
        return;
    }
    if (colours.values.mode == display_mode::half_bright) {
        halve_upper_entries(colours.lookup);
    }
    make_value_colours(colours.lookup, colours.values.mode, colours.value_count, colours.values);
}

colour_lookup make_lookup(const palette& colours) {
    colour_lookup lookup{};
    std::copy_n(colours.begin(), std::min(colours.size(), lookup.size()), lookup.begin());
    return lookup;
}

void values_to_rgb(std::span<const std::uint8_t> values, const value_colours& colours, std::span<std::uint8_t> out,
                   std::size_t pixel_bytes) {
    const std::size_t count = values.size();
    // A 4-byte pixel is a whole word; a 3-byte one is, where a byte follows it.
    const bool room = pixel_bytes == 4 || out.size() > 3 * count;
    std::uint8_t* at = out.data();
    if (colours.mode == display_mode::ham6 || colours.mode == display_mode::ham8) {
        // A value has as many bits as the picture has planes: HAM6's are 6.
        const std::uint8_t value_mask = colours.mode == display_mode::ham6 ? 0x3F : 0xFF;
        std::uint32_t held = colours.border;
        for (std::size_t x = 0; x < count; ++x) {
            const std::uint8_t v = values[x] & value_mask;
            held = step(held, colours.ham_step[v]);
            store(at + pixel_bytes * x, held, room || x + 1 < count);
        }
        return;
    }
    for (std::size_t x = 0; x < count; ++x) {
        store(at + pixel_bytes * x, colours.set[values[x]], room || x + 1 < count);
    }
}

rgb_pixels planes_to_rgb(const plane_buffers& planes, const bitmap_header& header, const palette& colours,
                         display_mode mode, line_palettes* lines) {
    rgb_pixels pixels(std::size_t{header.width} * header.height * 3);
    planes_to_rgb(planes, header, colours, mode, lines, pixels);
    return pixels;
}

namespace {

// Rows of pixels `pixel_bytes` long, 3 or 4: a constant, so that each store is one instruction.
template <std::size_t pixel_bytes>
void colour_rows(const plane_buffers& planes, const bitmap_header& header, const palette& colours, display_mode mode,
                 line_palettes* lines, std::span<std::uint8_t> pixels, std::size_t stride) {
    const std::size_t width = header.width;

    std::array<const std::uint8_t*, 24> rows{};
    // Alpha planes kept after the colour planes are no colour.
    const std::size_t used_planes = std::min({planes.size(), rows.size(), stored_plane_count(header)});
    const bool true_colour = is_true_colour(header) && used_planes == 24;
    const bool ham = mode == display_mode::ham6 || mode == display_mode::ham8;
    const std::size_t index_planes = std::min<std::size_t>(used_planes, 8);
    // Planes 0-7 form the values: the rest of the table is never read.
    row_colours row = make_row_colours(colours, mode, std::size_t{1} << index_planes, lines);
    const value_colours& value_colour = row.values;
    // Packed 3-byte rows may take a word's fourth byte from the next row, which then overwrites it;
    // rows apart keep to their own bytes.
    const bool packed_rows = stride == width * pixel_bytes;
    for (std::size_t y = 0; y < header.height; ++y) {
        for (std::size_t j = 0; j < used_planes; ++j) {
            rows[j] = planes[j].data() + y * header.row_bytes;
        }
        start_row(row, y);
        std::uint8_t* out = pixels.data() + y * stride;
        if (true_colour) {
            channel_row(rows.data(), width, out, 0, pixel_bytes);
            channel_row(rows.data() + 8, width, out, 1, pixel_bytes);
            channel_row(rows.data() + 16, width, out, 2, pixel_bytes);
            continue;
        }
        std::uint32_t held = value_colour.border;
        std::uint8_t* const end = packed_rows ? pixels.data() + pixels.size() : out + width * pixel_bytes;
        // A whole word a pixel where it fits: a 3-byte pixel's fourth byte is overwritten by the next pixel.
        const auto words = [&] { return pixel_bytes == 4 || end - out > 24; };
        for (std::size_t x = 0; x < width; x += 8) {
            const std::size_t column = x / 8;
            const std::size_t count = std::min<std::size_t>(8, width - x);
            if (ham) {
                const std::uint64_t values = gather(rows.data(), index_planes, column);
                if (words()) {
                    for (std::size_t k = 0; k < count; ++k) {
                        const std::uint8_t v = byte_of(values, k);
                        held = step(held, value_colour.ham_step[v]);
                        std::memcpy(out, &held, 4);
                        out += pixel_bytes;
                    }
                    continue;
                }
                for (std::size_t k = 0; k < count; ++k) {
                    const std::uint8_t v = byte_of(values, k);
                    held = step(held, value_colour.ham_step[v]);
                    put(out, held);
                }
            } else {
                const std::uint64_t indices = gather(rows.data(), index_planes, column);
                if (words()) {
                    for (std::size_t k = 0; k < count; ++k) {
                        std::memcpy(out, &value_colour.set[byte_of(indices, k)], 4);
                        out += pixel_bytes;
                    }
                    continue;
                }
                for (std::size_t k = 0; k < count; ++k) {
                    put(out, value_colour.set[byte_of(indices, k)]);
                }
            }
        }
    }
}

}  // namespace

void planes_to_rgb(const plane_buffers& planes, const bitmap_header& header, const palette& colours,
                   display_mode mode, line_palettes* lines, std::span<std::uint8_t> pixels, pixel_layout layout) {
    // A row of width 0 has no byte to point at, however far apart the rows are.
    const std::size_t stride = header.width == 0 ? 0 : row_stride(header.width, layout);
    if (layout.pixel_bytes == 4) {
        colour_rows<4>(planes, header, colours, mode, lines, pixels, stride);
    } else {
        colour_rows<3>(planes, header, colours, mode, lines, pixels, stride);
    }
}

}  // namespace vexlora::detail
