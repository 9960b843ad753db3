#pragma once
// Builds CD-i FORM IMAG files: IHDR, IPAR, PLTE, YUVS and IDAT; colour-table rows
// at the stride, RL7 runs, and DYUV rows chosen to follow given YUV values.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "support/ilbm_builder.hpp"

namespace fixture {

namespace cdi_model {
constexpr std::uint16_t rgb888 = 1;
constexpr std::uint16_t rgb555 = 2;
constexpr std::uint16_t dyuv = 3;
constexpr std::uint16_t clut8 = 4;
constexpr std::uint16_t clut7 = 5;
constexpr std::uint16_t clut4 = 6;
constexpr std::uint16_t clut3 = 7;
constexpr std::uint16_t rl7 = 8;
constexpr std::uint16_t rl3 = 9;
constexpr std::uint16_t palette_only = 10;
}  // namespace cdi_model

inline constexpr std::array<std::uint8_t, 16> dyuv_deltas = {0,   1,   4,   9,   16,  27,  44,  79,
                                                             128, 177, 212, 229, 240, 247, 252, 255};

inline std::uint16_t cdi_depth(std::uint16_t model) { return model == cdi_model::clut4 ? 4 : 8; }

// Bytes from one stored row to the next: whole bytes, then a multiple of 4.
inline std::size_t cdi_stride(std::size_t width, std::size_t depth) { return ((width * depth + 7) / 8 + 3) / 4 * 4; }

struct yuv {
    std::uint8_t y = 0;
    std::uint8_t u = 0;
    std::uint8_t v = 0;
};

struct cdi_picture {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t model = cdi_model::clut8;
    std::optional<std::uint16_t> depth;  // the model's own when absent
    std::uint8_t dyuv_kind = 0;          // 1: each row's start values in YUVS
    yuv start{};
    std::uint16_t plte_first = 0;
    std::vector<colour> palette;  // no PLTE when empty
    std::vector<yuv> row_starts;  // YUVS, when not empty
    std::optional<std::array<std::uint16_t, 2>> aspect;  // IPAR's x and y, when present
    bytes idat;
};

inline bytes cdi_ihdr(const cdi_picture& p) {
    const std::uint16_t depth = p.depth.value_or(cdi_depth(p.model));
    bytes out;
    append_be16(out, p.width);
    append_be16(out, static_cast<std::uint16_t>(cdi_stride(p.width, depth)));
    append_be16(out, p.height);
    append_be16(out, p.model);
    append_be16(out, depth);
    out.insert(out.end(), {p.dyuv_kind, p.start.y, p.start.u, p.start.v});
    return out;
}

inline bytes cdi_plte(std::uint16_t first, const std::vector<colour>& colours) {
    bytes out;
    append_be16(out, first);
    append_be16(out, static_cast<std::uint16_t>(colours.size()));
    for (const colour& c : colours) {
        out.insert(out.end(), {c.red, c.green, c.blue});
    }
    return out;
}

inline bytes cdi_file(const cdi_picture& p) {
    bytes chunks = chunk("IHDR", cdi_ihdr(p));
    if (p.aspect) {
        bytes ipar(22, 0);
        ipar[4] = static_cast<std::uint8_t>((*p.aspect)[0] >> 8);
        ipar[5] = static_cast<std::uint8_t>((*p.aspect)[0]);
        ipar[6] = static_cast<std::uint8_t>((*p.aspect)[1] >> 8);
        ipar[7] = static_cast<std::uint8_t>((*p.aspect)[1]);
        append(chunks, chunk("IPAR", ipar));
    }
    if (!p.palette.empty()) {
        append(chunks, chunk("PLTE", cdi_plte(p.plte_first, p.palette)));
    }
    if (!p.row_starts.empty()) {
        bytes yuvs;
        for (const yuv& s : p.row_starts) {
            yuvs.insert(yuvs.end(), {s.y, s.u, s.v});
        }
        append(chunks, chunk("YUVS", yuvs));
    }
    append(chunks, chunk("IDAT", p.idat));
    return form("IMAG", chunks);
}

// CLUT8 and CLUT7 rows a byte a register, CLUT4 two a byte with the first pixel
// in the high nibble; each row padded to the stride with `pad`.
inline bytes clut_rows(std::size_t width, std::size_t height, std::size_t depth, const std::vector<std::uint32_t>& values,
                       std::uint8_t pad = 0) {
    const std::size_t stride = cdi_stride(width, depth);
    bytes out;
    for (std::size_t y = 0; y < height; ++y) {
        bytes row(stride, pad);
        if (depth == 4) {
            std::fill(row.begin(), row.begin() + static_cast<std::ptrdiff_t>((width + 1) / 2), std::uint8_t{0});
        }
        for (std::size_t x = 0; x < width; ++x) {
            const auto v = static_cast<std::uint8_t>(values[y * width + x]);
            if (depth == 4) {
                row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | (x % 2 == 0 ? v << 4 : v & 0x0F));
            } else {
                row[x] = v;
            }
        }
        append(out, row);
    }
    return out;
}

