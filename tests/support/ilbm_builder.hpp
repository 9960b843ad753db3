#pragma once
// Builds ILBM files in memory for tests, benchmarks, fuzz seeds and the examples:
// FORM groups, chunks, BMHD/CMAP/CAMG, bit planes from pixel values, and a
// ByteRun1 encoder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace fixture {

using bytes = std::vector<std::uint8_t>;

inline void append(bytes& out, std::span<const std::uint8_t> more) { out.insert(out.end(), more.begin(), more.end()); }

inline void append_be32(bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

inline void append_be16(bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

inline bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

// Chunk header, data and the pad byte after odd-length data.
inline bytes chunk(const std::string& id, std::span<const std::uint8_t> data) {
    bytes out = text(id.substr(0, 4));
    append_be32(out, static_cast<std::uint32_t>(data.size()));
    append(out, data);
    if (data.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

// A FORM group of `type` around already-built chunks.
inline bytes form(const std::string& type, std::span<const std::uint8_t> chunks) {
    bytes out = text("FORM");
    append_be32(out, static_cast<std::uint32_t>(4 + chunks.size()));
    append(out, text(type));
    append(out, chunks);
    return out;
}

struct bmhd_fields {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t plane_count = 0;
    std::uint8_t masking = 0;
    std::uint8_t compression = 1;
    std::uint8_t x_aspect = 10;
    std::uint8_t y_aspect = 11;
};

inline bytes bmhd(const bmhd_fields& f) {
    bytes out;
    append_be16(out, f.width);
    append_be16(out, f.height);
    append_be16(out, 0);  // x origin
    append_be16(out, 0);  // y origin
    out.push_back(f.plane_count);
    out.push_back(f.masking);
    out.push_back(f.compression);
    out.push_back(0);       // pad
    append_be16(out, 0);    // transparent colour
    out.push_back(f.x_aspect);
    out.push_back(f.y_aspect);
    append_be16(out, f.width);
    append_be16(out, f.height);
    return out;
}

struct colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const colour&) const = default;
};

inline bytes cmap(const std::vector<colour>& colours) {
    bytes out;
    for (const colour& c : colours) {
        out.push_back(c.red);
        out.push_back(c.green);
        out.push_back(c.blue);
    }
    return out;
}

// CMYK: four bytes an entry, cyan, magenta, yellow and black.
struct cmyk_entry {
    std::uint8_t cyan = 0;
    std::uint8_t magenta = 0;
    std::uint8_t yellow = 0;
    std::uint8_t black = 0;
};

inline bytes cmyk(const std::vector<cmyk_entry>& entries) {
    bytes out;
    for (const cmyk_entry& e : entries) {
        out.insert(out.end(), {e.cyan, e.magenta, e.yellow, e.black});
    }
    return out;
}

inline bytes camg(std::uint32_t mode) {
    bytes out;
    append_be32(out, mode);
    return out;
}

inline std::size_t row_bytes(std::size_t width) {
    const std::size_t b = (width + 7) / 8;
    return b + b % 2;
}

// A standard ByteRun1 encoder: runs of 3 or more equal bytes become runs,
// everything else literals of at most 128 bytes.
inline bytes byterun1(std::span<const std::uint8_t> row) {
    bytes out;
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i]) {
            ++run;
        }
        if (run >= 3) {
            out.push_back(static_cast<std::uint8_t>(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        std::size_t literal = 0;
        while (i + literal < row.size() && literal < 128) {
            const std::size_t at = i + literal;
            if (at + 2 < row.size() && row[at] == row[at + 1] && row[at] == row[at + 2]) {
                break;
            }
            ++literal;
        }
        out.push_back(static_cast<std::uint8_t>(literal - 1));
        append(out, row.subspan(i, literal));
        i += literal;
    }
    return out;
}

// One buffer per plane, row_bytes x height each: bit j of values[y * width + x]
// goes to plane j.
inline std::vector<bytes> planes_from_values(std::size_t width, std::size_t height, std::size_t plane_count,
                                             const std::vector<std::uint32_t>& values) {
    const std::size_t rb = row_bytes(width);
    std::vector<bytes> planes(plane_count, bytes(rb * height, 0));
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t v = values[y * width + x];
            for (std::size_t j = 0; j < plane_count && j < 32; ++j) {
                if ((v >> j) & 1U) {
                    planes[j][y * rb + x / 8] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
                }
            }
        }
    }
    return planes;
}

// Interleaved BODY: for each row, every plane's row, then the mask row if given.
inline bytes body(const std::vector<bytes>& planes, std::size_t width, std::size_t height, bool compressed = true,
                  const bytes* mask = nullptr) {
    const std::size_t rb = row_bytes(width);
    bytes out;
    auto put_row = [&](const bytes& plane, std::size_t y) {
        const std::span<const std::uint8_t> row(plane.data() + y * rb, rb);
        if (compressed) {
            append(out, byterun1(row));
        } else {
            append(out, row);
        }
    };
    for (std::size_t y = 0; y < height; ++y) {
        for (const bytes& plane : planes) {
            put_row(plane, y);
        }
        if (mask != nullptr) {
            put_row(*mask, y);
        }
    }
    return out;
}

// ByteRun1 over every plane row of the body as one stream, as some writers packed
// it: runs and literals go on across the ends of rows and planes.
inline bytes stream_body(const std::vector<bytes>& planes, std::size_t width, std::size_t height) {
    const std::size_t rb = row_bytes(width);
    bytes rows;
    for (std::size_t y = 0; y < height; ++y) {
        for (const bytes& plane : planes) {
            append(rows, std::span<const std::uint8_t>(plane.data() + y * rb, rb));
        }
    }
    return byterun1(rows);
}

struct picture {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t plane_count = 0;
    std::vector<std::uint32_t> values;   // per pixel: palette index, or 0xBBGGRR for 24 planes
    std::vector<colour> palette;         // no CMAP chunk when empty
    bool compressed = true;
    bool with_mask = false;
    std::uint32_t camg_mode = 0;         // no CAMG chunk when 0
    std::uint8_t x_aspect = 10;          // the pixel's width to its height, as BMHD gives it
    std::uint8_t y_aspect = 11;
};

// A whole ILBM file: FORM, BMHD, CMAP, CAMG, BODY.
inline bytes ilbm_file(const picture& p) {
    bytes chunks;
    append(chunks, chunk("BMHD", bmhd({p.width, p.height, p.plane_count, static_cast<std::uint8_t>(p.with_mask ? 1 : 0),
                                       static_cast<std::uint8_t>(p.compressed ? 1 : 0), p.x_aspect, p.y_aspect})));
    if (!p.palette.empty()) {
        append(chunks, chunk("CMAP", cmap(p.palette)));
    }
    if (p.camg_mode != 0) {
        append(chunks, chunk("CAMG", camg(p.camg_mode)));
    }
    const std::vector<bytes> planes = planes_from_values(p.width, p.height, p.plane_count, p.values);
    bytes mask;
    if (p.with_mask) {
        std::vector<std::uint32_t> opaque(p.values.size(), 1);
        mask = planes_from_values(p.width, p.height, 1, opaque)[0];
    }
    append(chunks, chunk("BODY", body(planes, p.width, p.height, p.compressed, p.with_mask ? &mask : nullptr)));
    return form("ILBM", chunks);
}

inline void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

}  // namespace fixture
