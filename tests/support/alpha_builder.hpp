/*
 * Builds small pictures in memory and, beside each, the alpha a decoder should get from it, worked
 * out from the same formulas that fill the file. Indexed pictures come from one generator and are
 * then wrapped with a mask plane or with colour 0 as the transparent one; the deep ones take their
 * alpha from a formula on the pixel's position. alpha_cases pairs each file with its alpha and is
 * the list a test walks through. All pictures share one size, and file and expectation use the
 * same patterns, so a change to a formula reaches both sides.
 */
#pragma once
// Pictures with alpha, of every kind that has some: a mask plane (ILBM, ACBM),
// a transparent colour (ILBM, ACBM, PBM), the fourth channel of 32 and 64
// planes, and DEEP's alpha elements. Each comes with the alpha it must decode to.
#include <cstdint>
#include <string>
#include <vector>

#include "support/kinds_builder.hpp"

namespace fixture {

struct alpha_case {
    std::string name;
    bytes file;
    std::vector<std::uint8_t> alpha;  // width x height, 0 to 255
};

// A plane's row of 19 pixels takes two 16-bit words, which leaves 13 pad bits after the last
// pixel.
inline constexpr std::uint16_t alpha_width = 19;  // not a whole word: the pad bits must not count
inline constexpr std::uint16_t alpha_height = 5;

// Channels wrap to a byte. The red factor 13 is odd, so up to 256 entries all differ in red.
inline std::vector<colour> alpha_palette(std::size_t count) {
    std::vector<colour> colours;
    for (std::size_t i = 0; i < count; ++i) {
        colours.push_back({static_cast<std::uint8_t>(i * 13 + 5), static_cast<std::uint8_t>(200 - i * 7),
                           static_cast<std::uint8_t>(i * 29 + 1)});
    }
    return colours;
}

inline picture alpha_indexed(std::uint8_t planes, bool compressed = true) {
    picture p;
    p.width = alpha_width;
    p.height = alpha_height;
    p.plane_count = planes;
    p.compressed = compressed;
    p.palette = alpha_palette(std::size_t{1} << planes);
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            // Index 0 has to occur for the transparent cases: with 4 planes it appears at 0,0 and
            // at 5,1, where 15 + 1 wraps to 0. With 8 planes the highest value is 58, so only the
            // first pixel is 0.
            p.values.push_back((x * 3 + y) % (1U << planes));
        }
    }
    return p;
}

// Set where the pixel is seen: a pattern no plane of the colours repeats.
inline bool mask_bit(std::size_t x, std::size_t y) { return (x + 2 * y) % 3 != 0; }

// The mask as a one-plane picture, row by row. The rows begin 0 1 1, then 1 0 1, then 1 1 0, so a
// mask shifted by a row or a pixel does not match.
inline std::vector<std::uint32_t> mask_values() {
    std::vector<std::uint32_t> values;
    for (std::size_t y = 0; y < alpha_height; ++y) {
        for (std::size_t x = 0; x < alpha_width; ++x) {
            values.push_back(mask_bit(x, y) ? 1 : 0);
        }
    }
    return values;
}

inline std::vector<std::uint8_t> mask_alpha() {
    std::vector<std::uint8_t> alpha;
    for (const std::uint32_t bit : mask_values()) {
        alpha.push_back(bit != 0 ? 255 : 0);
    }
    return alpha;
}

// The BMHD's transparent colour is 0.
inline std::vector<std::uint8_t> index_zero_alpha(const picture& p) {
    std::vector<std::uint8_t> alpha;
    for (const std::uint32_t value : p.values) {
        // Compares the whole value, which matters for HAM: 16 has zeros in its low four bits but
        // is a modify code, so its pixel stays opaque.
        alpha.push_back(value == 0 ? 0 : 255);
    }
    return alpha;
}

inline bytes masked_ilbm(const picture& p) {
    // The 1 is the BMHD's masking value for a mask plane. The last argument is the compression and
    // must agree with the one given to body below.
    bytes chunks = property_chunks(p, 1, p.compressed ? 1 : 0);
    // Built like a colour plane, so the mask's rows have the same padding to whole words.
    const bytes mask = planes_from_values(p.width, p.height, 1, mask_values())[0];
    append(chunks, chunk("BODY", body(planes_from_values(p.width, p.height, p.plane_count, p.values), p.width,
                                      p.height, p.compressed, &mask)));
    return form("ILBM", chunks);
}

