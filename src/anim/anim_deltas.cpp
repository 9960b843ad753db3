#include "anim/anim_deltas.hpp"

#include <algorithm>

#include "iff/chunk_index.hpp"

namespace vexlora::detail {

namespace {

constexpr std::uint32_t long_data_bit = 1;
constexpr std::uint32_t xor_bit = 2;
constexpr std::uint32_t run_length_bit = 8;  // op 4
constexpr std::uint32_t vertical_bit = 16;   // op 4
constexpr std::uint32_t general_delta_bits = 0x3F;

// A read position inside the DLTA that never leaves it.
struct delta_reader {
    std::span<const std::uint8_t> data;
    std::size_t at = 0;
    bool failed = false;

    std::uint32_t take(std::size_t width) {
        if (failed || data.size() - at < width) {
            failed = true;
            return 0;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            value = value << 8 | data[at + i];
        }
        at += width;
        return value;
    }
};

// Where one plane's column of bytes lives: `width` bytes from `column` on, in
// successive image rows; rows from `height` on are dropped.
struct column_writer {
    std::uint8_t* plane = nullptr;  // null: a plane that is not kept
    std::size_t row_bytes = 0;
    std::size_t height = 0;
    std::size_t column = 0;
    std::size_t width = 0;
    bool xor_values = false;

