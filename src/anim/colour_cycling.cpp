/*
 * Turns the colour cycling chunks of a picture into rings of colours and works out the palette at
 * a given tick. read_colour_cycle walks the chunks, hands each known kind to its own reader and
 * keeps the ranges that move; loop_length then sets how long the loop runs. Callers go from step
 * to step with next_cycle_step and turn a palette with apply_colour_cycle, which works from the
 * stored cells and so needs no earlier tick to have been applied. The register limit from
 * cycling_registers has to be known before the ranges are read.
 */
#include "anim/colour_cycling.hpp"

#include <algorithm>
#include <numeric>
#include <optional>

#include "iff/chunk_walk.hpp"

namespace vexlora::detail {

namespace {

constexpr std::uint32_t full_rate = 16384;  // one step a tick
constexpr std::uint32_t no_rate = 36;       // DPaint's "no rate"

// Rounds 16384 / rate to the nearest whole tick: rate 8192 gives (16384 + 4096) / 8192 = 2 ticks,
// rate 1 gives 16384. Nothing means that the range stands still.
std::optional<std::uint32_t> step_ticks_for_rate(std::uint32_t rate) {
    if (rate == 0 || rate == no_rate) {
        return std::nullopt;
    }
    rate = std::min(rate, full_rate);
    return std::max<std::uint32_t>(1, (full_rate + rate / 2) / rate);
}

// A range over consecutive registers, low to high.
std::optional<cycle_range> register_range(std::size_t low, std::size_t high, const palette& colours,
                                          std::size_t registers, bool forward, std::uint32_t step_ticks) {
    // Tested first, as registers - 1 would wrap round at zero and leave `high` unclamped.
    if (registers == 0) {
        return std::nullopt;
    }
    high = std::min(high, registers - 1);
    // Also drops a range wholly above the limit: 20 to 31 with 16 registers has `high` clamped to
    // 15, below `low`. A ring made here therefore has at least two cells.
    if (low >= high) {
        return std::nullopt;
    }
    cycle_range range;
    range.forward = forward;
    range.step_ticks = step_ticks;
    for (std::size_t entry = low; entry <= high; ++entry) {
        range.cells.push_back(entry < colours.size() ? colours[entry] : rgb_entry{});
        range.registers.push_back({entry - low, entry});
    }
    return range;
}

std::optional<cycle_range> read_crng(chunk_ref chunk, const palette& colours, std::size_t registers) {
    if (chunk.size < 8) {
        return std::nullopt;
    }
    const std::uint16_t flags = read_be16(chunk.data + 4);
    // Bits above reverse are garbage from some writers (AMOS): such a range does not move.
    if ((flags & 1) == 0 || (flags & ~3U) != 0) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> step = step_ticks_for_rate(read_be16(chunk.data + 2));
    if (!step) {
        return std::nullopt;
    }
    return register_range(chunk.data[6], chunk.data[7], colours, registers, (flags & 2) == 0, *step);
}

std::optional<cycle_range> read_ccrt(chunk_ref chunk, const palette& colours, std::size_t registers) {
    if (chunk.size < 12) {
        return std::nullopt;
    }
    const auto direction = static_cast<std::int16_t>(read_be16(chunk.data));
    const auto seconds = static_cast<std::int32_t>(read_be32(chunk.data + 4));
    const auto microseconds = static_cast<std::int32_t>(read_be32(chunk.data + 8));
    // Summed in 64 bits, which also hold the product by 60 below for whatever the two 32-bit
    // fields contain.
    const std::int64_t interval = std::int64_t{seconds} * 1000000 + microseconds;
    if ((direction != 1 && direction != -1) || interval <= 0) {
        return std::nullopt;
    }
    // At most a step a tick, at least one every 16384 ticks, as CRNG's rates allow.
    const std::int64_t ticks = std::clamp<std::int64_t>((interval * 60 + 500000) / 1000000, 1, full_rate);
    // Graphicraft's "forwards" runs the registers the way CRNG calls reverse.
    return register_range(chunk.data[2], chunk.data[3], colours, registers, direction == -1,
                          static_cast<std::uint32_t>(ticks));
}

// Weighted average, rounded to nearest, in which the closer colour counts more: 90 and 0, one cell
// from `a` in a span of 3, give (90 * 2 + 0 * 1 + 1) / 3 = 60. `span` must not be zero, nor
// `from_a` larger than it.
rgb_entry blend(rgb_entry a, rgb_entry b, std::size_t from_a, std::size_t span) {
    auto mix = [&](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>((x * (span - from_a) + y * from_a + span / 2) / span);
    };
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

// Empty cells take a blend of the nearest filled cells either side, around the ring.
void fill_empty_cells(const std::vector<bool>& filled, std::vector<rgb_entry>& cells) {
    const std::size_t count = cells.size();
    for (std::size_t c = 0; c < count; ++c) {
        if (filled[c]) {
            continue;
        }
        std::size_t before = 1;
        // Both searches end only if some cell is filled, which read_drng ensures before the call.
        // A single filled cell is found from either side and colours the whole ring. `filled` is
        // not updated here, so a blended cell never becomes a source for the next.
        while (!filled[(c + count - before) % count]) {
            ++before;
        }
        std::size_t after = 1;
        while (!filled[(c + after) % count]) {
            ++after;
        }
        cells[c] = blend(cells[(c + count - before) % count], cells[(c + after) % count], before, before + after);
    }
}

std::optional<cycle_range> read_drng(chunk_ref chunk, const palette& colours, std::size_t registers) {
    if (chunk.size < 8) {
        return std::nullopt;
    }
    const std::size_t min = chunk.data[0];
    const std::size_t max = chunk.data[1];
    const std::size_t true_cells = chunk.data[6];
    const std::size_t register_cells = chunk.data[7];
    const std::optional<std::uint32_t> step = step_ticks_for_rate(read_be16(chunk.data + 2));
    // Both cell counts come from the chunk itself, so its size must cover the two lists before
    // either is walked.
    if ((read_be16(chunk.data + 4) & 1) == 0 || !step || max <= min ||
        chunk.size < 8 + 4 * true_cells + 2 * register_cells) {
        return std::nullopt;
    }
    cycle_range range;
    range.step_ticks = *step;
    range.cells.assign(max - min + 1, rgb_entry{});
    std::vector<bool> filled(range.cells.size(), false);
    const std::uint8_t* cell = chunk.data + 8;
    for (std::size_t i = 0; i < true_cells; ++i, cell += 4) {
        if (cell[0] >= min && cell[0] <= max) {
            range.cells[cell[0] - min] = rgb_entry{cell[1], cell[2], cell[3]};
            filled[cell[0] - min] = true;
        }
    }
    for (std::size_t i = 0; i < register_cells; ++i, cell += 2) {
        if (cell[0] >= min && cell[0] <= max && cell[1] < registers && cell[1] < colours.size()) {
            // Register cells are read after the true-colour ones, so a register's colour replaces
            // a true colour given for the same cell.
            range.cells[cell[0] - min] = colours[cell[1]];
            filled[cell[0] - min] = true;
            range.registers.push_back({std::size_t{cell[0]} - min, cell[1]});
        }
    }
    // A ring without registers would change nothing in the palette. Past this point at least one
    // cell is filled, as fill_empty_cells needs.
    if (range.registers.empty()) {
        return std::nullopt;
    }
    fill_empty_cells(filled, range.cells);
    // apply_colour_cycle writes registers in this order, so one listed in two cells ends up with
    // the colour of the higher cell.
    std::stable_sort(range.registers.begin(), range.registers.end(),
                     [](const cycle_range::register_cell& a, const cycle_range::register_cell& b) {
                         return a.cell < b.cell;
                     });
    return range;
}

// All ranges back at their start together when that comes within the longest
// loop; otherwise the slowest range's own cycle, the others jumping at the seam.
std::uint32_t loop_length(const std::vector<cycle_range>& ranges) {
    std::uint64_t common = 1;
    std::uint64_t slowest = 0;
    for (const cycle_range& range : ranges) {
        const std::uint64_t cycle = std::uint64_t{range.step_ticks} * range.cells.size();
        slowest = std::max(slowest, cycle);
        // Once over the limit the value is left as it is, which keeps the multiple from growing
        // out of 64 bits.
        if (common <= max_cycle_ticks) {
            common = std::lcm(common, cycle);
        }
    }
    // Cycles of 12 and 20 ticks meet at 60. Cycles of 700 and 900 meet only at 6300, over the
    // limit, so the loop is 900; a lone cycle of 2000 is cut to 1200.
    return static_cast<std::uint32_t>(common <= max_cycle_ticks ? common : std::min<std::uint64_t>(slowest, max_cycle_ticks));
}

}  // namespace

std::size_t cycling_registers(const chunk_index& chunks, const bitmap_header& bitmap, display_mode mode) {
    const chunk_ref* cmap = chunks.find(ids::cmap);
    std::size_t registers = cmap == nullptr ? 0 : cmap->size / 3;
    // A CMAP of 96 bytes holds 32 registers, but 4 planes reach only 16 of them. Stopping at 256
    // for 8 planes or more also keeps the shift within its type.
    registers = std::min(registers, bitmap.plane_count >= 8 ? std::size_t{256} : std::size_t{1} << bitmap.plane_count);
    switch (mode) {
        case display_mode::indexed: return registers;
        case display_mode::half_bright: return std::min<std::size_t>(registers, 32);
        case display_mode::ham6: return std::min<std::size_t>(registers, 16);
        case display_mode::ham8: return std::min<std::size_t>(registers, 64);
    }
    return registers;
}

colour_cycle read_colour_cycle(std::span<const std::uint8_t> file, std::size_t start, std::size_t end,
                               const palette& colours, std::size_t registers) {
    colour_cycle cycle;
    for (std::optional<chunk_at> chunk = chunk_at_position(file, start, end); chunk;
         chunk = chunk_at_position(file, chunk->next, end)) {
        std::optional<cycle_range> range;
        if (chunk->id == ids::crng) {
            range = read_crng(chunk->chunk, colours, registers);
        } else if (chunk->id == ids::ccrt) {
            range = read_ccrt(chunk->chunk, colours, registers);
        } else if (chunk->id == ids::drng) {
            range = read_drng(chunk->chunk, colours, registers);
        }
        if (range) {
            cycle.ranges.push_back(std::move(*range));
        }
    }
    if (!cycle.ranges.empty()) {
        cycle.loop_ticks = loop_length(cycle.ranges);
    }
    return cycle;
}

bool is_cycle_step(const colour_cycle& cycle, std::uint32_t tick) {
    return tick == 0 || std::any_of(cycle.ranges.begin(), cycle.ranges.end(),
                                    [&](const cycle_range& range) { return tick % range.step_ticks == 0; });
}

// Tries tick after tick, for no longer than the loop lasts. With ranges stepping every 4 and 6
// ticks, tick 4 leads to 6 and then to 8.
std::uint32_t next_cycle_step(const colour_cycle& cycle, std::uint32_t tick) {
    std::uint32_t next = tick + 1;
    while (next < cycle.loop_ticks && !is_cycle_step(cycle, next)) {
        ++next;
    }
    return std::min(next, cycle.loop_ticks);
}

void apply_colour_cycle(const colour_cycle& cycle, std::uint32_t tick, palette& colours) {
    for (const cycle_range& range : cycle.ranges) {
        const std::size_t count = range.cells.size();
        const std::size_t shift = (tick / range.step_ticks) % count;
        for (const cycle_range::register_cell& reg : range.registers) {
            // One step into a ring of 4, cell 0 shows the colour of cell 3 when forward and of
            // cell 1 when reversed. Adding `count` before subtracting keeps the unsigned value
            // from wrapping.
            const std::size_t from =
                range.forward ? (reg.cell + count - shift) % count : (reg.cell + shift) % count;
            if (reg.entry < colours.size()) {
                colours[reg.entry] = range.cells[from];
            }
        }
    }
}

}  // namespace vexlora::detail
