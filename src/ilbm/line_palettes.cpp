#include "ilbm/line_palettes.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::size_t pchg_header_size = 20;
constexpr std::uint16_t small_changes = 1;
constexpr std::uint16_t big_changes_flag = 2;

std::uint8_t widen_nibble(unsigned nibble) {
    return static_cast<std::uint8_t>((nibble & 0xFU) * 17);
}

// A 12-bit colour, 0RGB.
rgb_entry colour_of_word(std::uint16_t word) {
    return {widen_nibble(word >> 8U), widen_nibble(word >> 4U), widen_nibble(word)};
}

// The Atari STE's 4-bit guns keep their lowest bit on top: 8 is 1, 1 is 2.
rgb_entry colour_of_ste_word(std::uint16_t word) {
    const auto gun = [](unsigned nibble) { return widen_nibble((nibble & 7U) << 1U | (nibble >> 3U & 1U)); };
    return {gun(word >> 8U & 0xFU), gun(word >> 4U & 0xFU), gun(word & 0xFU)};
}

constexpr std::size_t rast_record = 34;  // the line, then 16 colours

std::int16_t tree_word(const change_stream& s, std::size_t node) {
    return static_cast<std::int16_t>(read_be16(s.tree.data() + 2 * node));
}

bool next_word(change_stream& s, std::uint16_t& word) {
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    if (!s.next(high) || !s.next(low)) {
        return false;
    }
    word = static_cast<std::uint16_t>(high << 8 | low);
    return true;
}

std::size_t rows_from(std::int64_t line, std::size_t height) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(line, 0, static_cast<std::int64_t>(height)));
}

line_palettes damaged(line_palettes lines, std::size_t row) {
    lines.damaged_from = row;
    return lines;
}

line_palettes read_pchg(const chunk_ref& chunk, line_palettes lines) {
    if (chunk.size < pchg_header_size) {
        return damaged(std::move(lines), 0);
    }
    const std::uint8_t* header = chunk.data;
    const std::uint16_t compression = read_be16(header);
    const std::uint16_t flags = read_be16(header + 2);
    lines.start_line = static_cast<std::int16_t>(read_be16(header + 4));
    lines.line_count = read_be16(header + 6);
    // Both sizes flagged: the small ones, as the reference readers take them.
    if ((flags & (small_changes | big_changes_flag)) == 0) {
        return damaged(std::move(lines), 0);
    }
    lines.big_changes = (flags & small_changes) == 0;

    const std::span<const std::uint8_t> rest(chunk.data + pchg_header_size, chunk.size - pchg_header_size);
    if (compression == 0) {
        lines.changes = {rest, {}, 0, rest.size()};
    } else if (compression == 1 && rest.size() >= 8) {
        const std::uint64_t tree_size = read_be32(rest.data());
        const std::uint64_t original_size = read_be32(rest.data() + 4);
        if (tree_size < 2 || tree_size > rest.size() - 8) {
            return damaged(std::move(lines), 0);
        }
        const std::span<const std::uint8_t> tree = rest.subspan(8, static_cast<std::size_t>(tree_size / 2 * 2));
        lines.changes = {rest.subspan(8 + static_cast<std::size_t>(tree_size)), tree, 0, original_size};
    } else {
        return damaged(std::move(lines), 0);
    }

    // One bit a line, the first line in the top bit of the first word.
    lines.line_mask.resize((lines.line_count + 31) / 32);
    for (std::uint32_t& word : lines.line_mask) {
        std::uint16_t high = 0;
        std::uint16_t low = 0;
        if (!next_word(lines.changes, high) || !next_word(lines.changes, low)) {
            const std::size_t row = rows_from(lines.start_line, lines.height);
            return damaged(std::move(lines), row);
        }
        word = std::uint32_t{high} << 16 | low;
    }
    return lines;
}

// BEAM's colours a row: as many as its size gives each row when it is a whole
// number of rows of at most 32 colours (the registers of the machines that showed
// it), else 16 as in CTBL. The size is the file's own word on it: a CMAP's count
// says nothing of the table, and a table read with too many colours a row would
// slide every later row's palette.
std::size_t beam_colours_per_line(std::size_t table_size, std::size_t height) {
    if (height == 0 || table_size % (2 * height) != 0) {
        return 16;
    }
    const std::size_t colours = table_size / (2 * height);
    return colours >= 1 && colours <= 32 ? colours : 16;
}

