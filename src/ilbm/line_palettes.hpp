#pragma once
// Palettes that change from one line to the next: PCHG (both compressions, both
// change sizes), SHAM (sliced HAM), CTBL and BEAM (dynamic HAM and hires) and the
// Atari ST's RAST. Each row's changes are read from the chunk as the row is
// converted: only the row's own palette is held, and for RAST which record starts
// on each row, never a table of every line's colours.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "iff/chunk_index.hpp"
#include "ilbm/bitmap_header.hpp"
#include "ilbm/line_palettes_pchg.hpp"
#include "ilbm/palette.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// The chunks read_line_palettes looks for, the one that wins first.
inline constexpr std::array<fourcc, 5> line_palette_chunk_ids = {ids::pchg, ids::ctbl, ids::beam, ids::sham, ids::rast};

// In the order of line_palette_chunk_ids.
enum class line_palette_kind : std::uint8_t { pchg, ctbl, beam, sham, rast };

struct line_palettes {
    line_palette_kind kind = line_palette_kind::pchg;
    fourcc chunk_id = 0;
    std::size_t height = 0;
    std::size_t registers = 0;  // palette entries that exist: changes to others are ignored

    pchg_changes pchg;

    // SHAM, CTBL, BEAM and RAST: 12-bit colours, `colours_per_line` a palette, from `table`;
    // RAST's palettes each begin with the line they start on.
    std::span<const std::uint8_t> table;
    std::size_t colours_per_line = 16;
    std::size_t palette_count = 0;
    std::size_t palettes_needed = 0;
    bool pairs_of_rows = false;  // interlaced SHAM: a palette for every two rows

    // RAST: for each row, the record that starts there or no_rast_record; and the
    // line of a record cut short, from which nothing more is known.
    std::vector<std::uint32_t> rast_starts;
    std::optional<std::size_t> rast_cut_line;

    // Where the chunk gave out: rows from here on keep the palette they had.
    std::optional<std::size_t> damaged_from;
};

constexpr std::uint32_t no_rast_record = 0xFFFFFFFF;

// The line palettes of the picture, or nothing when it has none. PCHG wins over
// CTBL, CTBL over BEAM, BEAM over SHAM, SHAM over RAST. `registers` is the palette's length;
// `lace` CAMG's flag. `after_body` is what follows the BODY's data in the file,
// where an Atari ST writer may have put RAST without a pad byte.
std::optional<line_palettes> read_line_palettes(const chunk_index& index, std::size_t height, std::size_t registers,
                                                bool lace, std::span<const std::uint8_t> after_body = {});

// Bytes the reader holds while converting a picture of `height` rows, for the memory budget.
std::uint64_t line_palette_bytes(const chunk_index& index, std::size_t height);

// Changes `colours` (256 entries, as the pixels are looked up) to row y's palette.
// Rows must come in order from 0. True when anything may have changed.
bool apply_line_palette(line_palettes& lines, std::size_t y, std::span<rgb_entry> colours);

// The one warning of a damaged chunk, if it was.
void note_line_palette_damage(const line_palettes& lines, note_list& notes);

}  // namespace vexlora::detail
