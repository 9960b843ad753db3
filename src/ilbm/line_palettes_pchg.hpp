#pragma once
// PCHG: a mask of the lines that change the palette, from a start line on, and each
// such line's changes, 12-bit small ones (registers 0-31) or 24-bit big ones, raw or
// Huffman-packed. Read a line at a time as the rows are coloured.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "iff/chunk_index.hpp"
#include "ilbm/line_palettes_pchg_stream.hpp"
#include "ilbm/palette.hpp"

namespace vexlora::detail {

// A 12-bit colour, 0RGB, each gun widened as v * 17: PCHG's small changes, and the
// palettes of SHAM, CTBL and BEAM.
inline std::uint8_t widen_nibble(unsigned nibble) {
    return static_cast<std::uint8_t>((nibble & 0xFU) * 17);
}
inline rgb_entry colour_of_word(std::uint16_t word) {
    return {widen_nibble(word >> 8U), widen_nibble(word >> 4U), widen_nibble(word)};
}

struct pchg_changes {
    change_stream changes;
    bool big_changes = false;
    std::int64_t start_line = 0;
    std::vector<std::uint32_t> line_mask;  // one bit a line, the first line in the top bit of the first word
    std::size_t line_count = 0;
    std::size_t next_record = 0;           // index into the mask of the next line to look at
};

// The header and line mask of a picture of `height` rows. Nothing when they are sound;
// else the row from which the picture keeps its palette.
std::optional<std::size_t> read_pchg(const chunk_ref& chunk, std::size_t height, pchg_changes& pchg);

struct pchg_step {
    bool changed = false;
    std::optional<std::size_t> damaged_from;  // the row a record gave out on
};

// Applies every line's changes up to `last_line` (row 0 also takes those above the
// picture) to `colours`, where a register is below `registers`.
pchg_step apply_pchg(pchg_changes& pchg, std::int64_t last_line, std::size_t height, std::size_t registers,
                     std::span<rgb_entry> colours);

// The bytes of a PCHG's line mask, for the memory budget.
std::uint64_t pchg_mask_bytes(const chunk_ref& chunk);

}  // namespace vexlora::detail