// SHAM (after its version word), CTBL and BEAM: a table of 12-bit palettes.
line_palettes read_table(const chunk_ref& chunk, std::size_t skipped, line_palettes lines, bool lace) {
    if (chunk.size < skipped) {
        lines.palette_count = 0;
        return damaged(std::move(lines), 0);
    }
    lines.table = {chunk.data + skipped, chunk.size - skipped};
    const std::size_t height = lines.height;
    if (lines.kind == line_palette_kind::ctbl && lines.table.size() >= std::uint64_t{64} * height && height > 0) {
        lines.colours_per_line = 32;
    }
    if (lines.kind == line_palette_kind::beam) {
        lines.colours_per_line = beam_colours_per_line(lines.table.size(), height);
    }
    lines.palette_count = lines.table.size() / (2 * lines.colours_per_line);
    lines.palettes_needed = height;
    if (lines.kind == line_palette_kind::sham && height > 1) {
        // A palette a row or a pair of rows, as the size says; where it says neither, as LACE does.
        if (lines.palette_count == height / 2 || lines.palette_count == (height + 1) / 2) {
            lines.pairs_of_rows = true;
            lines.palettes_needed = lines.palette_count;
        } else if (lines.palette_count != height && lace) {
            lines.pairs_of_rows = true;
            lines.palettes_needed = (height + 1) / 2;
        }
    }
    return lines;
}

