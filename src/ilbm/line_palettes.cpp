#include "ilbm/line_palettes.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace vexlora::detail {

namespace {

// The Atari STE's 4-bit guns keep their lowest bit on top: 8 is 1, 1 is 2.
rgb_entry colour_of_ste_word(std::uint16_t word) {
    const auto gun = [](unsigned nibble) { return widen_nibble((nibble & 7U) << 1U | (nibble >> 3U & 1U)); };
    return {gun(word >> 8U & 0xFU), gun(word >> 4U & 0xFU), gun(word & 0xFU)};
}

constexpr std::size_t rast_record = 34;  // the line, then 16 colours

line_palettes damaged(line_palettes lines, std::size_t row) {
    lines.damaged_from = row;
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

std::optional<line_palettes> read_line_palettes(const chunk_index& index, std::size_t height, std::size_t registers,
                                                bool lace, std::span<const std::uint8_t> after_body) {
    for (std::size_t k = 0; k < line_palette_chunk_ids.size(); ++k) {
        const fourcc id = line_palette_chunk_ids[k];
        const auto kind = static_cast<line_palette_kind>(k);
        const chunk_ref* found = index.find(id);
        chunk_ref chunk = found == nullptr ? chunk_ref{} : *found;
        if (found == nullptr && kind == line_palette_kind::rast && after_body.size() >= 8 &&
            read_be32(after_body.data()) == ids::rast) {
            // Written straight after an odd-sized BODY, without its pad byte.
            const std::uint64_t size = read_be32(after_body.data() + 4);
            chunk = {after_body.data() + 8, static_cast<std::uint32_t>(std::min<std::uint64_t>(size, after_body.size() - 8))};
        } else if (found == nullptr) {
            continue;
        }
        line_palettes lines;
        lines.kind = kind;
        lines.chunk_id = id;
        lines.height = height;
        lines.registers = registers;
        switch (kind) {
            case line_palette_kind::pchg:
                lines.damaged_from = read_pchg(chunk, height, lines.pchg);
                return lines;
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
    if (pchg != nullptr) {
        bytes += pchg_mask_bytes(*pchg);
    }
    return bytes;
}

bool apply_line_palette(line_palettes& lines, std::size_t y, std::span<rgb_entry> colours) {
    if (lines.damaged_from) {
        return false;
    }
    switch (lines.kind) {
        // Row 0 also takes the lines above the picture.
        case line_palette_kind::pchg: {
            const pchg_step step =
                apply_pchg(lines.pchg, static_cast<std::int64_t>(y), lines.height, lines.registers, colours);
            lines.damaged_from = step.damaged_from;
            return step.changed;
        }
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

}  // namespace vexlora::detail
