#pragma once
// Builds Maya IFF files (FOR4 CIMG) in memory: TBHD, RGBA tiles stored or in Maya's
// byte runs, 8- or 16-bit, RGB or RGBA, ZBUF tiles beside them, and the 4-byte
// aligned groups FOR4, CAT4, LIS4 and PRO4 around them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/ilbm_builder.hpp"

namespace fixture {

// A chunk of Maya's groups: header, data, then 0-3 pad bytes to a multiple of 4.
inline bytes maya_chunk(const std::string& id, std::span<const std::uint8_t> data) {
    bytes out = text(id.substr(0, 4));
    append_be32(out, static_cast<std::uint32_t>(data.size()));
    append(out, data);
    out.resize(out.size() + (4 - data.size() % 4) % 4, 0);
    return out;
}

// FOR4, CAT4, LIS4 or PRO4 of `type` around chunks already padded.
inline bytes maya_group(const std::string& id, const std::string& type, std::span<const std::uint8_t> contents) {
    bytes out = text(id);
    append_be32(out, static_cast<std::uint32_t>(4 + contents.size()));
    append(out, text(type));
    append(out, contents);
    return out;
}

// Maya's byte runs: h & 0x80 repeats the next byte (h & 0x7F) + 1 times, else (h + 1) bytes follow.
inline bytes maya_runs(std::span<const std::uint8_t> data) {
    bytes out;
    std::size_t i = 0;
    while (i < data.size()) {
        std::size_t same = 1;
        while (i + same < data.size() && same < 128 && data[i + same] == data[i]) {
            ++same;
        }
        if (same >= 3) {
            out.push_back(static_cast<std::uint8_t>(0x80 | (same - 1)));
            out.push_back(data[i]);
            i += same;
            continue;
        }
        // A literal up to the next run of three.
        std::size_t end = i;
        while (end < data.size() && end - i < 128 &&
               !(end + 2 < data.size() && data[end] == data[end + 1] && data[end] == data[end + 2])) {
            ++end;
        }
        out.push_back(static_cast<std::uint8_t>(end - i - 1));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    return out;
}

struct maya_picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool alpha = false;
    bool wide = false;  // 16-bit samples
    // Per pixel, rows from the top: red, green, blue and, with alpha, alpha; 16-bit values
    // when wide, else 0-255.
    std::vector<std::uint16_t> samples;
    std::uint16_t tile_width = 64;
    std::uint16_t tile_height = 64;
    bool packed = true;                  // tiles in byte runs where that saves space
    std::uint32_t compression = 1;       // what TBHD says
    std::uint16_t x_aspect = 1;
    std::uint16_t y_aspect = 1;
    bool zbuf = false;                   // ZBUF tiles after the RGBA tiles

    std::size_t channels() const { return alpha ? 4 : 3; }
};

// The pixel's samples at the picture's column x and row y from the top.
inline std::uint16_t maya_sample(const maya_picture& p, std::size_t x, std::size_t y, std::size_t channel) {
    return p.samples[(y * p.width + x) * p.channels() + channel];
}

inline bytes tbhd(const maya_picture& p, std::uint32_t tile_count) {
    bytes out;
    append_be32(out, p.width);
    append_be32(out, p.height);
    append_be16(out, p.x_aspect);
    append_be16(out, p.y_aspect);
    append_be32(out, (p.alpha ? 3U : 1U) | (p.zbuf ? 4U : 0U));
    append_be16(out, p.wide ? 1 : 0);
    append_be16(out, static_cast<std::uint16_t>(tile_count));
    append_be32(out, p.compression);
    return out;
}

// An RGBA tile's chunk data for the inclusive corners; rows from the bottom of the picture.
inline bytes maya_tile(const maya_picture& p, std::uint16_t x0, std::uint16_t y0, std::uint16_t x1, std::uint16_t y1) {
    const std::size_t c = p.channels();
    // The file's channel order: A B G R, or B G R.
    const std::vector<std::size_t> order = p.alpha ? std::vector<std::size_t>{3, 2, 1, 0} : std::vector<std::size_t>{2, 1, 0};
    const std::size_t b = p.wide ? 2 : 1;
    std::vector<bytes> streams(c * b);
    bytes stored;
    for (std::size_t ty = y0; ty <= y1; ++ty) {
        for (std::size_t x = x0; x <= x1; ++x) {
            for (std::size_t k = 0; k < c; ++k) {
                const std::uint16_t v = maya_sample(p, x, p.height - 1 - ty, order[k]);
                if (p.wide) {
                    stored.insert(stored.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
                    streams[k].push_back(static_cast<std::uint8_t>(v >> 8));
                    streams[c + k].push_back(static_cast<std::uint8_t>(v));
                } else {
                    stored.push_back(static_cast<std::uint8_t>(v));
                    streams[k].push_back(static_cast<std::uint8_t>(v));
                }
            }
        }
    }
    bytes packed;
    for (const bytes& stream : streams) {
        append(packed, maya_runs(stream));
    }
    bytes out;
    for (const std::uint16_t corner : {x0, y0, x1, y1}) {
        append_be16(out, corner);
    }
    append(out, p.packed && packed.size() < stored.size() ? packed : stored);
    return out;
}

// The RGBA chunks of the whole picture in tiles from the bottom left, then its ZBUF chunks.
inline bytes maya_tiles(const maya_picture& p, std::uint32_t* count = nullptr) {
    bytes rgba;
    bytes zbuf;
    std::uint32_t tiles = 0;
    for (std::uint32_t y = 0; y < p.height; y += p.tile_height) {
        for (std::uint32_t x = 0; x < p.width; x += p.tile_width) {
            const auto x1 = static_cast<std::uint16_t>(std::min(x + p.tile_width, p.width) - 1);
            const auto y1 = static_cast<std::uint16_t>(std::min(y + p.tile_height, p.height) - 1);
            append(rgba, maya_chunk("RGBA", maya_tile(p, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), x1, y1)));
            if (p.zbuf) {
                bytes depth;
                for (const std::uint16_t corner : {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), x1, y1}) {
                    append_be16(depth, corner);
                }
                depth.resize(depth.size() + 4 * std::size_t{x1 - x + 1U} * (y1 - y + 1U), 0x3F);
                append(zbuf, maya_chunk("ZBUF", depth));
            }
            ++tiles;
        }
    }
    if (count != nullptr) {
        *count = tiles;
    }
    append(rgba, zbuf);
    return rgba;
}

