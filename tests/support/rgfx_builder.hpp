#pragma once
// Builds FORM RGFX files as SView5 writes them: RGHD, RSCM, RCOL, RFLG, RDIP, then
// RBOD, plain or as a zlib stream, with the FORM's length short of RFLG and RDIP.
#include <zlib.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "support/kinds_builder.hpp"

namespace fixture {

namespace rgfx_type {
constexpr std::uint32_t planar = 0x000;
constexpr std::uint32_t chunky = 0x001;
constexpr std::uint32_t rgb24 = 0x002;
constexpr std::uint32_t argb32 = 0x004;
constexpr std::uint32_t rgb15 = 0x010;
constexpr std::uint32_t argb16 = 0x020;
constexpr std::uint32_t rgb48 = 0x040;
constexpr std::uint32_t argb64 = 0x080;
constexpr std::uint32_t rgb96 = 0x100;
constexpr std::uint32_t argb128 = 0x200;
constexpr std::uint32_t alpha_valid = 1U << 30;
constexpr std::uint32_t alpha_inverted = 1U << 31;
}  // namespace rgfx_type

struct rgfx_picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitmap_type = rgfx_type::rgb24;  // the type and its alpha bits
    std::uint32_t compression = 0;                 // 0 none, 1 XPK, 2 zlib
    bytes pixels;                                  // as stored: rows top-down, no padding
    std::vector<colour> palette;                   // RCOL's entries; no RCOL when empty
    std::uint32_t x_aspect = 1;
    std::uint32_t y_aspect = 1;
    bool form_size_as_sview5 = true;           // the FORM's length leaves RFLG and RDIP out
    std::optional<std::uint32_t> zlib_length;  // the length before the stream; the pixels' by default
    int zlib_level = 9;                        // 0 stores the pixels as they are: cuts fall where planned
    std::optional<bytes> body;                 // RBOD's data as given, in place of the built one
};

inline void append_be_float(bytes& out, float value) { append_be32(out, std::bit_cast<std::uint32_t>(value)); }

inline bytes zlib_stream(std::span<const std::uint8_t> data, int level = 9) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    bytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) {
        throw std::runtime_error("zlib could not compress a fixture");
    }
    out.resize(size);
    return out;
}

inline std::uint32_t rgfx_pixel_bytes(std::uint32_t bitmap_type) {
    switch (bitmap_type & (rgfx_type::alpha_valid - 1)) {
        case rgfx_type::chunky: return 1;
        case rgfx_type::rgb15:
        case rgfx_type::argb16: return 2;
        case rgfx_type::rgb24: return 3;
        case rgfx_type::argb32: return 4;
        case rgfx_type::rgb48: return 6;
        case rgfx_type::argb64: return 8;
        case rgfx_type::rgb96: return 12;
        case rgfx_type::argb128: return 16;
        default: return 1;
    }
}

inline bytes rghd(const rgfx_picture& p) {
    const std::uint32_t bytes_per_pixel = rgfx_pixel_bytes(p.bitmap_type);
    bytes out;
    for (const std::uint32_t field : {0U, 0U, p.width, p.height, p.width, p.height, 8 * bytes_per_pixel,
                                      8 * bytes_per_pixel, p.width * bytes_per_pixel, p.compression, p.x_aspect,
                                      p.y_aspect, p.bitmap_type}) {
        append_be32(out, field);
    }
    return out;
}

inline bytes rcol(const std::vector<colour>& colours) {
    bytes out;
    append_be32(out, 0);  // no transparent colour
    append_be32(out, 0);
    for (std::size_t i = 0; i < 256; ++i) {
        const colour c = i < colours.size() ? colours[i] : colour{};
        out.insert(out.end(), {c.red, c.green, c.blue});
    }
    return out;
}

inline bytes rbod(const rgfx_picture& p) {
    if (p.body) {
        return *p.body;
    }
    if (p.compression != 2) {
        return p.pixels;
    }
    bytes out;
    append_be32(out, p.zlib_length.value_or(static_cast<std::uint32_t>(p.pixels.size())));
    append(out, zlib_stream(p.pixels, p.zlib_level));
    return out;
}

inline bytes rgfx_file(const rgfx_picture& p) {
    bytes chunks = chunk("RGHD", rghd(p));
    append(chunks, chunk("RSCM", bytes(12, 0xFF)));
    if (!p.palette.empty()) {
        append(chunks, chunk("RCOL", rcol(p.palette)));
    }
    const bytes left_out = joined({chunk("RFLG", bytes(4, 0)), chunk("RDIP", bytes(8, 0))});
    append(chunks, left_out);
    append(chunks, chunk("RBOD", rbod(p)));
    bytes file = form("RGFX", chunks);
    if (p.form_size_as_sview5) {
        const std::uint32_t size = static_cast<std::uint32_t>(file.size() - 8 - left_out.size());
        file[4] = static_cast<std::uint8_t>(size >> 24);
        file[5] = static_cast<std::uint8_t>(size >> 16);
        file[6] = static_cast<std::uint8_t>(size >> 8);
        file[7] = static_cast<std::uint8_t>(size);
    }
    return file;
}

}  // namespace fixture
