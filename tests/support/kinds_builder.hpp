#pragma once
// The fixture builder's other picture kinds: chunky PBM, ACBM, Atari ST VDAT
// bodies, RGBN/RGB8 runs, DEEP/TVPP, ILBM of 32, 48 and 64 planes, and the
// groups pictures hide in: ANIM, LIST with PROP, CAT.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/ilbm_builder.hpp"

namespace fixture {

// A group of `id` ("LIST", "CAT ", "PROP", "FORM") of `type` around built chunks or groups.
inline bytes group(const std::string& id, const std::string& type, std::span<const std::uint8_t> contents) {
    bytes out = text(id);
    append_be32(out, static_cast<std::uint32_t>(4 + contents.size()));
    append(out, text(type));
    append(out, contents);
    if (contents.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

inline bytes joined(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes& part : parts) {
        append(out, part);
    }
    return out;
}

// The chunks of an ILBM picture without its FORM, to put together by hand or move into a PROP.
inline bytes ilbm_chunks(const picture& p) {
    const bytes file = ilbm_file(p);
    return bytes(file.begin() + 12, file.end());
}

// FORM ANIM: the picture as frame 0, then frames of deltas only.
inline bytes anim_file(const picture& first, std::size_t delta_frames = 2) {
    bytes frames = form("ILBM", joined({chunk("ANHD", bytes(40, 0)), ilbm_chunks(first)}));
    for (std::size_t i = 0; i < delta_frames; ++i) {
        bytes anhd(40, 0);
        anhd[0] = 5;  // operation: byte vertical delta
        append(frames, form("ILBM", joined({chunk("ANHD", anhd), chunk("DLTA", bytes(64, static_cast<std::uint8_t>(i)))})));
    }
    return form("ANIM", frames);
}

// FORM PBM: one byte a pixel (the values), rows padded to an even width.
inline bytes pbm_body(const picture& p) {
    const std::size_t padded = p.width + p.width % 2;
    bytes out;
    for (std::size_t y = 0; y < p.height; ++y) {
        bytes row(padded, 0);
        for (std::size_t x = 0; x < p.width; ++x) {
            row[x] = static_cast<std::uint8_t>(p.values[y * p.width + x]);
        }
        append(out, p.compressed ? byterun1(row) : row);
    }
    return out;
}

// BMHD, then CMAP and CAMG where the picture has them.
inline bytes property_chunks(const picture& p, std::uint8_t masking, std::uint8_t compression) {
    bytes chunks = chunk("BMHD", bmhd({p.width, p.height, p.plane_count, masking, compression}));
    if (!p.palette.empty()) {
        append(chunks, chunk("CMAP", cmap(p.palette)));
    }
    if (p.camg_mode != 0) {
        append(chunks, chunk("CAMG", camg(p.camg_mode)));
    }
    return chunks;
}

inline bytes pbm_file(const picture& p) {
    bytes chunks = property_chunks(p, 0, static_cast<std::uint8_t>(p.compressed ? 1 : 0));
    append(chunks, chunk("BODY", pbm_body(p)));
    return form("PBM ", chunks);
}

// FORM ACBM: every plane whole, one after the other, then the mask plane if any.
inline bytes abit(const picture& p) {
    const std::vector<bytes> planes = planes_from_values(p.width, p.height, p.plane_count, p.values);
    bytes out;
    for (const bytes& plane : planes) {
        append(out, plane);
    }
    if (p.with_mask) {
        append(out, planes_from_values(p.width, p.height, 1, std::vector<std::uint32_t>(p.values.size(), 1))[0]);
    }
    return out;
}

inline bytes acbm_file(const picture& p) {
    bytes chunks = property_chunks(p, static_cast<std::uint8_t>(p.with_mask ? 1 : 0), 0);
    append(chunks, chunk("ABIT", abit(p)));
    return form("ACBM", chunks);
}

// One VDAT command and the data words it takes.
struct vdat_command {
    std::int8_t code;
    std::vector<std::uint16_t> words;
};

// A VDAT chunk's data from its commands. With `align`, a byte follows an odd
// number of command bytes so the words start at an even offset.
inline bytes vdat_data(const std::vector<vdat_command>& commands, bool align = false) {
    bytes out;
    append_be16(out, static_cast<std::uint16_t>(commands.size() + 2));
    for (const vdat_command& c : commands) {
        out.push_back(static_cast<std::uint8_t>(c.code));
    }
    if (align && commands.size() % 2 != 0) {
        out.push_back(0);
    }
    for (const vdat_command& c : commands) {
        for (const std::uint16_t w : c.words) {
            append_be16(out, w);
        }
    }
    return out;
}

// Packs one plane column by column: runs of equal words as repeats, the rest as
// literals, with the counted forms (0 and 1) for long stretches. An even number
// of commands where it can, so that no pad byte follows the chunk.
inline std::vector<vdat_command> vdat_commands(const bytes& plane, std::size_t row_bytes, std::size_t height) {
    std::vector<std::uint16_t> words;
    for (std::size_t column = 0; column < row_bytes / 2; ++column) {
        for (std::size_t y = 0; y < height; ++y) {
            const std::size_t at = y * row_bytes + 2 * column;
            words.push_back(static_cast<std::uint16_t>(plane[at] << 8 | plane[at + 1]));
        }
    }
    std::vector<vdat_command> commands;
    std::size_t i = 0;
    while (i < words.size()) {
        std::size_t run = 1;
        while (i + run < words.size() && words[i + run] == words[i]) {
            ++run;
        }
        if (run >= 2) {
            if (run <= 127) {
                commands.push_back({static_cast<std::int8_t>(run), {words[i]}});
            } else {
                run = std::min<std::size_t>(run, 65535);
                commands.push_back({1, {static_cast<std::uint16_t>(run), words[i]}});
            }
            i += run;
            continue;
        }
        std::size_t literal = 1;
        while (i + literal < words.size() && literal < 65535 &&
               !(i + literal + 1 < words.size() && words[i + literal] == words[i + literal + 1])) {
            ++literal;
        }
        const std::vector<std::uint16_t> part(words.begin() + static_cast<std::ptrdiff_t>(i),
                                              words.begin() + static_cast<std::ptrdiff_t>(i + literal));
        if (literal <= 128) {
            commands.push_back({static_cast<std::int8_t>(-static_cast<int>(literal)), part});
        } else {
            vdat_command counted{0, {static_cast<std::uint16_t>(literal)}};
            counted.words.insert(counted.words.end(), part.begin(), part.end());
            commands.push_back(counted);
        }
        i += literal;
    }
    // Split a command in two to make the count even: a repeat into halves of at least 2 (a 1 is
    // the counted form), else a short literal.
    if (commands.size() % 2 != 0) {
        const auto splits = [](const vdat_command& c) { return c.code >= 4 || (c.code < 0 && c.code <= -2); };
        const auto at = std::find_if(commands.begin(), commands.end(), splits);
        if (at != commands.end()) {
            const bool repeat = at->code > 0;
            const auto first = static_cast<std::int8_t>(at->code / 2);
            const auto second = static_cast<std::int8_t>(at->code - first);
            const std::size_t first_words = repeat ? 1 : static_cast<std::size_t>(-first);
            vdat_command rest{second, repeat ? at->words
                                             : std::vector<std::uint16_t>(at->words.begin() +
                                                                              static_cast<std::ptrdiff_t>(first_words),
                                                                          at->words.end())};
            at->code = first;
            at->words.resize(first_words);
            commands.insert(at + 1, rest);
        }
    }
    return commands;
}

// ILBM compression 2: a VDAT chunk for every plane of the picture.
inline bytes vdat_body(const picture& p) {
    const std::size_t rb = row_bytes(p.width);
    bytes out;
    for (const bytes& plane : planes_from_values(p.width, p.height, p.plane_count, p.values)) {
        append(out, chunk("VDAT", vdat_data(vdat_commands(plane, rb, p.height))));
    }
    return out;
}

inline bytes vdat_file(const picture& p) {
    bytes chunks = property_chunks(p, 0, 2);
    append(chunks, chunk("BODY", vdat_body(p)));
    return form("ILBM", chunks);
}

// FORM DPST (Atari ST DPaint animation): a DPAH of `dpah_size` bytes (frame
// time, frame count, version, then zeros), the picture, then vertical-delta frames.
inline bytes dpst_file(const picture& first, std::size_t dpah_size = 24, std::size_t delta_frames = 2) {
    bytes dpah;
    append_be16(dpah, 6);
    append_be16(dpah, static_cast<std::uint16_t>(1 + delta_frames));
    append_be16(dpah, 1);
    dpah.resize(dpah_size, 0);
    bytes frames = joined({chunk("DPAH", dpah), form("ILBM", ilbm_chunks(first))});
    for (std::size_t i = 0; i < delta_frames; ++i) {
        append(frames, form("VDLT", chunk("VDAT", bytes(40, static_cast<std::uint8_t>(0x11 * (i + 1))))));
    }
    return form("DPST", frames);
}

// ILBM planes of 16-bit channels (48 planes: RGB, 64: RGBA), the high byte's
// bits in a channel's first 8 planes and the low byte's in the next 8.
inline std::vector<bytes> wide_channel_planes(std::size_t width, std::size_t height, std::size_t channels,
                                              const std::vector<std::uint16_t>& samples) {
    const std::size_t rb = row_bytes(width);
    std::vector<bytes> planes(16 * channels, bytes(rb * height, 0));
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            for (std::size_t c = 0; c < channels; ++c) {
                const std::uint16_t v = samples[(y * width + x) * channels + c];
                const auto byte_bits = [&](std::size_t first_plane, std::uint8_t byte) {
                    for (std::size_t bit = 0; bit < 8; ++bit) {
                        if ((byte >> bit) & 1U) {
                            planes[first_plane + bit][y * rb + x / 8] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
                        }
                    }
                };
                byte_bits(16 * c, static_cast<std::uint8_t>(v >> 8));
                byte_bits(16 * c + 8, static_cast<std::uint8_t>(v));
            }
        }
    }
    return planes;
}