inline bytes transparent_ilbm(const picture& p) {
    // Masking 2 means a transparent colour, so the body gets no extra plane.
    bytes chunks = property_chunks(p, 2, p.compressed ? 1 : 0);
    append(chunks, chunk("BODY", body(planes_from_values(p.width, p.height, p.plane_count, p.values), p.width,
                                      p.height, p.compressed)));
    return form("ILBM", chunks);
}

inline bytes masked_acbm(const picture& p) {
    // ABIT holds plain planes, so the compression is 0 whatever p.compressed says.
    bytes chunks = property_chunks(p, 1, 0);
    bytes planes;
    for (const bytes& plane : planes_from_values(p.width, p.height, p.plane_count, p.values)) {
        append(planes, plane);
    }
    // ACBM stores each plane whole, one after another, so the mask follows the last colour plane
    // instead of being woven into the rows.
    append(planes, planes_from_values(p.width, p.height, 1, mask_values())[0]);
    append(chunks, chunk("ABIT", planes));
    return form("ACBM", chunks);
}

inline bytes transparent_pbm(const picture& p) {
    // Masking 2 and compression 1, whatever p.compressed says.
    bytes chunks = property_chunks(p, 2, 1);
    append(chunks, chunk("BODY", pbm_body(p)));
    return form("PBM ", chunks);
}

// Wraps to a byte: at x = 10, y = 2 the sum is 575, stored as 63. Neighbours differ by 37, so an
// alpha taken from the wrong pixel shows.
inline std::uint8_t alpha_at(std::size_t x, std::size_t y) { return static_cast<std::uint8_t>(x * 37 + y * 101 + 3); }

// 32 planes: 0xAABBGGRR a pixel, alpha in planes 24-31.
inline bytes rgba_ilbm() {
    picture p;
    p.width = alpha_width;
    p.height = alpha_height;
    p.plane_count = 32;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            // The colours reach at most 162, 160 and 22, so none spills into the channel above.
            // Alpha is widened to 32 unsigned bits before the shift, since a shift by 24 could
            // reach the sign bit of an int.
            p.values.push_back(std::uint32_t{alpha_at(x, y)} << 24 | (x * 9) << 16 | (y * 40) << 8 | (x + y));
        }
    }
    // Masking 0: no mask plane and no transparent colour, so the alpha can come from the planes
    // alone.
    bytes chunks = property_chunks(p, 0, 1);
    append(chunks, chunk("BODY", body(planes_from_values(p.width, p.height, 32, p.values), p.width, p.height)));
    return form("ILBM", chunks);
}

// 64 planes: four 16-bit channels; alpha is the fourth's high byte, its low byte a decoy.
inline bytes wide_rgba_ilbm() {
    std::vector<std::uint16_t> samples;
    for (std::size_t y = 0; y < alpha_height; ++y) {
        for (std::size_t x = 0; x < alpha_width; ++x) {
            // At the largest x and y the colours are 54017, 36250 and 44000, so none wraps in 16
            // bits.
            samples.push_back(static_cast<std::uint16_t>(x * 3000 + 17));
            samples.push_back(static_cast<std::uint16_t>(y * 9000 + 250));
            samples.push_back(static_cast<std::uint16_t>((x + y) * 2000));
            // The low byte is the complement of the high one: alpha 63 is stored as 0x3FC0, and a
            // reader of the wrong byte would get 192.
            samples.push_back(static_cast<std::uint16_t>(alpha_at(x, y) << 8 | (255 - alpha_at(x, y))));
        }
    }
    // Only carries the size and plane count for the header; the pixels are in `samples`, and
    // `values` stays empty.
    picture p;
    p.width = alpha_width;
    p.height = alpha_height;
    p.plane_count = 64;
    bytes chunks = property_chunks(p, 0, 1);
    append(chunks, chunk("BODY", body(wide_channel_planes(p.width, p.height, 4, samples), p.width, p.height)));
    return form("ILBM", chunks);
}

