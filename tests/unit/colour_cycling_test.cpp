// Colour cycling of still pictures through the library: which ranges move, the
// loop their rates make, the direction of each step, and HAM and EHB pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/picture_library.hpp"
#include "support/anim_builder.hpp"
#include "support/kinds_builder.hpp"
#include "support/line_palette_builder.hpp"

using namespace vexlora::detail;

namespace {

using fixture::bytes;
using fixture::colour;

bytes crng(std::uint16_t rate, std::uint16_t flags, std::uint8_t low, std::uint8_t high) {
    bytes out;
    fixture::append_be16(out, 0x1234);  // pad: junk in some files
    fixture::append_be16(out, rate);
    fixture::append_be16(out, flags);
    out.push_back(low);
    out.push_back(high);
    return fixture::chunk("CRNG", out);
}

bytes ccrt(std::int16_t direction, std::uint8_t start, std::uint8_t end, std::int32_t seconds, std::int32_t micros) {
    bytes out;
    fixture::append_be16(out, static_cast<std::uint16_t>(direction));
    out.push_back(start);
    out.push_back(end);
    fixture::append_be32(out, static_cast<std::uint32_t>(seconds));
    fixture::append_be32(out, static_cast<std::uint32_t>(micros));
    fixture::append_be16(out, 0);
    return fixture::chunk("CCRT", out);
}

// A picture whose pixel x of its one row has value x: every register shows.
struct still {
    std::uint8_t plane_count = 4;
    std::vector<colour> palette = fixture::ramp_palette(16);
    std::uint32_t camg_mode = 0;
    std::vector<std::uint32_t> values;
};

bytes still_file(const still& s, const bytes& ranges) {
    const auto width = static_cast<std::uint16_t>(s.values.size());
    bytes chunks;
    fixture::append(chunks, fixture::chunk("BMHD", fixture::bmhd({width, 1, s.plane_count, 0, 1})));
    fixture::append(chunks, fixture::chunk("CMAP", fixture::cmap(s.palette)));
    if (s.camg_mode != 0) {
        fixture::append(chunks, fixture::chunk("CAMG", fixture::camg(s.camg_mode)));
    }
    fixture::append(chunks, ranges);
    const std::vector<fixture::bytes> planes = fixture::planes_from_values(width, 1, s.plane_count, s.values);
    fixture::append(chunks, fixture::chunk("BODY", fixture::body(planes, width, 1)));
    return fixture::form("ILBM", chunks);
}

still ramp_still() {
    still s;
    for (std::uint32_t v = 0; v < 16; ++v) {
        s.values.push_back(v);
    }
    return s;
}

struct cycled {
    std::vector<bytes> pixels;
    std::vector<std::uint32_t> ticks;
    frames_source source = frames_source::still;
};

cycled run(const bytes& file) {
    cycled out;
    note_list notes;
    std::optional<picture_frames> frames = open_frames(file, notes);
    EXPECT_TRUE(frames);
    if (!frames) {
        return out;
    }
    out.source = frames->source;
    while (std::optional<picture_frame> frame = next_frame(*frames, notes)) {
        out.pixels.emplace_back(frame->image.pixels.begin(), frame->image.pixels.end());
        EXPECT_EQ(frame->duration.per_second, out.source == frames_source::still ? 1U : 60U);
        out.ticks.push_back(frame->duration.count);
    }
    EXPECT_EQ(out.pixels.size(), frame_count(*frames));
    return out;
}

colour pixel(const bytes& rgb, std::size_t x) {
    return {rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]};
}

// Rate 16384 steps every tick; 4096 every 4 ticks.
TEST(colour_cycling, one_range_turns_forward_step_by_step) {
    const still s = ramp_still();
    const cycled got = run(still_file(s, crng(4096, 1, 2, 5)));
    ASSERT_EQ(got.source, frames_source::cycling);
    ASSERT_EQ(got.pixels.size(), 4U);  // four registers: back at the start after four steps
    for (std::size_t step = 0; step < 4; ++step) {
        EXPECT_EQ(got.ticks[step], 4U);
        for (std::size_t x = 2; x <= 5; ++x) {
            // Forward: register low takes high's colour, each other the one below it.
            const std::size_t from = 2 + (x - 2 + 4 - step) % 4;
            EXPECT_EQ(pixel(got.pixels[step], x), s.palette[from]) << "step " << step << " x " << x;
        }
        EXPECT_EQ(pixel(got.pixels[step], 6), s.palette[6]);
        EXPECT_EQ(pixel(got.pixels[step], 1), s.palette[1]);
    }
}

