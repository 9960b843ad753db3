#pragma once
// TVPaint's TVDC deltas (DEEP compression 5): each element of a row is its own line
// of 4-bit codes, each a step by one of TVDC's 16 deltas or, where the delta is 0, a
// run of the value held, its length in the next code. Lines end on a byte boundary.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "iff/chunk_index.hpp"
#include "kinds/deep.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

using tvdc_table = std::array<std::int16_t, 16>;

// TVDC's table of deltas, or nothing with an error note.
std::optional<tvdc_table> read_tvdc_table(const chunk_index& index, note_list& notes);

// What decoding rows `width` pixels wide holds: a byte table and the element lines.
std::uint64_t tvdc_working_bytes(std::uint64_t width);

// What a byte of TVDC nibbles does to the line it is in.
struct tvdc_byte_effect {
    std::uint8_t first_value;    // added to the value held by the first nibble
    std::uint8_t value;          // by both
    std::uint8_t first_advance;  // samples the first nibble decodes
    std::uint8_t advance;        // both
};

// Rows of TVDC deltas, from the body's start on; its tables are made at the first row.
struct tvdc_rows {
    tvdc_table deltas{};
    deep_layout layout;
    std::size_t width = 0;
    std::vector<tvdc_byte_effect> effects{};  // [256 * counting + byte]: counting when its first nibble is a count
    unsigned run_codes = 0;                   // bit i: delta i marks a run
    std::vector<std::uint8_t> lines{};        // red, green, blue, then one for elements that are no colour
    std::size_t line_stride = 0;
};

// The next row from `body` at `at` (moved past it) into `width` RGB pixels at `out`.
// False when the body ends inside the row: the samples it decoded are kept, the rest 0.
bool unpack_tvdc_row(tvdc_rows& rows, std::span<const std::uint8_t> body, std::size_t& at, std::uint8_t* out);

}  // namespace vexlora::detail
