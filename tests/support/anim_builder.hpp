#pragma once
// Builds FORM ANIM files in memory for tests, cross-checks and fuzz seeds: a
// first frame with a BODY, later frames as DLTA chunks of each operation, made
// by encoding the difference between two frames' planes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/ilbm_builder.hpp"

namespace fixture {

using plane_set = std::vector<bytes>;  // row_bytes x height a plane, as planes_from_values makes them

// anim_file fills this by position, so the order of the fields matters as much as their names.
struct anhd_fields {
    std::uint8_t operation = 5;
    std::uint32_t reltime = 1;
    std::uint8_t interleave = 0;
    std::uint32_t bits = 0;
};

// The chunk data is a fixed 40 bytes: operation at 0, reltime big-endian at 14 to 17, interleave
// at 18 and bits big-endian at 20 to 23. The rest stays zero.
inline bytes anhd(const anhd_fields& f) {
    bytes out(40, 0);
    out[0] = f.operation;
    for (int i = 0; i < 4; ++i) {
        out[14 + i] = static_cast<std::uint8_t>(f.reltime >> (24 - 8 * i));
        out[20 + i] = static_cast<std::uint8_t>(f.bits >> (24 - 8 * i));
    }
    out[18] = f.interleave;
    return out;
}

// Gives 8 bytes: the word 4, the frame count, the rate, and three zeros.
inline bytes dpan(std::uint16_t frames, std::uint8_t fps) {
    bytes out;
    append_be16(out, 4);
    append_be16(out, frames);
    out.push_back(fps);
    out.insert(out.end(), 3, 0);
    return out;
}

// One run of a column: `skip` rows unchanged, or `values` written (all equal for a same run).
struct column_op {
    bool skip = false;
    bool same = false;
    // From 1 to 127 as encode_column makes it, so the count leaves bit 7 of a byte free for the
    // unique flag.
    std::size_t rows = 0;
    // Empty for a skip, a single value for a same run, one value per row from the top for a unique
    // run.
    std::vector<std::uint32_t> values;
};

// The element of `width` bytes at (row, column) of a plane; bytes past the row read 0.
inline std::uint32_t element_at(const bytes& plane, std::size_t row_bytes, std::size_t row, std::size_t column,
                                std::size_t width, std::size_t value_width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < value_width; ++i) {
        // Missing bytes become the low end of a big-endian value: bytes 12 34 (hex) with width 2
        // and value_width 4 give 0x12340000. The plane is not read for them, so the last column
        // does not pick up the next row.
        const std::uint8_t byte = i < width ? plane[row * row_bytes + column + i] : 0;
        value = value << 8 | byte;
    }
    return value;
}

// Skips, same runs (3 or more equal values) and unique runs, each at most 127 rows.
inline std::vector<column_op> encode_column(const bytes& before, const bytes& after, std::size_t row_bytes,
                                            std::size_t height, std::size_t column, std::size_t width,
                                            std::size_t value_width) {
    auto old_at = [&](std::size_t r) { return element_at(before, row_bytes, r, column, width, value_width); };
    auto new_at = [&](std::size_t r) { return element_at(after, row_bytes, r, column, width, value_width); };
    std::vector<column_op> ops;
    std::size_t r = 0;
    while (r < height) {
        std::size_t n = 0;
        // The 127 limit splits long stretches: 200 unchanged rows become skips of 127 and 73.
        while (r + n < height && n < 127 && old_at(r + n) == new_at(r + n)) {
            ++n;
        }
        if (n > 0) {
            ops.push_back({true, false, n, {}});
            r += n;
            continue;
        }
        // n is still 0 here, because a non-zero skip has already gone round the loop, and row r is
        // known to differ. The run looks at new values alone, so it may also cover rows that did
        // not change; rewriting those with the same value does no harm.
        while (r + n < height && n < 127 && new_at(r + n) == new_at(r)) {
            ++n;
        }
        if (n >= 3) {
            ops.push_back({false, true, n, {new_at(r)}});
            r += n;
            continue;
        }
        column_op uniq{false, false, 0, {}};
        // Row r differs, so at least one row is taken and the outer loop moves on. The run ends at
        // an unchanged row or at 127 rows, not where equal values begin: changed rows 1, 2, 2, 2
        // make one unique run of four.
        while (r < height && uniq.rows < 127 && old_at(r) != new_at(r)) {
            uniq.values.push_back(new_at(r));
            ++uniq.rows;
            ++r;
        }
        ops.push_back(uniq);
    }
    // The rows of all ops add up to height; a height of 0 gives an empty list.
    return ops;
}

