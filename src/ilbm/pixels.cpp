#include "ilbm/pixels.hpp"

#include <algorithm>
#include <array>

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

// Bit j of byte k of the result is plane (first + j)'s bit for pixel k of this column byte.
std::uint64_t gather(const std::uint8_t* const* rows, std::size_t first, std::size_t count, std::size_t column) {
    std::uint64_t bits = 0;
    for (std::size_t j = 0; j < count; ++j) {
        bits |= spread[rows[first + j][column]] << j;
    }
    return bits;
}

std::uint8_t byte_of(std::uint64_t bits, std::size_t pixel) {
    return static_cast<std::uint8_t>(bits >> (8 * pixel));
}

struct ham_layout {
    unsigned control_shift;  // the two control bits sit above the data bits
    std::uint8_t data_mask;
};

// Both scalings reach 255 at the largest data value.
std::uint8_t scale_ham_data(display_mode mode, std::uint8_t data) {
    if (mode == display_mode::ham6) {
        return static_cast<std::uint8_t>(data * 17);
    }
    return static_cast<std::uint8_t>((data << 2) | (data >> 4));
}

void apply_ham(display_mode mode, const colour_lookup& lookup, std::uint8_t value, rgb_entry& held) {
    const ham_layout layout = mode == display_mode::ham6 ? ham_layout{4, 0x0F} : ham_layout{6, 0x3F};
    const auto data = static_cast<std::uint8_t>(value & layout.data_mask);
    switch (value >> layout.control_shift) {
        case 0: held = lookup[data]; break;
        case 1: held.blue = scale_ham_data(mode, data); break;
        case 2: held.red = scale_ham_data(mode, data); break;
        default: held.green = scale_ham_data(mode, data); break;
    }
}

}  // namespace

void halve_upper_entries(std::span<rgb_entry> colours) {
    for (std::size_t i = 32; i < colours.size() && i < 64; ++i) {
        const rgb_entry& full = colours[i - 32];
        colours[i] = rgb_entry{static_cast<std::uint8_t>(full.red >> 1), static_cast<std::uint8_t>(full.green >> 1),
                               static_cast<std::uint8_t>(full.blue >> 1)};
    }
}

colour_lookup make_lookup(const palette& colours) {
    colour_lookup lookup{};
    std::copy_n(colours.begin(), std::min(colours.size(), lookup.size()), lookup.begin());
    return lookup;
}

void values_to_rgb(std::span<const std::uint8_t> values, const colour_lookup& lookup, display_mode mode,
                   std::uint8_t* out) {
    if (mode == display_mode::ham6 || mode == display_mode::ham8) {
        // A value has as many bits as the picture has planes: HAM6's are 6.
        const std::uint8_t value_mask = mode == display_mode::ham6 ? 0x3F : 0xFF;
        rgb_entry held = lookup[0];
        for (const std::uint8_t value : values) {
            apply_ham(mode, lookup, static_cast<std::uint8_t>(value & value_mask), held);
            *out++ = held.red;
            *out++ = held.green;
            *out++ = held.blue;
        }
        return;
    }
    for (const std::uint8_t value : values) {
        const rgb_entry& colour = lookup[value];
        *out++ = colour.red;
        *out++ = colour.green;
        *out++ = colour.blue;
    }
}

rgb_pixels planes_to_rgb(const plane_buffers& planes, const bitmap_header& header, const palette& colours,
                         display_mode mode, line_palettes* lines) {
    const std::size_t width = header.width;
    rgb_pixels pixels(width * header.height * 3);
    colour_lookup lookup = make_lookup(colours);

    std::array<const std::uint8_t*, 24> rows{};
    const std::size_t used_planes = std::min(planes.size(), rows.size());
    const bool true_colour = is_true_colour(header) && used_planes == 24;
    const bool ham = mode == display_mode::ham6 || mode == display_mode::ham8;
    const std::size_t index_planes = std::min<std::size_t>(used_planes, 8);
    for (std::size_t y = 0; y < header.height; ++y) {
        for (std::size_t j = 0; j < used_planes; ++j) {
            rows[j] = planes[j].data() + y * header.row_bytes;
        }
        if (lines != nullptr && apply_line_palette(*lines, y, lookup) && mode == display_mode::half_bright) {
            halve_upper_entries(lookup);
        }
        std::uint8_t* out = pixels.data() + y * width * 3;
        rgb_entry held = lookup[0];  // every row starts from the border colour
        for (std::size_t x = 0; x < width; x += 8) {
            const std::size_t column = x / 8;
            const std::size_t count = std::min<std::size_t>(8, width - x);
            if (true_colour) {
                const std::uint64_t red = gather(rows.data(), 0, 8, column);
                const std::uint64_t green = gather(rows.data(), 8, 8, column);
                const std::uint64_t blue = gather(rows.data(), 16, 8, column);
                for (std::size_t k = 0; k < count; ++k) {
                    *out++ = byte_of(red, k);
                    *out++ = byte_of(green, k);
                    *out++ = byte_of(blue, k);
                }
            } else if (ham) {
                const std::uint64_t values = gather(rows.data(), 0, index_planes, column);
                for (std::size_t k = 0; k < count; ++k) {
                    apply_ham(mode, lookup, byte_of(values, k), held);
                    *out++ = held.red;
                    *out++ = held.green;
                    *out++ = held.blue;
                }
            } else {
                const std::uint64_t indices = gather(rows.data(), 0, index_planes, column);
                for (std::size_t k = 0; k < count; ++k) {
                    const rgb_entry& colour = lookup[byte_of(indices, k)];
                    *out++ = colour.red;
                    *out++ = colour.green;
                    *out++ = colour.blue;
                }
            }
        }
    }
    return pixels;
}