// RGBN (4-bit guns in a 16-bit record) or RGB8 (a byte a gun) run records. A run
// longer than the record's own count field continues in a byte, then a word.
struct colour_run {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint16_t count = 1;
};

inline bytes run_records(const std::vector<colour_run>& runs, bool eight_bit) {
    bytes out;
    for (const colour_run& r : runs) {
        const std::uint32_t field_max = eight_bit ? 127 : 7;
        const std::uint32_t field = r.count <= field_max ? r.count : 0;
        if (eight_bit) {
            append(out, bytes{r.red, r.green, r.blue, static_cast<std::uint8_t>(field)});
        } else {
            append_be16(out, static_cast<std::uint16_t>((r.red >> 4) << 12 | (r.green >> 4) << 8 | (r.blue >> 4) << 4 | field));
        }
        if (field == 0) {
            if (r.count <= 255) {
                out.push_back(static_cast<std::uint8_t>(r.count));
            } else {
                out.push_back(0);
                append_be16(out, r.count);
            }
        }
    }
    return out;
}

// The runs of a picture given as 0xBBGGRR values, across row ends.
inline std::vector<colour_run> runs_of(const std::vector<std::uint32_t>& values, bool eight_bit) {
    std::vector<colour_run> runs;
    for (const std::uint32_t v : values) {
        colour_run c{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16), 1};
        if (!eight_bit) {
            c.red &= 0xF0;
            c.green &= 0xF0;
            c.blue &= 0xF0;
        }
        if (!runs.empty() && runs.back().red == c.red && runs.back().green == c.green && runs.back().blue == c.blue &&
            runs.back().count < 65535) {
            ++runs.back().count;
        } else {
            runs.push_back(c);
        }
    }
    return runs;
}