// FOR4 CIMG { TBHD, AUTH, FOR4 TBMP { tiles } }.
inline bytes maya_file(const maya_picture& p) {
    std::uint32_t count = 0;
    const bytes tiles = maya_tiles(p, &count);
    bytes contents = maya_chunk("TBHD", tbhd(p, count));
    append(contents, maya_chunk("AUTH", text("vexlora tests")));
    append(contents, maya_group("FOR4", "TBMP", tiles));
    return maya_group("FOR4", "CIMG", contents);
}

// A picture whose every channel changes across it, with flat bands for the runs.
inline maya_picture maya_gradient(std::uint32_t width, std::uint32_t height, bool alpha, bool wide) {
    maya_picture p;
    p.width = width;
    p.height = height;
    p.alpha = alpha;
    p.wide = wide;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool band = y % 8 < 3;
            const std::uint32_t red = band ? 200 : (x * 7 + y) % 256;
            const std::uint32_t green = band ? 40 : (x * 3 + y * 5) % 256;
            const std::uint32_t blue = (x / 4 * 16 + y * 2) % 256;
            const std::uint32_t opacity = band ? 255 : (x * 11 + y * 13) % 256;
            const std::vector<std::uint32_t> values = alpha ? std::vector<std::uint32_t>{red, green, blue, opacity}
                                                            : std::vector<std::uint32_t>{red, green, blue};
            for (const std::uint32_t v : values) {
                // The low byte differs from the high one, so taking the wrong byte shows.
                p.samples.push_back(static_cast<std::uint16_t>(wide ? (v << 8 | ((v * 37 + 11) & 0xFF)) : v));
            }
        }
    }
    return p;
}

// The RGB bytes a decoder gives: the high byte of each sample; with `alpha`, the alpha bytes instead.
inline bytes maya_expected(const maya_picture& p, bool alpha = false) {
    bytes out;
    for (std::size_t y = 0; y < p.height; ++y) {
        for (std::size_t x = 0; x < p.width; ++x) {
            for (std::size_t k = alpha ? 3 : 0; k < (alpha ? 4U : 3U); ++k) {
                const std::uint16_t v = maya_sample(p, x, y, k);
                out.push_back(static_cast<std::uint8_t>(p.wide ? v >> 8 : v));
            }
        }
    }
    return out;
}

}  // namespace fixture