    void put(std::uint64_t row, std::uint32_t value, std::size_t value_width) const {
        if (plane == nullptr || row >= height) {
            return;
        }
        std::uint8_t* at = plane + static_cast<std::size_t>(row) * row_bytes + column;
        // A value wider than the column (the last one of long data) keeps its leading bytes.
        for (std::size_t i = 0; i < width; ++i) {
            const auto byte = static_cast<std::uint8_t>(value >> (8 * (value_width - 1 - i)));
            at[i] = xor_values ? static_cast<std::uint8_t>(at[i] ^ byte) : byte;
        }
    }
};

std::uint8_t* kept_plane(const bitmap_header& bitmap, plane_buffers& planes, std::size_t plane) {
    const std::size_t slot = plane_slot(bitmap, plane);
    return slot < planes.size() ? planes[slot].data() : nullptr;
}

// The list offset of plane `index`, 0 when unchanged; false when it lies outside the DLTA.
bool list_offset(std::span<const std::uint8_t> dlta, std::size_t index, std::size_t& offset) {
    if (dlta.size() < 64) {
        return false;
    }
    offset = read_be32(dlta.data() + 4 * index);
    return offset < dlta.size();
}

// One column's ops: same runs, skips and unique runs. `ops` holds the counts and
// op codes (`op_width` bytes each); values come from `values`, `value_width` bytes
// each, which for ops 5 and 8 is the op list itself.
bool column_ops(delta_reader& ops, std::size_t op_width, delta_reader& values, std::size_t value_width,
                const column_writer& out) {
    const std::uint32_t uniq_flag = op_width == 1 ? 0x80 : op_width == 2 ? 0x8000 : 0x80000000U;
    const std::uint32_t op_count = ops.take(op_width);
    std::uint64_t row = 0;
    for (std::uint32_t i = 0; i < op_count && !ops.failed && !values.failed; ++i) {
        const std::uint32_t op = ops.take(op_width);
        if (op == 0) {
            const std::uint32_t count = ops.take(op_width);
            const std::uint32_t value = values.take(value_width);
            const std::uint64_t end = std::min<std::uint64_t>(row + count, out.height);
            for (std::uint64_t r = row; r < end; ++r) {
                out.put(r, value, value_width);
            }
            row += count;
        } else if (op < uniq_flag) {
            row += op;
        } else {
            const std::uint32_t count = op - uniq_flag;
            // Every element is read, also those below the picture, so the list stays in step.
            if (std::uint64_t{count} * value_width > values.data.size() - values.at) {
                values.failed = true;
                break;
            }
            for (std::uint32_t k = 0; k < count; ++k) {
                out.put(row + k, values.take(value_width), value_width);
            }
            row += count;
        }
    }
    return !ops.failed && !values.failed;
}

column_writer plane_column(const bitmap_header& bitmap, std::uint8_t* plane, bool xor_values) {
    return column_writer{plane, bitmap.row_bytes, bitmap.height, 0, 0, xor_values};
}

// How a vertical delta's lists are laid out: ops 5, 7 and 8 differ only in these.
struct vertical_layout {
    std::size_t most_planes = 8;  // plane lists the DLTA's table holds
    std::size_t element = 1;      // the width of a column, in bytes
    bool wide_ops = false;        // counts and op codes as wide as the column (8), or bytes
    bool own_values = false;      // values in a list of their own after the op lists (7)
    bool xor_values = false;
};

vertical_layout layout_of(std::uint8_t operation, std::uint32_t bits) {
    const std::size_t element = (bits & long_data_bit) != 0 ? 4 : 2;
    switch (operation) {
        case short_long_vertical_delta: return {8, element, false, true, false};
        case word_vertical_delta: return {8, element, true, false, false};
        default: return {16, 1, false, false, (bits & xor_bit) != 0};  // byte_vertical_delta
    }
}

bool vertical(const vertical_layout& layout, std::span<const std::uint8_t> dlta, const bitmap_header& bitmap,
              plane_buffers& planes) {
    const std::size_t plane_count = std::min<std::size_t>(body_plane_count(bitmap), layout.most_planes);
    for (std::size_t p = 0; p < plane_count; ++p) {
        std::size_t op_offset = 0;
        std::size_t data_offset = 0;
        if (!list_offset(dlta, p, op_offset) ||
            (layout.own_values && !list_offset(dlta, p + layout.most_planes, data_offset))) {
            return false;
        }
        if (op_offset == 0) {
            continue;
        }
        delta_reader ops{dlta, op_offset};
        delta_reader own_values{dlta, data_offset};
        delta_reader& values = layout.own_values ? own_values : ops;
        column_writer out = plane_column(bitmap, kept_plane(bitmap, planes, p), layout.xor_values);
        for (std::size_t column = 0; column < bitmap.row_bytes; column += layout.element) {
            // Long data over an odd number of words: the last column is a word column throughout.
            const std::size_t width = std::min(layout.element, bitmap.row_bytes - column);
            out.column = column;
            out.width = width;
            const std::size_t op_width = layout.wide_ops ? width : 1;
            if (!column_ops(ops, op_width, values, layout.own_values ? layout.element : width, out)) {
                return false;
            }
        }
    }
    return true;
}

// Sculpt-Animate's offsets count bytes of unpadded plane rows; narrow pictures sit centred on a 320-pixel screen.
void sculpt_position(const bitmap_header& bitmap, std::uint32_t offset, std::int64_t& row, std::int64_t& byte) {
    if (bitmap.width < 320) {
        row = offset / 40;
        byte = static_cast<std::int64_t>(offset % 40) - (320 - bitmap.width) / 16;
    } else {
        const std::uint32_t line = (bitmap.width + 7U) / 8U;
        row = offset / line;
        byte = offset % line;
    }
}

void sculpt_put(const bitmap_header& bitmap, plane_buffers& planes, std::size_t plane, std::int64_t row,
                std::int64_t byte, std::uint8_t value, bool xor_values) {
    std::uint8_t* target = kept_plane(bitmap, planes, plane);
    if (target == nullptr || row < 0 || row >= bitmap.height || byte < 0 ||
        static_cast<std::uint64_t>(byte) >= bitmap.row_bytes) {
        return;
    }
    std::uint8_t& at = target[static_cast<std::size_t>(row) * bitmap.row_bytes + static_cast<std::size_t>(byte)];
    at = xor_values ? static_cast<std::uint8_t>(at ^ value) : value;
}

bool sculpt(std::span<const std::uint8_t> dlta, const bitmap_header& bitmap, plane_buffers& planes) {
    delta_reader in{dlta};
    const std::size_t plane_count = bitmap.plane_count;
    while (true) {
        const std::uint32_t code = in.take(2);
        if (in.failed) {
            return false;
        }
        if (code != 1 && code != 2) {
            return true;  // 0 ends the list, and so does a code nobody defined
        }
        const bool xor_values = in.take(2) != 0;
        const std::uint32_t rows = in.take(2);
        const std::uint32_t bytes = code == 1 ? 1 : in.take(2);
        const std::uint32_t groups = in.take(2);
        const std::uint64_t group_data = std::uint64_t{rows} * plane_count * bytes;
        for (std::uint32_t g = 0; g < groups && !in.failed; ++g) {
            const std::uint32_t offset = in.take(2);
            if (in.failed || group_data > dlta.size() - in.at) {
                return false;
            }
            std::int64_t row = 0;
            std::int64_t byte = 0;
            sculpt_position(bitmap, offset, row, byte);
            for (std::uint32_t r = 0; r < rows; ++r) {
                for (std::size_t p = 0; p < plane_count; ++p) {
                    for (std::uint32_t b = 0; b < bytes; ++b) {
                        sculpt_put(bitmap, planes, p, row + r, byte + b, dlta[in.at++], xor_values);
                    }
                }
            }
            if (group_data % 2 != 0) {
                in.take(1);
            }
        }
        if (in.failed) {
            return false;
        }
    }
}

std::int16_t signed_word(std::uint32_t word) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(word)); }