inline bytes rgbn_file(std::uint16_t width, std::uint16_t height, const std::vector<colour_run>& runs, bool eight_bit) {
    return form(eight_bit ? "RGB8" : "RGBN",
                joined({chunk("BMHD", bmhd({width, height, static_cast<std::uint8_t>(eight_bit ? 25 : 13), 0, 4})),
                        chunk("CAMG", camg(0x8004)), chunk("BODY", run_records(runs, eight_bit))}));
}

// FORM DEEP: elements by type (1 red, 2 green, 3 blue, 4 alpha, 17 alpha first)
// and depth (8 or 16 bits).
struct deep_element {
    std::uint16_t type = 0;
    std::uint16_t bits = 8;
};

struct deep_picture {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<deep_element> elements;
    std::vector<std::uint16_t> samples;  // per pixel, per element; an 8-bit element uses the low byte
    std::uint16_t compression = 0;       // 0 none, 1 pixel runs, 5 TVDC
    bool with_dloc = true;
    std::string form_type = "DEEP";
};

inline std::size_t deep_pixel_bytes(const deep_picture& p) {
    std::size_t size = 0;
    for (const deep_element& e : p.elements) {
        size += e.bits / 8;
    }
    return size;
}

inline bytes deep_pixel(const deep_picture& p, std::size_t pixel) {
    bytes out;
    for (std::size_t e = 0; e < p.elements.size(); ++e) {
        const std::uint16_t v = p.samples[pixel * p.elements.size() + e];
        if (p.elements[e].bits == 16) {
            append_be16(out, v);
        } else {
            out.push_back(static_cast<std::uint8_t>(v));
        }
    }
    return out;
}