TEST(colour_cycling, reverse_and_graphicraft_directions) {
    const still s = ramp_still();
    // CRNG reverse, CCRT +1 (Graphicraft's "forwards") and CCRT -1.
    struct direction_case {
        const char* name;
        bytes range;
        bool forward;
    };
    for (const direction_case& c : {direction_case{"crng reverse", crng(16384, 3, 4, 6), false},
                                    direction_case{"ccrt +1", ccrt(1, 4, 6, 0, 16667), false},
                                    direction_case{"ccrt -1", ccrt(-1, 4, 6, 0, 16667), true}}) {
        const cycled got = run(still_file(s, c.range));
        ASSERT_EQ(got.pixels.size(), 3U) << c.name;
        const std::size_t from = c.forward ? 6 : 5;  // what register 4 shows after one step
        EXPECT_EQ(pixel(got.pixels[1], 4), s.palette[from]) << c.name;
        EXPECT_EQ(got.ticks[1], 1U) << c.name;
    }
}

TEST(colour_cycling, ranges_that_do_not_move_leave_a_still) {
    const still s = ramp_still();
    for (const bytes& range : {crng(16384, 0, 2, 5),      // not active
                               crng(0, 1, 2, 5),          // no rate
                               crng(36, 1, 2, 5),         // DPaint's "no rate"
                               crng(16384, 5, 2, 5),      // junk flags
                               crng(16384, 1, 5, 5),      // one register
                               crng(16384, 1, 6, 2),      // low above high
                               crng(16384, 1, 20, 30),    // past the palette
                               ccrt(0, 2, 5, 1, 0),       // direction off
                               ccrt(1, 2, 5, 0, 0)}) {    // no interval
        const cycled got = run(still_file(s, range));
        EXPECT_EQ(got.source, frames_source::still);
        EXPECT_EQ(got.pixels.size(), 1U);
    }
}

// Ranges of 2 registers at 1 tick and 3 registers at 2 ticks meet again after lcm(2, 6) = 6 ticks,
// and a frame comes at every tick either steps on.
TEST(colour_cycling, several_rates_make_one_loop) {
    const still s = ramp_still();
    bytes ranges = crng(16384, 1, 1, 2);
    fixture::append(ranges, crng(8192, 1, 8, 10));
    const cycled got = run(still_file(s, ranges));
    ASSERT_EQ(got.pixels.size(), 6U);
    for (std::size_t tick = 0; tick < 6; ++tick) {
        EXPECT_EQ(got.ticks[tick], 1U);
        EXPECT_EQ(pixel(got.pixels[tick], 1), s.palette[1 + (tick % 2)]) << tick;
        EXPECT_EQ(pixel(got.pixels[tick], 8), s.palette[8 + (3 - (tick / 2) % 3) % 3]) << tick;
    }
    // A slow range on its own: a frame at each of its steps, each lasting the step.
    const cycled slow = run(still_file(s, crng(1024, 1, 1, 3)));  // 16 ticks a step
    ASSERT_EQ(slow.pixels.size(), 3U);
    EXPECT_EQ(slow.ticks, (std::vector<std::uint32_t>{16, 16, 16}));
}

TEST(colour_cycling, a_loop_too_long_is_the_slowest_cycle_at_most_20_seconds) {
    const still s = ramp_still();
    // 7 registers at 16384/5000 = 3 ticks and 11 registers at 16384/100 = 164 ticks: lcm far above 1200 ticks.
    bytes ranges = crng(5000, 1, 0, 6);
    fixture::append(ranges, crng(100, 1, 4, 14));
    note_list notes;
    const bytes file = still_file(s, ranges);  // the frames point into it
    std::optional<picture_frames> frames = open_frames(file, notes);
    ASSERT_TRUE(frames);
    std::uint64_t total = 0;
    while (std::optional<picture_frame> frame = next_frame(*frames, notes)) {
        total += frame->duration.count;
    }
    EXPECT_EQ(total, max_cycle_ticks);
}

// HAM cycles its 16 base registers: held pixels follow the colour they were loaded from.
TEST(colour_cycling, ham_and_ehb_cycle_their_base_registers) {
    still ham;
    ham.plane_count = 6;
    ham.camg_mode = 0x800;
    ham.values = {1, 2, 0x20 | 5, 15};  // load 1, load 2, modify red of 2, load 15
    const cycled ham_frames = run(still_file(ham, crng(16384, 1, 1, 2)));
    ASSERT_EQ(ham_frames.pixels.size(), 2U);
    EXPECT_EQ(pixel(ham_frames.pixels[1], 1), ham.palette[1]);
    const colour held = ham.palette[1];
    EXPECT_EQ(pixel(ham_frames.pixels[1], 2), (colour{5 * 17, held.green, held.blue}));
    // A range reaching past the base registers is clipped to them.
    const cycled clipped = run(still_file(ham, crng(16384, 1, 14, 40)));
    EXPECT_EQ(clipped.pixels.size(), 2U);

    still ehb;
    ehb.plane_count = 6;
    ehb.camg_mode = 0x80;
    ehb.palette = fixture::ramp_palette(32);
    ehb.values = {3, 32 + 3, 4, 32 + 4};
    const cycled ehb_frames = run(still_file(ehb, crng(16384, 1, 3, 4)));
    ASSERT_EQ(ehb_frames.pixels.size(), 2U);
    const colour four = ehb.palette[4];
    EXPECT_EQ(pixel(ehb_frames.pixels[1], 0), four);
    EXPECT_EQ(pixel(ehb_frames.pixels[1], 1),
              (colour{static_cast<std::uint8_t>(four.red >> 1), static_cast<std::uint8_t>(four.green >> 1),
                      static_cast<std::uint8_t>(four.blue >> 1)}));
}