// Writes the low `width` bytes, highest first: 0x1234 with width 2 gives 12 34. Width must be at
// most 4, and higher bits of the value are dropped.
inline void append_be(bytes& out, std::uint32_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * (width - 1 - i))));
    }
}

// Overwrites four bytes that must already exist; it does not grow the buffer.
inline void patch_be32(bytes& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

// DLTA of operation 5 (byte columns), 7 (op lists and data lists) or 8 (word or long
// columns): `long_data` picks 4-byte columns for 7 and 8.
inline bytes vertical_delta(std::uint8_t operation, const plane_set& before, const plane_set& after,
                            std::size_t width, std::size_t height, bool long_data = false) {
    const std::size_t rb = row_bytes(width);
    const std::size_t column_width = operation == 5 ? 1 : long_data ? 4 : 2;
    // Room for sixteen 32-bit pointers, zero until patched. Op 7 uses slot p for ops and slot p +
    // 8 for data, so it has room for eight planes.
    bytes out(64, 0);
    for (std::size_t p = 0; p < after.size(); ++p) {
        // An unchanged plane keeps its zero pointer and adds no bytes.
        if (before[p] == after[p]) {
            continue;
        }
        bytes ops;
        bytes data;
        for (std::size_t column = 0; column < rb; column += column_width) {
            // row_bytes is even, so a 4-byte column can end in a 2-byte one: width 40 gives 6
            // bytes a row, and columns of 4 and 2.
            const std::size_t width_here = std::min(column_width, rb - column);
            // Op 7 keeps 4-byte elements in a 2-byte last column; op 8 makes it a word column.
            const std::size_t value_width = operation == 7 ? column_width : width_here;
            // Op 8 writes its counts as wide as the column's data; ops 5 and 7 use single bytes.
            const std::size_t op_width = operation == 8 ? width_here : 1;
            const std::vector<column_op> column_ops =
                encode_column(before[p], after[p], rb, height, column, width_here, value_width);
            // Every column gets a count, even one that is a single skip. With one-byte counts a
            // column must come to at most 255 ops.
            append_be(ops, static_cast<std::uint32_t>(column_ops.size()), op_width);
            // Op 7 gathers values in a list of their own, while the other operations place them
            // right after the op they belong to.
            bytes& values = operation == 7 ? data : ops;
            // The top bit of an op marks a unique run: five rows give 0x85 as a byte or 0x8005 as
            // a word. A same run starts with 0, which no skip can be mistaken for, since a skip
            // has at least one row.
            const std::uint32_t uniq_flag = op_width == 1 ? 0x80 : op_width == 2 ? 0x8000 : 0x80000000U;
            for (const column_op& op : column_ops) {
                if (op.skip) {
                    append_be(ops, static_cast<std::uint32_t>(op.rows), op_width);
                } else if (op.same) {
                    append_be(ops, 0, op_width);
                    append_be(ops, static_cast<std::uint32_t>(op.rows), op_width);
                    append_be(values, op.values[0], value_width);
                } else {
                    append_be(ops, uniq_flag + static_cast<std::uint32_t>(op.rows), op_width);
                    for (const std::uint32_t v : op.values) {
                        append_be(values, v, value_width);
                    }
                }
            }
        }
        // Must come before the append, as the current size is where this plane's ops will start.
        // The first changed plane gets 64, just past the pointers.
        patch_be32(out, 4 * p, static_cast<std::uint32_t>(out.size()));
        append(out, ops);
        if (operation == 7) {
            patch_be32(out, 4 * (p + 8), static_cast<std::uint32_t>(out.size()));
            append(out, data);
        }
    }
    return out;
}

// The element of `width` bytes from byte `at` of a plane; bytes past its end read 0.
inline std::uint32_t plane_element(const bytes& plane, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value = value << 8 | (at + i < plane.size() ? plane[at + i] : 0U);
    }
    return value;
}