// ByteRun1 over whole pixels, runs free to cross rows.
inline bytes deep_runs(const deep_picture& p) {
    const std::size_t count = std::size_t{p.width} * p.height;
    bytes out;
    std::size_t i = 0;
    while (i < count) {
        const bytes pixel = deep_pixel(p, i);
        std::size_t run = 1;
        while (i + run < count && run < 128 && deep_pixel(p, i + run) == pixel) {
            ++run;
        }
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(257 - run));
            append(out, pixel);
            i += run;
            continue;
        }
        std::size_t literal = 1;
        while (i + literal < count && literal < 128 &&
               !(i + literal + 1 < count && deep_pixel(p, i + literal) == deep_pixel(p, i + literal + 1))) {
            ++literal;
        }
        out.push_back(static_cast<std::uint8_t>(literal - 1));
        for (std::size_t k = 0; k < literal; ++k) {
            append(out, deep_pixel(p, i + k));
        }
        i += literal;
    }
    return out;
}

// The TVDC delta table the builder codes with: 0 marks a run, the rest small steps.
inline std::vector<std::int16_t> tvdc_table() {
    return {0, 1, 2, 4, 8, 16, 32, 64, -1, -2, -4, -8, -16, -32, -64, 128};
}

// One element line of TVDC nibbles for `targets`: a run of the value held, or
// the table's step that comes closest (modulo 256). Steps cannot reach every
// value: `targets` becomes what the line decodes to.
inline std::vector<std::uint8_t> tvdc_line(std::vector<std::uint8_t>& targets) {
    const std::vector<std::int16_t> table = tvdc_table();
    std::vector<std::uint8_t> nibbles;
    std::uint8_t value = 0;
    std::size_t x = 0;
    while (x < targets.size()) {
        if (targets[x] == value) {
            std::size_t run = 1;
            while (x + run < targets.size() && run < 16 && targets[x + run] == value) {
                ++run;
            }
            nibbles.push_back(0);
            nibbles.push_back(static_cast<std::uint8_t>(run - 1));
            x += run;
            continue;
        }
        std::size_t best = 1;
        int best_distance = 256;
        for (std::size_t n = 1; n < table.size(); ++n) {
            const int left = static_cast<std::uint8_t>(targets[x] - static_cast<std::uint8_t>(value + table[n]));
            const int distance = std::min(left, 256 - left);
            if (distance < best_distance) {
                best_distance = distance;
                best = n;
            }
        }
        value = static_cast<std::uint8_t>(value + table[best]);
        targets[x++] = value;
        nibbles.push_back(static_cast<std::uint8_t>(best));
    }
    return nibbles;
}

// The picture's samples as TVDC coding gives them back, and the coded body.
inline bytes deep_deltas(deep_picture& p) {
    bytes out;
    const std::size_t elements = p.elements.size();
    for (std::size_t y = 0; y < p.height; ++y) {
        for (std::size_t e = 0; e < elements; ++e) {
            std::vector<std::uint8_t> line(p.width);
            for (std::size_t x = 0; x < p.width; ++x) {
                line[x] = static_cast<std::uint8_t>(p.samples[(y * p.width + x) * elements + e]);
            }
            const std::vector<std::uint8_t> nibbles = tvdc_line(line);
            for (std::size_t x = 0; x < p.width; ++x) {
                p.samples[(y * p.width + x) * elements + e] = line[x];
            }
            for (std::size_t n = 0; n < nibbles.size(); n += 2) {
                const std::uint8_t low = n + 1 < nibbles.size() ? nibbles[n + 1] : 0;
                out.push_back(static_cast<std::uint8_t>(nibbles[n] << 4 | low));
            }
        }
    }
    return out;
}

// With TVDC, `p`'s samples become those the coding can reach.
inline bytes deep_file(deep_picture& p) {
    bytes dgbl;
    append_be16(dgbl, p.width);
    append_be16(dgbl, p.height);
    append_be16(dgbl, p.compression);
    append(dgbl, bytes{1, 1});
    bytes dpel;
    append_be32(dpel, static_cast<std::uint32_t>(p.elements.size()));
    for (const deep_element& e : p.elements) {
        append_be16(dpel, e.type);
        append_be16(dpel, e.bits);
    }
    bytes chunks = joined({chunk("DGBL", dgbl), chunk("DPEL", dpel)});
    if (p.with_dloc) {
        bytes dloc;
        append_be16(dloc, p.width);
        append_be16(dloc, p.height);
        append_be32(dloc, 0);
        append(chunks, chunk("DLOC", dloc));
    }
    bytes body;
    if (p.compression == 1) {
        body = deep_runs(p);
    } else if (p.compression == 5) {
        bytes table;
        for (const std::int16_t d : tvdc_table()) {
            append_be16(table, static_cast<std::uint16_t>(d));
        }
        append(chunks, chunk("TVDC", table));
        body = deep_deltas(p);
    } else {
        for (std::size_t i = 0; i < std::size_t{p.width} * p.height; ++i) {
            append(body, deep_pixel(p, i));
        }
    }
    append(chunks, chunk("DBOD", body));
    return form(p.form_type, chunks);
}

}  // namespace fixture