// Ops 2 and 3: a cursor moves along each plane seen as one run of `element`-byte
// elements (longwords or words), whatever its rows.
bool cursor_delta(std::span<const std::uint8_t> dlta, const bitmap_header& bitmap, plane_buffers& planes,
                  std::size_t element) {
    constexpr std::size_t plane_lists = 8;
    if (dlta.size() < 4 * plane_lists) {
        return false;
    }
    const std::uint64_t plane_bytes = std::uint64_t{bitmap.row_bytes} * bitmap.height;
    const std::size_t plane_count = std::min(body_plane_count(bitmap), plane_lists);
    for (std::size_t p = 0; p < plane_count; ++p) {
        const std::uint32_t offset = read_be32(dlta.data() + 4 * p);
        if (offset == 0) {
            continue;
        }
        if (offset >= dlta.size()) {
            return false;
        }
        std::uint8_t* plane = kept_plane(bitmap, planes, p);
        // A longword over the plane's end keeps the bytes inside it.
        auto put = [&](std::uint64_t at, std::uint32_t value) {
            const std::uint64_t start = at * element;
            if (start >= plane_bytes) {
                return false;
            }
            const auto width = static_cast<std::size_t>(std::min<std::uint64_t>(element, plane_bytes - start));
            for (std::size_t i = 0; plane != nullptr && i < width; ++i) {
                plane[start + i] = static_cast<std::uint8_t>(value >> (8 * (element - 1 - i)));
            }
            return true;
        };
        delta_reader in{dlta, offset};
        std::uint64_t cursor = 0;
        // A list ends at its mark, or where too few bytes are left for another group.
        while (dlta.size() - in.at >= 4) {
            const std::int16_t group = signed_word(in.take(2));
            if (group == -1) {
                break;
            }
            if (group >= 0) {
                cursor += static_cast<std::uint64_t>(group);
                const std::uint32_t value = in.take(element);
                if (in.failed || !put(cursor, value)) {
                    return false;
                }
                continue;
            }
            cursor += static_cast<std::uint64_t>(-group - 1);
            const std::uint32_t count = in.take(2);
            if (std::uint64_t{count} * element > dlta.size() - in.at) {
                return false;
            }
            for (std::uint32_t k = 0; k < count; ++k) {
                if (!put(cursor + k, in.take(element))) {
                    return false;
                }
            }
            cursor += count > 0 ? count - 1 : 0;
        }
    }
    return true;
}