// One PCHG record, on a copy: a line whose changes end early keeps its palette.
bool apply_record(line_palettes& lines, std::span<rgb_entry> colours) {
    std::array<rgb_entry, 256> changed{};
    std::copy(colours.begin(), colours.end(), changed.begin());
    change_stream& s = lines.changes;
    const auto set = [&](std::size_t reg, rgb_entry colour) {
        if (reg < lines.registers && reg < colours.size()) {
            changed[reg] = colour;
        }
    };
    if (lines.big_changes) {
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

bool mask_bit(const line_palettes& lines, std::size_t i) {
    return (lines.line_mask[i / 32] >> (31 - i % 32) & 1U) != 0;
}

// Applies every record of a line up to `last_line`.
bool apply_pchg(line_palettes& lines, std::int64_t last_line, std::span<rgb_entry> colours) {
    bool changed = false;
    for (; lines.next_record < lines.line_count; ++lines.next_record) {
        if (!mask_bit(lines, lines.next_record)) {
            continue;
        }
        const std::int64_t line = lines.start_line + static_cast<std::int64_t>(lines.next_record);
        if (line > last_line) {
            break;
        }
        if (line >= static_cast<std::int64_t>(lines.height)) {
            lines.next_record = lines.line_count;
            break;
        }
        if (!apply_record(lines, colours)) {
            lines.damaged_from = rows_from(line, lines.height);
            lines.next_record = lines.line_count;
            break;
        }
        changed = true;
    }
    return changed;
}

// RAST's records may be stored in any order of their lines (0, 102, 171, 69 in a
// real file): each holds from its line on, so they are applied in line order.
// Of two for one line the later stored wins; lines below the picture are dropped.
line_palettes read_rast(const chunk_ref& chunk, line_palettes lines) {
    lines.table = {chunk.data, chunk.size};
    lines.palette_count = chunk.size / rast_record;
    lines.rast_starts.assign(lines.height, no_rast_record);
    for (std::size_t k = 0; k < lines.palette_count; ++k) {
        const std::size_t line = read_be16(lines.table.data() + k * rast_record);
        if (line < lines.height) {
            lines.rast_starts[line] = static_cast<std::uint32_t>(k);
        }
    }
    if (lines.table.size() % rast_record >= 2) {
        lines.rast_cut_line = read_be16(lines.table.data() + lines.palette_count * rast_record);
    }
    return lines;
}

bool apply_rast(line_palettes& lines, std::size_t y, std::span<rgb_entry> colours) {
    const std::uint32_t k = y < lines.rast_starts.size() ? lines.rast_starts[y] : no_rast_record;
    if (k != no_rast_record) {
        const std::uint8_t* record = lines.table.data() + std::size_t{k} * rast_record;
        for (std::size_t reg = 0; reg < 16 && reg < lines.registers && reg < colours.size(); ++reg) {
            colours[reg] = colour_of_ste_word(read_be16(record + 2 + 2 * reg));
        }
    }
    // A record cut short: from its line on, nothing more is known.
    if (lines.rast_cut_line && *lines.rast_cut_line <= y) {
        lines.damaged_from = y;
    }
    return k != no_rast_record;
}

bool apply_table(line_palettes& lines, std::size_t y, std::span<rgb_entry> colours) {
    if (lines.pairs_of_rows && y % 2 != 0) {
        return false;
    }
    const std::size_t k = lines.pairs_of_rows ? y / 2 : y;
    if (k >= lines.palette_count) {
        if (lines.palette_count < lines.palettes_needed) {
            lines.damaged_from = y;
        }
        return false;
    }
    const std::uint8_t* palette = lines.table.data() + k * lines.colours_per_line * 2;
    for (std::size_t reg = 0; reg < lines.colours_per_line && reg < lines.registers && reg < colours.size(); ++reg) {
        colours[reg] = colour_of_word(read_be16(palette + 2 * reg));
    }
    return true;
}

}  // namespace

bool change_stream::next(std::uint8_t& byte) {
    if (left == 0) {
        return false;
    }
    if (tree.empty()) {
        if (position >= data.size()) {
            return false;
        }
        byte = data[static_cast<std::size_t>(position++)];
        --left;
        return true;
    }
    // A node's 1-branch is its own word: a leaf value, or a backward offset to the
    // next node. Its 0-branch is the word before it: a leaf when flagged 0x100.
    const std::size_t last = tree.size() / 2 - 1;
    std::size_t node = last;
    while (position < std::uint64_t{data.size()} * 8) {
        const bool one = (data[static_cast<std::size_t>(position / 8)] >> (7 - position % 8) & 1U) != 0;
        ++position;
        if (one) {
            const std::int16_t word = tree_word(*this, node);
            if (word >= 0) {
                byte = static_cast<std::uint8_t>(word);
                --left;
                return true;
            }
            const std::size_t back = static_cast<std::size_t>(-(word / 2));
            if (back > node) {
                return false;
            }
            node -= back;
        } else {
            if (node == 0) {
                return false;
            }
            --node;
            const std::int16_t word = tree_word(*this, node);
            if (word >= 0 && (word & 0x100) != 0) {
                byte = static_cast<std::uint8_t>(word);
                --left;
                return true;
            }
        }
    }
    return false;
}

std::optional<line_palettes> read_line_palettes(const chunk_index& index, std::size_t height, std::size_t registers,
                                                bool lace, std::span<const std::uint8_t> after_body) {
    static constexpr struct {
        fourcc id;
        line_palette_kind kind;
    } order[] = {{ids::pchg, line_palette_kind::pchg},
                 {ids::ctbl, line_palette_kind::ctbl},
                 {ids::beam, line_palette_kind::beam},
                 {ids::sham, line_palette_kind::sham},
                 {ids::rast, line_palette_kind::rast}};
    for (const auto& candidate : order) {
        const chunk_ref* found = index.find(candidate.id);
        chunk_ref chunk = found == nullptr ? chunk_ref{} : *found;
        if (found == nullptr && candidate.kind == line_palette_kind::rast && after_body.size() >= 8 &&
            read_be32(after_body.data()) == ids::rast) {
            // Written straight after an odd-sized BODY, without its pad byte.
            const std::uint64_t size = read_be32(after_body.data() + 4);
            chunk = {after_body.data() + 8, static_cast<std::uint32_t>(std::min<std::uint64_t>(size, after_body.size() - 8))};
        } else if (found == nullptr) {
            continue;
        }
        line_palettes lines;
        lines.kind = candidate.kind;
        lines.chunk_id = candidate.id;
        lines.height = height;
        lines.registers = registers;
        switch (candidate.kind) {
            case line_palette_kind::pchg: return read_pchg(chunk, std::move(lines));
            case line_palette_kind::ctbl:
            case line_palette_kind::beam: return read_table(chunk, 0, std::move(lines), lace);
            case line_palette_kind::sham: return read_table(chunk, 2, std::move(lines), lace);
            case line_palette_kind::rast: return read_rast(chunk, std::move(lines));
        }
    }
    return std::nullopt;
}

std::uint64_t line_palette_bytes(const chunk_index& index, std::size_t height) {
    // RAST's record a row, whether in the index or straight after the BODY.
    std::uint64_t bytes = sizeof(std::array<rgb_entry, 256>) + std::uint64_t{sizeof(std::uint32_t)} * height;
    const chunk_ref* pchg = index.find(ids::pchg);
    if (pchg != nullptr && pchg->size >= 8) {
        bytes += (std::uint64_t{read_be16(pchg->data + 6)} + 31) / 32 * 4;
    }
    return bytes;
}

bool apply_line_palette(line_palettes& lines, std::size_t y, std::span<rgb_entry> colours) {
    if (lines.damaged_from) {
        return false;
    }
    switch (lines.kind) {
        // Row 0 also takes the lines above the picture.
        case line_palette_kind::pchg: return apply_pchg(lines, static_cast<std::int64_t>(y), colours);
        case line_palette_kind::ctbl:
        case line_palette_kind::beam:
        case line_palette_kind::sham: return apply_table(lines, y, colours);
        case line_palette_kind::rast: return apply_rast(lines, y, colours);
    }
    return false;
}

void note_line_palette_damage(const line_palettes& lines, note_list& notes) {
    if (lines.damaged_from) {
        note_warning(notes,
                     fourcc_text(lines.chunk_id) + " chunk is damaged: rows from " +
                         std::to_string(*lines.damaged_from) + " on keep the palette they had.",
                     note_code::damaged_line_palette);
    }
}
