/*
 * Turns a PCHG chunk into palette changes taken from its data as the rows go by. read_pchg checks
 * the header, sets up the change stream, packed or plain, and reads the line mask from its front;
 * apply_pchg then walks the mask and takes one record from the stream for each set bit. Both keep
 * their place in pchg_changes and nothing here rewinds it, so read_pchg must come first and rows
 * must be asked for in rising order.
 */
#include "ilbm/line_palettes_pchg.hpp"

#include <algorithm>
#include <array>

namespace vexlora::detail {

namespace {

constexpr std::size_t pchg_header_size = 20;
constexpr std::uint16_t small_changes = 1;
constexpr std::uint16_t big_changes_flag = 2;

bool next_word(change_stream& s, std::uint16_t& word) {
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    if (!s.next(high) || !s.next(low)) {
        return false;
    }
    word = static_cast<std::uint16_t>(high << 8 | low);
    return true;
}

// Line numbers can be negative or past the picture: with height 200, -5 gives row 0 and 300 gives
// 200.
std::size_t rows_from(std::int64_t line, std::size_t height) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(line, 0, static_cast<std::int64_t>(height)));
}

// One record, on a copy: a line whose changes end early keeps its palette.
bool apply_record(pchg_changes& pchg, std::size_t registers, std::span<rgb_entry> colours) {
    // Room for 256 entries, so `colours` must not hold more.
    std::array<rgb_entry, 256> changed{};
    std::copy(colours.begin(), colours.end(), changed.begin());
    change_stream& s = pchg.changes;
    const auto set = [&](std::size_t reg, rgb_entry colour) {
        // Changes to other registers are dropped only after their bytes are read, which keeps the
        // stream in step.
        if (reg < registers && reg < colours.size()) {
            changed[reg] = colour;
        }
    };
    if (pchg.big_changes) {
        std::uint16_t count = 0;
        if (!next_word(s, count)) {
            return false;
        }
        for (std::uint16_t i = 0; i < count; ++i) {
            std::uint16_t reg = 0;
            std::uint8_t alpha = 0;
            rgb_entry colour;
            // Red, then blue, then green.
            if (!next_word(s, reg) || !s.next(alpha) || !s.next(colour.red) || !s.next(colour.blue) ||
                !s.next(colour.green)) {
                return false;
            }
            set(reg, colour);
        }
    } else {
        std::uint8_t low_count = 0;
        std::uint8_t high_count = 0;
        if (!s.next(low_count) || !s.next(high_count)) {
            return false;
        }
        // The second group changes registers 16 to 31.
        for (std::size_t i = 0; i < std::size_t{low_count} + high_count; ++i) {
            // The top four bits pick the register: 0x3F00 changes register 3 in the first group,
            // 19 in the second.
            std::uint16_t word = 0;
            if (!next_word(s, word)) {
                return false;
            }
            set((word >> 12U) + (i < low_count ? 0 : 16), colour_of_word(word));
        }
    }
    std::copy_n(changed.begin(), colours.size(), colours.begin());
    return true;
}

// The first line is the top bit of its word: i = 33 is bit 30 of word 1.
bool mask_bit(const pchg_changes& pchg, std::size_t i) {
    return (pchg.line_mask[i / 32] >> (31 - i % 32) & 1U) != 0;
}

}  // namespace

// Returns the row from which the changes are lost, 0 when the header is unusable, or nothing when
// the mask was read whole.
std::optional<std::size_t> read_pchg(const chunk_ref& chunk, std::size_t height, pchg_changes& pchg) {
    if (chunk.size < pchg_header_size) {
        return 0;
    }
    const std::uint8_t* header = chunk.data;
    const std::uint16_t compression = read_be16(header);
    const std::uint16_t flags = read_be16(header + 2);
    // Signed, so 0xFFFE is line -2, above the picture.
    pchg.start_line = static_cast<std::int16_t>(read_be16(header + 4));
    pchg.line_count = read_be16(header + 6);
    // Both sizes flagged: the small ones, as the reference readers take them.
    if ((flags & (small_changes | big_changes_flag)) == 0) {
        return 0;
    }
    pchg.big_changes = (flags & small_changes) == 0;

    const std::span<const std::uint8_t> rest(chunk.data + pchg_header_size, chunk.size - pchg_header_size);
    if (compression == 0) {
        pchg.changes = {rest, {}, 0, rest.size()};
    } else if (compression == 1 && rest.size() >= 8) {
        const std::uint64_t tree_size = read_be32(rest.data());
        const std::uint64_t original_size = read_be32(rest.data() + 4);
        if (tree_size < 2 || tree_size > rest.size() - 8) {
            return 0;
        }
        // An odd tree size is rounded down to whole words, 7 to 6, but the packed data still
        // starts after all 7 bytes.
        const std::span<const std::uint8_t> tree = rest.subspan(8, static_cast<std::size_t>(tree_size / 2 * 2));
        pchg.changes = {rest.subspan(8 + static_cast<std::size_t>(tree_size)), tree, 0, original_size};
    } else {
        return 0;
    }

    // Rounded up to whole words: 33 lines take two.
    pchg.line_mask.resize((pchg.line_count + 31) / 32);
    for (std::uint32_t& word : pchg.line_mask) {
        std::uint16_t high = 0;
        std::uint16_t low = 0;
        if (!next_word(pchg.changes, high) || !next_word(pchg.changes, low)) {
            return rows_from(pchg.start_line, height);
        }
        word = std::uint32_t{high} << 16 | low;
    }
    return std::nullopt;
}

pchg_step apply_pchg(pchg_changes& pchg, std::int64_t last_line, std::size_t height, std::size_t registers,
                     std::span<rgb_entry> colours) {
    pchg_step step;
    for (; pchg.next_record < pchg.line_count; ++pchg.next_record) {
        // A line with a clear bit has no record, so nothing is read for it.
        if (!mask_bit(pchg, pchg.next_record)) {
            continue;
        }
        const std::int64_t line = pchg.start_line + static_cast<std::int64_t>(pchg.next_record);
        if (line > last_line) {
            // The record stays unread for a later row.
            break;
        }
        if (line >= static_cast<std::int64_t>(height)) {
            pchg.next_record = pchg.line_count;
            break;
        }
        if (!apply_record(pchg, registers, colours)) {
            // Records already applied in this call stay, and `changed` still reports them.
            step.damaged_from = rows_from(line, height);
            pchg.next_record = pchg.line_count;
            break;
        }
        step.changed = true;
    }
    return step;
}

std::uint64_t pchg_mask_bytes(const chunk_ref& chunk) {
    return chunk.size >= 8 ? (std::uint64_t{read_be16(chunk.data + 6)} + 31) / 32 * 4 : 0;
}

}  // namespace vexlora::detail