// DLTA of operation 3 (`element` 2: words) or 2 (4: longwords): 8 plane offsets, then for each
// changed plane one cursor over it as a run of elements. A lone changed element is put by a
// forward offset, two or more in a row by a negative offset and a count; a single unchanged
// element between changed ones is written over, so that runs cross row ends.
inline bytes cursor_delta(const plane_set& before, const plane_set& after, std::size_t element) {
    bytes out(32, 0);
    for (std::size_t p = 0; p < after.size() && p < 8; ++p) {
        if (before[p] == after[p]) {
            continue;
        }
        const std::size_t count = (after[p].size() + element - 1) / element;
        auto changed = [&](std::size_t i) {
            return plane_element(before[p], i * element, element) != plane_element(after[p], i * element, element);
        };
        auto put = [&](std::size_t i) { append_be(out, plane_element(after[p], i * element, element), element); };
        patch_be32(out, 4 * p, static_cast<std::uint32_t>(out.size()));
        std::size_t cursor = 0;
        std::size_t i = 0;
        while (i < count) {
            if (!changed(i)) {
                ++i;
                continue;
            }
            // Offsets reach 32767 elements at most: farther ones are walked to by rewriting an unchanged element.
            while (i - cursor > 32767) {
                cursor += 32767;
                append_be16(out, 32767);
                put(cursor);
            }
            std::size_t end = i + 1;
            while (end < count && end - i < 0xFFFF && (changed(end) || (end + 1 < count && changed(end + 1)))) {
                ++end;
            }
            // Offset -1 is the end mark: a run can start only past the cursor.
            if (end - i == 1 || i == cursor) {
                append_be16(out, static_cast<std::uint16_t>(i - cursor));
                put(i);
                cursor = i;
                ++i;
                continue;
            }
            append_be16(out, static_cast<std::uint16_t>(-static_cast<std::int32_t>(i - cursor + 1)));
            append_be16(out, static_cast<std::uint16_t>(end - i));
            for (std::size_t k = i; k < end; ++k) {
                put(k);
            }
            cursor = end - 1;
            i = end;
        }
        append_be16(out, 0xFFFF);
    }
    return out;
}

// DLTA of operation 'l' (108; `pointer_unit` 2, its offsets counting words) or 4 (1: bytes):
// offsets 0-7 to each changed plane's data words, 8-15 to its (word, count) pairs, each
// pair a same run (count < 0) or copied words down the word column from that word.
inline bytes word_column_delta(const plane_set& before, const plane_set& after, std::size_t width,
                               std::size_t height, std::size_t pointer_unit) {
    const std::size_t rb = row_bytes(width);
    bytes out(64, 0);
    for (std::size_t p = 0; p < after.size() && p < 8; ++p) {
        if (before[p] == after[p]) {
            continue;
        }
        bytes data;
        bytes pairs;
        for (std::size_t column = 0; column < rb; column += 2) {
            std::size_t row = 0;
            for (const column_op& op : encode_column(before[p], after[p], rb, height, column, 2, 2)) {
                if (!op.skip) {
                    append_be16(pairs, static_cast<std::uint16_t>((row * rb + column) / 2));
                    const auto rows = static_cast<std::int32_t>(op.rows);
                    append_be16(pairs, static_cast<std::uint16_t>(op.same ? -rows : rows));
                    for (const std::uint32_t v : op.values) {
                        append_be(data, v, 2);
                    }
                }
                row += op.rows;
            }
        }
        append_be16(pairs, 0xFFFF);
        patch_be32(out, 4 * p, static_cast<std::uint32_t>(out.size() / pointer_unit));
        append(out, data);
        patch_be32(out, 4 * (p + 8), static_cast<std::uint32_t>(out.size() / pointer_unit));
        append(out, pairs);
    }
    return out;
}