// The start palette turns; a line's changes are then applied as stored, over the turned colours.
TEST(colour_cycling, line_palettes_apply_after_cycling) {
    fixture::picture p;
    p.width = 2;
    p.height = 2;
    p.plane_count = 4;
    p.palette = fixture::ramp_palette(16);
    p.values = {2, 3, 2, 3};
    fixture::pchg_fields changes{0, 2, true, false, {{1, {{2, {9, 8, 7}}}}}};
    bytes extra = crng(16384, 1, 2, 3);
    fixture::append(extra, fixture::chunk("PCHG", fixture::pchg(changes)));
    const cycled got = run(fixture::ilbm_with(p, extra));
    ASSERT_EQ(got.pixels.size(), 2U);
    const colour changed{9, 8, 7};
    const std::vector<colour> want[2] = {{p.palette[2], p.palette[3], changed, p.palette[3]},
                                         {p.palette[3], p.palette[2], changed, p.palette[2]}};
    for (std::size_t f = 0; f < 2; ++f) {
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(pixel(got.pixels[f], i), want[f][i]) << "frame " << f << " pixel " << i;
        }
    }
}

// DPaint PC's chunky pictures cycle too, and ACBM's whole planes.
TEST(colour_cycling, pbm_and_acbm_pictures_cycle) {
    fixture::picture p;
    p.width = 16;
    p.height = 1;
    p.plane_count = 8;
    p.palette = fixture::ramp_palette(16);
    for (std::uint32_t v = 0; v < 16; ++v) {
        p.values.push_back(v);
    }
    for (const bool chunky : {true, false}) {
        fixture::picture q = p;
        q.plane_count = chunky ? 8 : 4;
        bytes file = chunky ? fixture::pbm_file(q) : fixture::acbm_file(q);
        const bytes range = crng(16384, 1, 2, 5);
        const auto image = std::search(file.begin(), file.end(), std::begin("CMAP"), std::end("CMAP") - 1);
        file.insert(image, range.begin(), range.end());
        fixture::patch_be32(file, 4, static_cast<std::uint32_t>(file.size() - 8));
        const cycled got = run(file);
        ASSERT_EQ(got.pixels.size(), 4U) << chunky;
        for (std::size_t step = 0; step < 4; ++step) {
            EXPECT_EQ(pixel(got.pixels[step], 2), p.palette[2 + (4 - step) % 4]) << chunky << " step " << step;
            EXPECT_EQ(pixel(got.pixels[step], 7), p.palette[7]) << chunky;
        }
    }
}

bytes drng(std::uint8_t min, std::uint8_t max, std::uint16_t rate, const std::vector<std::array<std::uint8_t, 4>>& true_cells,
           const std::vector<std::array<std::uint8_t, 2>>& register_cells) {
    bytes out = {min, max};
    fixture::append_be16(out, rate);
    fixture::append_be16(out, 1);
    out.push_back(static_cast<std::uint8_t>(true_cells.size()));
    out.push_back(static_cast<std::uint8_t>(register_cells.size()));
    for (const auto& c : true_cells) {
        out.insert(out.end(), c.begin(), c.end());
    }
    for (const auto& c : register_cells) {
        out.insert(out.end(), c.begin(), c.end());
    }
    return fixture::chunk("DRNG", out);
}

// Cells 0-3: a true colour in cell 0, register 7 in cell 2, cells 1 and 3 blended between them.
TEST(colour_cycling, drng_cells_carry_true_colours_and_blends) {
    const still s = ramp_still();
    const cycled got = run(still_file(s, drng(0, 3, 16384, {{0, 200, 100, 0}}, {{2, 7}})));
    ASSERT_EQ(got.pixels.size(), 4U);
    const colour reg = s.palette[7];
    auto half = [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>((a + b + 1) / 2); };
    const colour mid{half(200, reg.red), half(100, reg.green), half(0, reg.blue)};
    EXPECT_EQ(pixel(got.pixels[0], 7), reg);
    EXPECT_EQ(pixel(got.pixels[1], 7), mid);                   // cell 1's blend has moved up to cell 2
    EXPECT_EQ(pixel(got.pixels[2], 7), (colour{200, 100, 0}));  // then the true colour
    EXPECT_EQ(pixel(got.pixels[3], 7), mid);
}

}  // namespace
