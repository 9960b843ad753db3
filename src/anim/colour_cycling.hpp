#pragma once
// Colour cycling of a still picture (CRNG, CCRT, DRNG): the palette turns at
// each range's own rate, in ticks of 1/60 s, over one loop that returns to its
// start where it can.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "anim/frame_timing.hpp"
#include "iff/picture_form.hpp"
#include "ilbm/bitmap_header.hpp"
#include "ilbm/display_mode.hpp"
#include "ilbm/palette.hpp"

namespace vexlora::detail {

// A ring of colour cells that moves one cell a step; registers take the colour in their cell.
struct cycle_range {
    std::vector<rgb_entry> cells;  // as at tick 0
    struct register_cell {
        std::size_t cell = 0;
        std::size_t entry = 0;
    };
    std::vector<register_cell> registers;  // in cell order: the higher cell of a register wins
    bool forward = true;                   // towards higher cells
    std::uint32_t step_ticks = 1;
};

struct colour_cycle {
    std::vector<cycle_range> ranges;  // in file order: a later one wins where they overlap
    std::uint32_t loop_ticks = 0;
};

// The longest loop made, 20 s.
constexpr std::uint32_t max_cycle_ticks = 1200;

// The palette registers a range may turn: those the pixels can reach, and for
// EHB and HAM only the base registers.
std::size_t cycling_registers(const chunk_index& chunks, const bitmap_header& bitmap, display_mode mode);

// The ranges that move, from every CRNG, CCRT and DRNG of the FORM between
// `start` and `end`; no ranges when none does. `colours` is the picture's palette.
colour_cycle read_colour_cycle(std::span<const std::uint8_t> file, std::size_t start, std::size_t end,
                               const palette& colours, std::size_t registers);

// Ticks of the loop at which the palette changes: tick 0 and every step of a range.
bool is_cycle_step(const colour_cycle& cycle, std::uint32_t tick);

// The next step after `tick`, or the loop's end.
std::uint32_t next_cycle_step(const colour_cycle& cycle, std::uint32_t tick);

// `colours` (the picture's palette) turned as it stands at `tick`.
void apply_colour_cycle(const colour_cycle& cycle, std::uint32_t tick, palette& colours);

}  // namespace vexlora::detail