// DLTA of operation J: code 2 groups of whole changed rows, or with `columns` code 1
// groups of whole changed byte columns. Pictures narrower than 320 sit centred on 40-byte rows.
inline bytes sculpt_delta(const plane_set& before, const plane_set& after, std::size_t width, std::size_t height,
                          bool columns) {
    const std::size_t rb = row_bytes(width);
    const std::size_t line = (width + 7) / 8;
    auto offset_of = [&](std::size_t row, std::size_t byte) {
        // For width 256 the left margin is (320 - 256) / 16 = 4 bytes, so row 1, byte 0 lands at
        // 44.
        return width < 320 ? row * 40 + byte + (320 - width) / 16 : row * line + byte;
    };
    // One differing plane is enough, because a group carries the bytes of all planes.
    auto changed = [&](std::size_t row, std::size_t byte) {
        for (std::size_t p = 0; p < after.size(); ++p) {
            if (before[p][row * rb + byte] != after[p][row * rb + byte]) {
                return true;
            }
        }
        return false;
    };
    bytes out;
    std::vector<std::size_t> groups;
    if (columns) {
        for (std::size_t byte = 0; byte < line; ++byte) {
            for (std::size_t row = 0; row < height; ++row) {
                if (changed(row, byte)) {
                    groups.push_back(byte);
                    break;
                }
            }
        }
        append_be16(out, 1);
        append_be16(out, 0);
        append_be16(out, static_cast<std::uint16_t>(height));
        append_be16(out, static_cast<std::uint16_t>(groups.size()));
        for (const std::size_t byte : groups) {
            append_be16(out, static_cast<std::uint16_t>(offset_of(0, byte)));
            for (std::size_t row = 0; row < height; ++row) {
                for (const bytes& plane : after) {
                    out.push_back(plane[row * rb + byte]);
                }
            }
            // Keeps the next group's offset word on an even position: 5 rows of 3 planes make 15
            // bytes and one pad.
            if (height * after.size() % 2 != 0) {
                out.push_back(0);
            }
        }
    } else {
        for (std::size_t row = 0; row < height; ++row) {
            for (std::size_t byte = 0; byte < line; ++byte) {
                if (changed(row, byte)) {
                    groups.push_back(row);
                    break;
                }
            }
        }
        // The header gives one row a group and `line` bytes a row, so neighbouring changed rows
        // still get a group each.
        append_be16(out, 2);
        append_be16(out, 0);
        append_be16(out, 1);
        append_be16(out, static_cast<std::uint16_t>(line));
        append_be16(out, static_cast<std::uint16_t>(groups.size()));
        for (const std::size_t row : groups) {
            append_be16(out, static_cast<std::uint16_t>(offset_of(row, 0)));
            // Here a plane's whole row comes before the next plane's, whereas column groups go
            // through the planes at each row.
            for (const bytes& plane : after) {
                append(out, std::span<const std::uint8_t>(plane.data() + row * rb, line));
            }
            if (line * after.size() % 2 != 0) {
                out.push_back(0);
            }
        }
    }
    // A zero word closes the list, also when no group was written.
    append_be16(out, 0);
    return out;
}

struct anim_frame {
    std::vector<std::uint32_t> values;  // palette indices, width x height
    // Read for later frames only; the first frame's CMAP comes from the plan's palette.
    std::vector<colour> palette;        // a CMAP in this frame when not empty
    std::uint32_t reltime = 1;
};

struct anim_plan {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t plane_count = 0;
    std::vector<colour> palette;
    std::uint32_t camg_mode = 0;
    std::uint8_t operation = 5;  // 2, 3, 4, 5, 6, 7, 8, 74 (J) or 108 ('l'); 0: every frame a BODY
    bool long_data = false;      // ops 7 and 8
    bool xor_data = false;       // ops 4, 5 and 6: XOR the values, as brushes do
    bool sculpt_columns = false; // op J: code 1 column groups in place of code 2 rows
    std::uint8_t interleave = 0; // 0 and values other than 1, 2 and 4: two frames back
    std::uint32_t stray_bits = 0;  // ORed into every delta's ANHD bits, as some writers leave them
    std::optional<std::pair<std::uint16_t, std::uint8_t>> dpan;  // nframes, fps
    std::vector<anim_frame> frames;
};

inline std::size_t reach_back(std::uint8_t interleave) {
    return interleave == 1 || interleave == 2 || interleave == 4 ? interleave : 2;
}

// The DLTA of the plan's operation that makes `after` from `before`.
inline bytes delta_for(const anim_plan& a, const plane_set& before, const plane_set& after) {
    if (a.operation == 74) {
        return sculpt_delta(before, after, a.width, a.height, a.sculpt_columns);
    }
    if (a.xor_data) {
        plane_set difference = after;
        for (std::size_t p = 0; p < after.size(); ++p) {
            for (std::size_t i = 0; i < after[p].size(); ++i) {
                difference[p][i] = static_cast<std::uint8_t>(before[p][i] ^ after[p][i]);
            }
        }
        const plane_set zero(after.size(), bytes(after[0].size(), 0));
        if (a.operation == 4) {
            return word_column_delta(zero, difference, a.width, a.height, 1);
        }
        return vertical_delta(5, zero, difference, a.width, a.height);
    }
    switch (a.operation) {
        case 2: return cursor_delta(before, after, 4);
        case 3: return cursor_delta(before, after, 2);
        case 4: return word_column_delta(before, after, a.width, a.height, 1);
        case 6: return vertical_delta(5, before, after, a.width, a.height);
        case 108: return word_column_delta(before, after, a.width, a.height, 2);
        default: return vertical_delta(a.operation, before, after, a.width, a.height, a.long_data);
    }
}