// Ops 4 and 'l': each plane's data words, and its (word, count) pairs, each a
// run down the word column from that word of the plane. The table's offsets
// count `pointer_unit` bytes.
bool word_column_lists(std::span<const std::uint8_t> dlta, const bitmap_header& bitmap, plane_buffers& planes,
                       std::uint64_t pointer_unit, bool xor_values) {
    constexpr std::size_t plane_lists = 8;
    if (dlta.size() < 8 * plane_lists) {
        return false;
    }
    const std::uint64_t plane_words = std::uint64_t{bitmap.row_bytes} * bitmap.height / 2;
    const std::size_t plane_count = std::min(body_plane_count(bitmap), plane_lists);
    for (std::size_t p = 0; p < plane_count; ++p) {
        const std::uint64_t data_at = read_be32(dlta.data() + 4 * p) * pointer_unit;
        const std::uint64_t pairs_at = read_be32(dlta.data() + 4 * (p + plane_lists)) * pointer_unit;
        if (data_at == 0) {
            continue;
        }
        if (data_at >= dlta.size() || pairs_at >= dlta.size()) {
            return false;
        }
        delta_reader data{dlta, static_cast<std::size_t>(data_at)};
        delta_reader pairs{dlta, static_cast<std::size_t>(pairs_at)};
        column_writer out = plane_column(bitmap, kept_plane(bitmap, planes, p), xor_values);
        out.width = 2;
        while (true) {
            const std::uint32_t word = pairs.take(2);
            if (word == 0xFFFF && !pairs.failed) {
                break;
            }
            const std::int16_t count = signed_word(pairs.take(2));
            if (pairs.failed || word >= plane_words) {
                return false;
            }
            const std::uint64_t row = std::uint64_t{word} * 2 / bitmap.row_bytes;
            out.column = std::size_t{word} * 2 % bitmap.row_bytes;
            if (count < 0) {
                const std::uint32_t value = data.take(2);
                const std::uint64_t end = std::min<std::uint64_t>(row + static_cast<std::uint64_t>(-count), out.height);
                for (std::uint64_t r = row; r < end; ++r) {
                    out.put(r, value, 2);
                }
            } else {
                if (std::uint64_t{2} * static_cast<std::uint64_t>(count) > dlta.size() - data.at) {
                    return false;
                }
                for (std::int16_t k = 0; k < count; ++k) {
                    out.put(row + static_cast<std::uint64_t>(k), data.take(2), 2);
                }
            }
            if (data.failed) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

std::uint32_t counted_bits(std::uint8_t operation, std::uint32_t bits) {
    std::uint32_t defined = 0;
    switch (operation) {
        case general_delta: defined = general_delta_bits; break;
        case byte_vertical_delta:
        case stereo_delta: defined = xor_bit; break;
        case short_long_vertical_delta:
        case word_vertical_delta: defined = long_data_bit; break;
        default: break;
    }
    return (bits & ~defined) == 0 ? bits : 0;
}

bool is_delta_operation(std::uint8_t operation, std::uint32_t bits) {
    switch (operation) {
        case long_delta:
        case short_delta:
        case byte_vertical_delta:
        case stereo_delta:
        case short_long_vertical_delta:
        case word_vertical_delta:
        case sculpt_delta:
        case word_column_delta: return true;
        case general_delta:
            // The one form the ANIM text gives code for; XOR may go with it.
            return (counted_bits(operation, bits) & ~xor_bit) == (run_length_bit | vertical_bit);
        default: return false;
    }
}

bool apply_delta(std::uint8_t operation, std::uint32_t bits, std::span<const std::uint8_t> dlta,
                 const bitmap_header& bitmap, plane_buffers& planes) {
    if (!is_delta_operation(operation, bits)) {
        return false;
    }
    bits = counted_bits(operation, bits);
    switch (operation) {
        case long_delta: return cursor_delta(dlta, bitmap, planes, 4);
        case short_delta: return cursor_delta(dlta, bitmap, planes, 2);
        case general_delta: return word_column_lists(dlta, bitmap, planes, 1, (bits & xor_bit) != 0);
        case byte_vertical_delta:
        case stereo_delta: return vertical(layout_of(byte_vertical_delta, bits), dlta, bitmap, planes);
        case short_long_vertical_delta:
        case word_vertical_delta: return vertical(layout_of(operation, bits), dlta, bitmap, planes);
        case sculpt_delta: return sculpt(dlta, bitmap, planes);
        default: return word_column_lists(dlta, bitmap, planes, 2, false);  // word_column_delta
    }
}

}  // namespace vexlora::detail