// RL7 rows (registers below 128): a run of two or more as a register with bit 7
// set and its count, with the count 0 for a run to the row's end; a single pixel as itself.
inline bytes rl7_rows(std::size_t width, std::size_t height, const std::vector<std::uint32_t>& values) {
    bytes out;
    for (std::size_t y = 0; y < height; ++y) {
        std::size_t x = 0;
        while (x < width) {
            const std::uint32_t v = values[y * width + x];
            std::size_t run = 1;
            while (x + run < width && run < 255 && values[y * width + x + run] == v) {
                ++run;
            }
            if (run == 1) {
                out.push_back(static_cast<std::uint8_t>(v));
            } else {
                out.push_back(static_cast<std::uint8_t>(0x80 | v));
                out.push_back(static_cast<std::uint8_t>(x + run == width ? 0 : run));
            }
            x += run;
        }
    }
    return out;
}

// The delta nibble that takes `from` nearest to `to`, mod 256.
inline std::uint8_t nearest_delta(std::uint8_t from, std::uint8_t to) {
    std::uint8_t best = 0;
    int best_distance = 256;
    for (std::uint8_t n = 0; n < 16; ++n) {
        const int reached = (from + dyuv_deltas[n]) & 0xFF;
        const int distance = std::abs(reached - to);
        if (distance < best_distance) {
            best = n;
            best_distance = distance;
        }
    }
    return best;
}

// DYUV rows that follow `targets` (a YUV value a pixel) as closely as the deltas
// allow, from each row's start value; a pair takes the chroma of its first pixel.
inline bytes dyuv_rows(std::size_t width, std::size_t height, const std::vector<yuv>& targets,
                       const std::vector<yuv>& starts) {
    const std::size_t stride = cdi_stride(width, 8);
    bytes out;
    for (std::size_t y = 0; y < height; ++y) {
        bytes row(stride, 0);
        yuv now = starts[std::min(y, starts.size() - 1)];
        for (std::size_t x = 0; x < width; x += 2) {
            const yuv& first = targets[y * width + x];
            const yuv& second = targets[y * width + std::min(x + 1, width - 1)];
            const std::uint8_t du = nearest_delta(now.u, first.u);
            const std::uint8_t dv = nearest_delta(now.v, first.v);
            now.u = static_cast<std::uint8_t>(now.u + dyuv_deltas[du]);
            now.v = static_cast<std::uint8_t>(now.v + dyuv_deltas[dv]);
            const std::uint8_t dy0 = nearest_delta(now.y, first.y);
            now.y = static_cast<std::uint8_t>(now.y + dyuv_deltas[dy0]);
            const std::uint8_t dy1 = nearest_delta(now.y, second.y);
            now.y = static_cast<std::uint8_t>(now.y + dyuv_deltas[dy1]);
            row[x] = static_cast<std::uint8_t>(du << 4 | dy0);
            row[x + 1] = static_cast<std::uint8_t>(dv << 4 | dy1);
        }
        append(out, row);
    }
    return out;
}

}  // namespace fixture