// The ANHD bits the plan's deltas are written with.
inline std::uint32_t delta_bits(const anim_plan& a) {
    std::uint32_t bits = a.stray_bits;
    if ((a.operation == 7 || a.operation == 8) && a.long_data) {
        bits |= 1;
    }
    if (a.operation == 4) {
        bits |= 0x18;  // run-length lists down the columns: the one form of op 4 read
    }
    if (a.xor_data) {
        bits |= 2;
    }
    return bits;
}

// `edit`, when given, changes each frame's DLTA once made: damage, or a form the encoder does not write.
inline bytes anim_file(const anim_plan& a, const std::function<void(std::size_t frame, bytes& dlta)>& edit = {}) {
    std::vector<plane_set> planes;
    for (const anim_frame& f : a.frames) {
        planes.push_back(planes_from_values(a.width, a.height, a.plane_count, f.values));
    }
    bytes frames;
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        bytes chunks;
        if (i == 0) {
            append(chunks, chunk("BMHD", bmhd({a.width, a.height, a.plane_count, 0, 1})));
            append(chunks, chunk("CMAP", cmap(a.palette)));
            if (a.camg_mode != 0) {
                append(chunks, chunk("CAMG", camg(a.camg_mode)));
            }
            if (a.dpan) {
                append(chunks, chunk("DPAN", dpan(a.dpan->first, a.dpan->second)));
            }
            append(chunks, chunk("ANHD", anhd({0, a.frames[0].reltime, 0, 0})));
            append(chunks, chunk("BODY", body(planes[0], a.width, a.height)));
        } else if (a.operation == 0) {
            append(chunks, chunk("ANHD", anhd({0, a.frames[i].reltime, a.interleave, 0})));
            if (!a.frames[i].palette.empty()) {
                append(chunks, chunk("CMAP", cmap(a.frames[i].palette)));
            }
            append(chunks, chunk("BODY", body(planes[i], a.width, a.height)));
        } else {
            const std::size_t back = reach_back(a.interleave);
            const plane_set& before = planes[i >= back ? i - back : 0];
            append(chunks, chunk("ANHD", anhd({a.operation, a.frames[i].reltime, a.interleave, delta_bits(a)})));
            if (!a.frames[i].palette.empty()) {
                append(chunks, chunk("CMAP", cmap(a.frames[i].palette)));
            }
            bytes dlta = delta_for(a, before, planes[i]);
            if (edit) {
                edit(i, dlta);
            }
            append(chunks, chunk("DLTA", dlta));
        }
        append(frames, form("ILBM", chunks));
    }
    return form("ANIM", frames);
}

// A small scene: a block of colour `1 + frame % (colours - 1)` moving over a striped
// background, so that every frame changes many columns and rows.
inline std::vector<anim_frame> moving_block(std::size_t width, std::size_t height, std::size_t colours,
                                            std::size_t count) {
    std::vector<anim_frame> frames;
    for (std::size_t f = 0; f < count; ++f) {
        anim_frame frame;
        frame.values.resize(width * height);
        for (std::size_t y = 0; y < height; ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                // The block wraps by its left and top edge and is cut off at the far side: at
                // width 16, frame 5 starts at x = 15 and shows one column of its five.
                const bool inside = x >= f * 3 % width && x < f * 3 % width + width / 3 && y >= f % height &&
                                    y < f % height + height / 2;
                // `colours` must be at least 2, or the remainder would divide by zero. The block
                // never uses index 0.
                frame.values[y * width + x] = static_cast<std::uint32_t>(
                    inside ? 1 + f % (colours - 1) : (x / 5 + y / 3) % colours);
            }
        }
        // Cycles through 1, 2, 3, 4, so frame times vary within a scene.
        frame.reltime = static_cast<std::uint32_t>(1 + f % 4);
        frames.push_back(std::move(frame));
    }
    return frames;
}

// The remainder is taken before the subtraction, so green stays within 0 to 255: entry 30 is (86,
// 181, 142). The odd factors keep the first 256 entries distinct.
inline std::vector<colour> ramp_palette(std::size_t count) {
    std::vector<colour> colours;
    for (std::size_t i = 0; i < count; ++i) {
        colours.push_back({static_cast<std::uint8_t>(i * 37 % 256), static_cast<std::uint8_t>(255 - i * 11 % 256),
                           static_cast<std::uint8_t>(i * 73 % 256)});
    }
    return colours;
}

}  // namespace fixture