// DEEP with an alpha element of `type` (4, or 17 first), `bits` wide, in `compression`.
inline alpha_case deep_alpha(std::uint16_t type, std::uint16_t bits, std::uint16_t compression) {
    deep_picture p;
    p.width = alpha_width;
    p.height = alpha_height;
    p.compression = compression;
    // Type 17 leads the pixel and other types end it. The samples pushed below must follow the
    // same order as the elements.
    const bool alpha_first = type == 17;
    if (alpha_first) {
        p.elements.push_back({type, bits});
    }
    p.elements.push_back({1, bits});
    p.elements.push_back({2, bits});
    p.elements.push_back({3, bits});
    if (!alpha_first) {
        p.elements.push_back({type, bits});
    }
    for (std::size_t y = 0; y < p.height; ++y) {
        for (std::size_t x = 0; x < p.width; ++x) {
            // Runs of equal pixels, so pixel runs have repeats to code.
            const auto a = static_cast<std::uint16_t>(alpha_at(x / 4, y));
            // At 16 bits the value goes into the high byte over a fixed low byte, so 63 becomes
            // 0x3F5A and rounding or reading the low byte can be told from taking the high one.
            const auto wide = [bits](std::uint16_t v) { return bits == 16 ? static_cast<std::uint16_t>(v << 8 | 0x5A) : v; };
            const std::uint16_t colour[3] = {wide(static_cast<std::uint16_t>(x / 4 * 20)), wide(static_cast<std::uint16_t>(y * 30)),
                                             wide(static_cast<std::uint16_t>(200 - x / 4))};
            if (alpha_first) {
                p.samples.push_back(wide(a));
            }
            p.samples.insert(p.samples.end(), colour, colour + 3);
            if (!alpha_first) {
                p.samples.push_back(wide(a));
            }
        }
    }
    bytes file = deep_file(p);
    // TVDC may have moved the samples to values its steps reach: alpha is read back from them.
    const std::size_t at = alpha_first ? 0 : 3;
    std::vector<std::uint8_t> alpha;
    // Four samples a pixel, with alpha at offset 0 or 3: for pixel 2 that is sample 8 or 11. At 16
    // bits the high byte is the expected alpha.
    for (std::size_t i = 0; i < std::size_t{p.width} * p.height; ++i) {
        const std::uint16_t v = p.samples[i * 4 + at];
        alpha.push_back(static_cast<std::uint8_t>(bits == 16 ? v >> 8 : v));
    }
    return {"deep_type_" + std::to_string(type) + "_" + std::to_string(bits) + "_bits_compression_" +
                std::to_string(compression),
            file, alpha};
}

// Walks the pixels in the same order as the 32- and 64-plane builders, which put alpha_at into
// their files.
inline std::vector<std::uint8_t> channel_alpha() {
    std::vector<std::uint8_t> alpha;
    for (std::size_t y = 0; y < alpha_height; ++y) {
        for (std::size_t x = 0; x < alpha_width; ++x) {
            alpha.push_back(alpha_at(x, y));
        }
    }
    return alpha;
}

inline std::vector<alpha_case> alpha_cases() {
    const picture four = alpha_indexed(4);
    const picture raw_five = alpha_indexed(5, false);
    picture ham = alpha_indexed(6);
    // The same index pattern read as hold-and-modify, where the alpha still depends on the stored
    // value and not on the resulting colour.
    ham.camg_mode = 0x800;
    const picture chunky = alpha_indexed(8);
    return {
        {"ilbm_mask_plane", masked_ilbm(four), mask_alpha()},
        {"ilbm_mask_plane_uncompressed", masked_ilbm(raw_five), mask_alpha()},
        {"ilbm_transparent_colour", transparent_ilbm(four), index_zero_alpha(four)},
        {"ilbm_transparent_colour_ham", transparent_ilbm(ham), index_zero_alpha(ham)},
        {"ilbm_32_planes", rgba_ilbm(), channel_alpha()},
        {"ilbm_64_planes", wide_rgba_ilbm(), channel_alpha()},
        {"acbm_mask_plane", masked_acbm(four), mask_alpha()},
        {"pbm_transparent_colour", transparent_pbm(chunky), index_zero_alpha(chunky)},
        deep_alpha(4, 8, 0),
        deep_alpha(4, 8, 1),
        deep_alpha(4, 8, 5),
        deep_alpha(4, 16, 1),
        deep_alpha(17, 8, 0),
        deep_alpha(17, 8, 5),
    };
}

}  // namespace fixture
