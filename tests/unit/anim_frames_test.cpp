// Every frame of an ANIM through the library: each delta operation against the
// pictures the fixture encoded, the buffers the interleave reaches, loop frames,
// timing, and damaged or hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/picture_library.hpp"
#include "support/anim_builder.hpp"

using namespace vexlora::detail;

namespace {

using fixture::anim_frame;
using fixture::anim_plan;
using fixture::bytes;
using fixture::colour;

// Pixels and durations run in parallel, one entry for each frame given. The count is kept apart
// from them because the library reports it separately, and tests compare the two.
struct decoded_frames {
    std::vector<bytes> pixels;
    std::vector<frame_duration> durations;
    note_list notes;
    std::size_t counted = 0;
};

// Opens the file and takes frames until the library gives no more, whether at the end or at a
// damaged frame; the notes tell which. A file that cannot be opened gives no frames, a count of 0
// and the notes.
decoded_frames decode_all(const bytes& file) {
    decoded_frames out;
    std::optional<picture_frames> frames = open_frames(file, out.notes);
    if (!frames) {
        return out;
    }
    while (std::optional<picture_frame> frame = next_frame(*frames, out.notes)) {
        out.pixels.emplace_back(frame->image.pixels.begin(), frame->image.pixels.end());
        out.durations.push_back(frame->duration);
    }
    // Asked after the last frame on purpose: the count can drop while frames are decoded, once
    // closing loop frames are recognised.
    out.counted = frame_count(*frames);
    return out;
}

// Each frame's values through the palette as it stands at that frame.
std::vector<bytes> expected_frames(const anim_plan& a) {
    // A working copy, changed as the frames go by. A frame's palette therefore stays in force for
    // the frames after it until another one replaces it.
    std::vector<colour> palette = a.palette;
    std::vector<bytes> out;
    for (const anim_frame& f : a.frames) {
        // A short palette replaces just the first entries: two colours change entries 0 and 1 of
        // 16 and leave the other 14. Entries beyond the plan's palette are ignored.
        for (std::size_t i = 0; i < f.palette.size() && i < palette.size(); ++i) {
            palette[i] = f.palette[i];
        }
        bytes rgb;
        for (const std::uint32_t v : f.values) {
            // Values index the palette unchecked, so a plan must keep them below its palette size.
            rgb.insert(rgb.end(), {palette[v].red, palette[v].green, palette[v].blue});
        }
        out.push_back(std::move(rgb));
    }
    return out;
}

anim_plan scene(std::uint8_t operation, std::uint16_t width, std::uint16_t height, std::size_t frames = 7,
                std::uint8_t plane_count = 4) {
    anim_plan a;
    a.width = width;
    a.height = height;
    a.plane_count = plane_count;
    a.palette = fixture::ramp_palette(std::size_t{1} << plane_count);
    a.operation = operation;
    a.frames = fixture::moving_block(width, height, std::size_t{1} << plane_count, frames);
    return a;
}

struct operation_case {
    const char* name;
    std::uint8_t operation;
    std::uint16_t width;
    bool long_data;
    bool xor_data;
    bool sculpt_columns;
    std::uint8_t interleave;
    std::uint8_t plane_count = 4;
    std::uint32_t stray_bits = 0;  // left in ANHD by some writers: bits the operation does not define
};

class delta_operation : public ::testing::TestWithParam<operation_case> {};

TEST_P(delta_operation, every_frame_is_the_picture_encoded) {
    const operation_case& c = GetParam();
    anim_plan a = scene(c.operation, c.width, 23, 7, c.plane_count);
    a.long_data = c.long_data;
    a.xor_data = c.xor_data;
    a.sculpt_columns = c.sculpt_columns;
    a.interleave = c.interleave;
    a.stray_bits = c.stray_bits;
    a.frames[3].palette = {{1, 2, 3}, {250, 251, 252}};  // a CMAP from frame 3 on
    const decoded_frames got = decode_all(fixture::anim_file(a));
    const std::vector<bytes> want = expected_frames(a);
    EXPECT_TRUE(got.notes.empty()) << got.notes.front().text;
    ASSERT_EQ(got.counted, want.size());
    ASSERT_EQ(got.pixels.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got.pixels[i], want[i]) << "frame " << i;
    }
}

// Widths where columns end: 70 has a pad byte column (row_bytes 10), 48 an odd number of words (6 bytes),
// 80 whole long words; below 320, Sculpt's offsets are centred on a 320-pixel screen. Interleave 3 and 49
// and stray bits are garbage that real writers leave: they read as two frames back and bits 0.
INSTANTIATE_TEST_SUITE_P(
    anim, delta_operation,
    ::testing::Values(operation_case{"op0_bodies", 0, 70, false, false, false, 0},
                      operation_case{"op2", 2, 70, false, false, false, 0},
                      operation_case{"op2_whole_longwords", 2, 48, false, false, false, 0, 3},
                      operation_case{"op3_1_plane", 3, 70, false, false, false, 0, 1},
                      operation_case{"op3", 3, 48, false, false, false, 0},
                      operation_case{"op3_8_planes", 3, 90, false, false, false, 0, 8},
                      operation_case{"op3_garbage_fields", 3, 80, false, false, false, 49, 5, 0x4E6A0021},
                      operation_case{"op4", 4, 70, false, false, false, 0},
                      operation_case{"op4_xor", 4, 48, false, true, false, 0},
                      operation_case{"op5", 5, 70, false, false, false, 0},
                      operation_case{"op5_xor", 5, 70, false, true, false, 0},
                      operation_case{"op5_brush", 5, 70, false, true, false, 1},
                      operation_case{"op5_garbage_fields", 5, 70, false, false, false, 49, 4, 0x316A},
                      operation_case{"op5_interleave_1", 5, 48, false, false, false, 1},
                      operation_case{"op5_interleave_3", 5, 48, false, false, false, 3},
                      operation_case{"op6", 6, 48, false, false, false, 4},
                      operation_case{"op7_garbage_fields", 7, 70, false, false, false, 49, 4, 0x4E6A0021},
                      operation_case{"op8_garbage_fields", 8, 48, false, false, false, 200, 4, 0x4E6A0021},
                      operation_case{"opJ_garbage_fields", 74, 336, false, false, false, 49, 4, 0x7F0280EA},
                      operation_case{"opl_1_plane", 108, 64, false, false, false, 0, 1},
                      // By rowBytes, as the rule says; ffmpeg's rows of ceil(w/8) bytes differ here.
                      operation_case{"opl_odd_width", 108, 70, false, false, false, 0},
                      operation_case{"opl_8_planes", 108, 90, false, false, false, 0, 8},
                      operation_case{"opl_garbage_fields", 108, 48, false, false, false, 3, 6, 0x7F0280EA},
                      operation_case{"op7_short", 7, 70, false, false, false, 0},
                      operation_case{"op7_long", 7, 80, true, false, false, 0},
                      operation_case{"op7_long_odd_words", 7, 48, true, false, false, 0},
                      operation_case{"op8_short", 8, 70, false, false, false, 0},
                      operation_case{"op8_long", 8, 80, true, false, false, 0},
                      operation_case{"op8_long_odd_words", 8, 48, true, false, false, 0},
                      operation_case{"opJ_rows", 74, 336, false, false, false, 0},
                      operation_case{"opJ_columns", 74, 336, false, false, true, 0},
                      operation_case{"opJ_narrow", 74, 200, false, false, false, 0}),
    [](const ::testing::TestParamInfo<operation_case>& info) { return std::string(info.param.name); });

// Ops 2 and 3 see a plane as one run of elements: at 70 x 23 its 230 bytes end in half a longword, which
// the bottom-right pixel changing in every frame reaches. A list may also end without its mark where
// fewer than 4 bytes are left.
TEST(anim_frames, cursor_deltas_reach_the_planes_end_and_the_chunks_end) {
    struct tail_case {
        const char* name;
        std::uint8_t operation;
        std::size_t drop;  // bytes cut off each DLTA's end: 2 is the last list's end mark
        bytes tail;        // then appended
    };
    const tail_case cases[] = {{"long delta", 2, 0, {}},
                               {"short delta", 3, 0, {}},
                               {"short delta without its last end mark", 3, 2, {}},
                               {"short delta with a stray word for an end", 3, 2, {0x00, 0x05}},
                               {"short delta with three stray bytes", 3, 2, {0xFF, 0xFE, 0x00}}};
    for (const tail_case& c : cases) {
        anim_plan a = scene(c.operation, 70, 23, 6);
        for (std::size_t f = 1; f < a.frames.size(); ++f) {
            a.frames[f].values.back() = static_cast<std::uint32_t>(f);
        }
        const decoded_frames got = decode_all(fixture::anim_file(a, [&](std::size_t, bytes& dlta) {
            dlta.resize(dlta.size() - c.drop);
            fixture::append(dlta, c.tail);
        }));
        EXPECT_TRUE(got.notes.empty()) << c.name;
        EXPECT_EQ(got.pixels, expected_frames(a)) << c.name;
    }
}

// Opening the file as a still picture and as an animation are separate ways through the library,
// and both must give the same first picture.
TEST(anim_frames, frame_zero_equals_the_converted_picture) {
    const bytes file = fixture::anim_file(scene(5, 70, 23));
    note_list notes;
    const std::optional<opened_picture> picture = open_picture(file, notes);
    ASSERT_TRUE(picture);
    const std::optional<rgb_image> still = decode_picture(*picture, notes);
    const decoded_frames got = decode_all(file);
    ASSERT_TRUE(still);
    ASSERT_FALSE(got.pixels.empty());
    EXPECT_EQ(got.pixels[0], bytes(still->pixels.begin(), still->pixels.end()));
}

// Frames inside a nested ANIM count in order; other FORMs (sound) are walked over.
TEST(anim_frames, nested_anims_and_sound_forms) {
    // Six frames of the inner ANIM are the only pictures, so a sound FORM counted as a frame would
    // shift the list or lengthen it.
    const anim_plan a = scene(5, 48, 16, 6);
    const bytes inner = fixture::anim_file(a);
    bytes outer;
    // The voice header is 20 zero bytes, which suffices because the FORM is passed over.
    fixture::append(outer, fixture::form("8SVX", fixture::chunk("VHDR", bytes(20, 0))));
    fixture::append(outer, inner);
    const decoded_frames got = decode_all(fixture::form("ANIM", outer));
    EXPECT_EQ(got.pixels, expected_frames(a));
}

// The frames are put together chunk by chunk, as this mix of BODY and DLTA frames needs a
// different operation in frame 2 from the one in its neighbours.
TEST(anim_frames, a_later_body_is_its_own_frame_only) {
    // Frame 2 is a full BODY; frame 3 (two back: frame 1) must not see it.
    anim_plan a = scene(5, 48, 16, 5);
    // The planes of each frame are kept, since a delta is the difference between two of them.
    std::vector<fixture::plane_set> planes;
    for (const anim_frame& f : a.frames) {
        planes.push_back(fixture::planes_from_values(a.width, a.height, a.plane_count, f.values));
    }
    bytes frames;
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        bytes chunks;
        if (i == 0) {
            fixture::append(chunks, fixture::chunk("BMHD", fixture::bmhd({a.width, a.height, a.plane_count, 0, 1})));
            fixture::append(chunks, fixture::chunk("CMAP", fixture::cmap(a.palette)));
            fixture::append(chunks, fixture::chunk("BODY", fixture::body(planes[0], a.width, a.height)));
        } else if (i == 2) {
            // Operation 0 marks a frame that brings a whole BODY and needs no earlier one.
            fixture::append(chunks, fixture::chunk("ANHD", fixture::anhd({0, 1, 0, 0})));
            fixture::append(chunks, fixture::chunk("BODY", fixture::body(planes[2], a.width, a.height)));
        } else {
            fixture::append(chunks, fixture::chunk("ANHD", fixture::anhd({5, 1, 0, 0})));
            // Frame 1 has nothing two back and builds on frame 0; the condition also keeps i - 2
            // from wrapping below zero. Frame 3 builds on frame 1, but frame 4 on frame 2, so the
            // BODY has to be kept for frame 4 while staying out of frame 3.
            const fixture::plane_set& before = planes[i >= 2 ? i - 2 : 0];
            fixture::append(chunks, fixture::chunk("DLTA", fixture::vertical_delta(5, before, planes[i], a.width,
                                                                                   a.height)));
        }
        fixture::append(frames, fixture::form("ILBM", chunks));
    }
    const decoded_frames got = decode_all(fixture::form("ANIM", frames));
    const std::vector<bytes> want = expected_frames(a);
    ASSERT_EQ(got.pixels.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got.pixels[i], want[i]) << "frame " << i;
    }
}

// DPaint's two closing frames repeat frames 0 and 1; DPAN's count wins where it fits the file.
TEST(anim_frames, loop_frames_and_frame_counts) {
    struct count_case {
        const char* name;
        bool loop_frames;
        // The DPAN chunk's frame count and its frames per second; empty leaves the chunk out.
        std::optional<std::pair<std::uint16_t, std::uint8_t>> dpan;
        // The number of FORMs written to the file, against the number of frames the library should
        // give in the next field.
        std::size_t forms;
        std::size_t given;
    };
    // With 8 FORMs, two closing copies leave 6. A DPAN count of 5 fits and is taken as it is. A
    // count of 60000 is more than the file holds, so it is set aside and the closing copies are
    // looked for as usual, which gives 6 again.
    for (const count_case& c : {count_case{"loop frames dropped", true, std::nullopt, 8, 6},
                                count_case{"no loop frames", false, std::nullopt, 8, 8},
                                count_case{"dpan count", false, std::pair<std::uint16_t, std::uint8_t>{5, 10}, 8, 5},
                                count_case{"dpan count beyond the file", true,
                                           std::pair<std::uint16_t, std::uint8_t>{60000, 10}, 8, 6}}) {
        anim_plan a = scene(5, 48, 16, c.forms);
        if (c.loop_frames) {
            // Of eight frames, 6 becomes a copy of 0 and 7 a copy of 1. Both must match for the
            // pair to be a loop's end.
            a.frames[c.forms - 2] = a.frames[0];
            a.frames[c.forms - 1] = a.frames[1];
        }
        a.dpan = c.dpan;
        const decoded_frames got = decode_all(fixture::anim_file(a));
        EXPECT_EQ(got.counted, c.given) << c.name;
        EXPECT_EQ(got.pixels.size(), c.given) << c.name;
    }
}

// Without DPAN, as in a real HAM6 animation of op 7: the last two FORMs are left out when they show frames 0
// and 1 and there are at least four. The frames are checked against the same pictures as BODYs, all given.
TEST(anim_frames, loop_frames_of_a_ham_animation_without_dpan) {
    struct loop_case {
        const char* name;
        std::size_t forms;
        std::vector<std::pair<std::size_t, std::size_t>> copies;  // frame `first` shows frame `second`
        std::size_t given;
    };
    const loop_case cases[] = {
        {"loop frames left out", 9, {{7, 0}, {8, 1}}, 7},
        {"only the last shows frame 1", 9, {{8, 1}}, 9},
        {"the last two show frames 1 and 0", 9, {{7, 1}, {8, 0}}, 9},
        {"four FORMs", 4, {{2, 0}, {3, 1}}, 2},
        {"three FORMs, all alike", 3, {{1, 0}, {2, 0}}, 3},
    };
    for (const loop_case& c : cases) {
        anim_plan a = scene(7, 64, 16, c.forms, 6);
        a.palette = fixture::ramp_palette(16);
        a.camg_mode = 0x800;
        for (const auto& [frame, shown] : c.copies) {
            a.frames[frame] = a.frames[shown];
        }
        const decoded_frames got = decode_all(fixture::anim_file(a));
        anim_plan bodies = a;
        bodies.operation = 0;
        bodies.dpan = std::pair<std::uint16_t, std::uint8_t>{c.forms, 0};  // every FORM
        decoded_frames want = decode_all(fixture::anim_file(bodies));
        ASSERT_EQ(want.pixels.size(), c.forms) << c.name;
        want.pixels.resize(c.given);
        EXPECT_EQ(got.counted, c.given) << c.name;
        EXPECT_EQ(got.pixels, want.pixels) << c.name;
        EXPECT_TRUE(got.notes.empty()) << c.name;
    }
}

TEST(anim_frames, durations_follow_the_next_reltime_or_dpan_fps) {
    anim_plan a = scene(5, 48, 16, 4);
    // The 9 must show up nowhere, since no frame comes before frame 0 to wait for it. Frame 0
    // lasts 2, frame 1 takes the 0 and lasts 1, frame 2 lasts 5, and frame 3 keeps its own 5.
    a.frames[0].reltime = 9;
    a.frames[1].reltime = 2;
    a.frames[2].reltime = 0;
    a.frames[3].reltime = 5;
    decoded_frames got = decode_all(fixture::anim_file(a));
    ASSERT_EQ(got.durations.size(), 4U);
    // Each frame waits for the next one's reltime; the last keeps its own; 0 is one jiffy.
    const std::uint32_t want[] = {2, 1, 5, 5};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got.durations[i].count, want[i]) << i;
        EXPECT_EQ(got.durations[i].per_second, 60U);
    }
    // A DPAN rate overrides the reltimes still set in the plan: at 15 frames a second each frame
    // lasts one fifteenth.
    a.dpan = std::pair<std::uint16_t, std::uint8_t>{4, 15};
    got = decode_all(fixture::anim_file(a));
    for (const frame_duration& d : got.durations) {
        EXPECT_EQ(d.count, 1U);
        EXPECT_EQ(d.per_second, 15U);
    }
}

// A DLTA of a table of `table_words` u16 words, `pointers` at its start, then `words`.
bytes table_and_words(std::size_t table_words, std::initializer_list<std::uint32_t> pointers,
                      std::initializer_list<std::uint16_t> words) {
    bytes out(2 * table_words, 0);
    std::size_t at = 0;
    for (const std::uint32_t pointer : pointers) {
        fixture::patch_be32(out, at, pointer);
        at += 4;
    }
    for (const std::uint16_t word : words) {
        fixture::append_be16(out, word);
    }
    return out;
}

// The DLTA of frame 3 made bad in each way; frames 0-2 stay, with one warning. The planes hold 336 words.
TEST(anim_frames, a_damaged_frame_ends_the_animation_with_one_warning) {
    struct damage_case {
        const char* name;
        std::uint8_t operation;
        void (*spoil)(bytes& dlta);
    };
    const damage_case cases[] = {
        {"offset past the chunk", 5, [](bytes& d) { fixture::patch_be32(d, 0, 0x7FFFFFF0); }},
        {"op list cut short", 5, [](bytes& d) { d.resize(d.size() / 2 + 32); }},
        {"no offset table", 8, [](bytes& d) { d.resize(10); }},
        {"uniq run past the data", 8,
         [](bytes& d) {
             const std::uint32_t list = static_cast<std::uint32_t>(d.size());
             fixture::patch_be32(d, 0, list);
             fixture::append_be16(d, 1);       // one op in the first column
             fixture::append_be16(d, 0xFFFF);  // 32767 words to copy, none there
         }},
        {"sculpt group past the end", 74,
         [](bytes& d) {
             d = {};
             for (const std::uint16_t word : {2, 0, 200, 40, 3, 0}) {
                 fixture::append_be16(d, word);
             }
         }},
        {"short delta: plane list past the chunk", 3, [](bytes& d) { fixture::patch_be32(d, 4, 0x7FFFFFF0); }},
        {"short delta: no table", 3, [](bytes& d) { d.resize(30); }},
        {"short delta: run past the chunk", 3, [](bytes& d) { d = table_and_words(16, {32}, {0xFFFE, 100, 1, 2}); }},
        {"short delta: cursor past the plane", 3, [](bytes& d) { d = table_and_words(16, {32}, {300, 1, 36, 2}); }},
        {"short delta: run past the plane", 3,
         [](bytes& d) {
             d = table_and_words(16, {32}, {330, 1, 0xFFFE, 6});
             d.insert(d.end(), 12, 0xAA);
         }},
        {"long delta: longword past the plane", 2, [](bytes& d) { d = table_and_words(16, {32}, {168, 0, 1}); }},
        {"general delta: pairs past the chunk", 4, [](bytes& d) { fixture::patch_be32(d, 32, 0x7FFFFFF0); }},
        // Data words from word 32 on, pairs from word 33 on.
        {"word columns: word past the plane", 108,
         [](bytes& d) { d = table_and_words(32, {32, 0, 0, 0, 0, 0, 0, 0, 33}, {7, 336, 1, 0xFFFF}); }},
        {"word columns: copy past the chunk", 108,
         [](bytes& d) { d = table_and_words(32, {32, 0, 0, 0, 0, 0, 0, 0, 33}, {7, 0, 100, 0xFFFF}); }},
        {"word columns: pairs without their end mark", 108, [](bytes& d) {
             d.pop_back();
             d.pop_back();
         }},
    };
    for (const damage_case& c : cases) {
        const anim_plan a = scene(c.operation, 336, 16, 6);
        std::vector<fixture::plane_set> planes;
        for (const anim_frame& f : a.frames) {
            planes.push_back(fixture::planes_from_values(a.width, a.height, a.plane_count, f.values));
        }
        bytes frames;
        for (std::size_t i = 0; i < a.frames.size(); ++i) {
            bytes chunks;
            if (i == 0) {
                fixture::append(chunks,
                                fixture::chunk("BMHD", fixture::bmhd({a.width, a.height, a.plane_count, 0, 1})));
                fixture::append(chunks, fixture::chunk("CMAP", fixture::cmap(a.palette)));
                fixture::append(chunks, fixture::chunk("BODY", fixture::body(planes[0], a.width, a.height)));
            } else {
                fixture::append(chunks,
                                fixture::chunk("ANHD", fixture::anhd({c.operation, 1, 0, fixture::delta_bits(a)})));
                bytes dlta = fixture::delta_for(a, planes[i >= 2 ? i - 2 : 0], planes[i]);
                if (i == 3) {
                    c.spoil(dlta);
                }
                fixture::append(chunks, fixture::chunk("DLTA", dlta));
            }
            fixture::append(frames, fixture::form("ILBM", chunks));
        }
        const decoded_frames got = decode_all(fixture::form("ANIM", frames));
        const std::vector<bytes> want = expected_frames(a);
        ASSERT_EQ(got.pixels.size(), 3U) << c.name;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(got.pixels[i], want[i]) << c.name << " frame " << i;
        }
        ASSERT_EQ(got.notes.size(), 1U) << c.name;
        EXPECT_EQ(got.notes[0].severity, note_severity::warning);
        EXPECT_EQ(got.notes[0].text, "ANIM frame 4: damaged DLTA; the animation ends with frame 3.") << c.name;
    }
}

// The frame FORMs of an ANIM file, each at its offset: the ANIM's own header is 12 bytes.
std::vector<std::size_t> frame_offsets(const bytes& file) {
    std::vector<std::size_t> offsets;
    for (std::size_t at = 12; at + 8 <= file.size();) {
        offsets.push_back(at);
        const std::size_t size = std::size_t{file[at + 4]} << 24 | std::size_t{file[at + 5]} << 16 |
                                 std::size_t{file[at + 6]} << 8 | file[at + 7];
        at += 8 + size + size % 2;
    }
    return offsets;
}

// The shape of a real ANIM cut at a file's length (amos_Bug.Anim, 60,000 of its 117,988 bytes): DPAN counts
// more frames than are left, the ANIM and the last FORM claim more than the file holds, and the DLTA breaks
// off inside its lists. A frame that is not whole is not shown, whatever of it could be read.
TEST(anim_frames, a_frame_cut_short_ends_the_animation_before_it) {
    anim_plan a = scene(5, 320, 32, 8, 3);
    a.dpan = std::pair<std::uint16_t, std::uint8_t>{95, 0};  // no rate: reltimes count
    const bytes whole = fixture::anim_file(a);
    const std::vector<std::size_t> forms = frame_offsets(whole);
    ASSERT_EQ(forms.size(), 8U);
    // Frame 5's FORM: its header, the ILBM type, then ANHD (8 + 40 bytes) and DLTA.
    const std::size_t anhd = forms[5] + 12;
    const std::size_t dlta = anhd + 48;
    struct cut_case {
        const char* name;
        std::function<void(bytes&)> cut;
    };
    const cut_case cases[] = {
        {"the file ends inside the DLTA's lists",
         [&](bytes& f) { f.resize(dlta + 8 + (forms[6] - dlta - 8) / 2); }},
        {"the file ends inside the ANHD", [&](bytes& f) { f.resize(anhd + 20); }},
        {"the file ends after the ANHD", [&](bytes& f) { f.resize(dlta); }},
        {"the DLTA claims more than its FORM",
         [&](bytes& f) { fixture::patch_be32(f, dlta + 4, static_cast<std::uint32_t>(forms[6] - dlta)); }},
        {"the FORM claims more than its ANIM",
         [&](bytes& f) { fixture::patch_be32(f, 4, static_cast<std::uint32_t>(dlta + 100 - 8)); }},
    };
    const std::vector<bytes> want = expected_frames(a);
    for (const cut_case& c : cases) {
        bytes file = whole;
        c.cut(file);
        const decoded_frames got = decode_all(file);
        EXPECT_EQ(got.counted, 5U) << c.name;
        ASSERT_EQ(got.pixels.size(), 5U) << c.name;
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(got.pixels[i], want[i]) << c.name << " frame " << i;
        }
        // The last frame shown keeps its own reltime, not one read from the frame cut short.
        EXPECT_EQ(got.durations.back().count, a.frames[4].reltime) << c.name;
        ASSERT_EQ(got.notes.size(), 1U) << c.name;
        EXPECT_EQ(got.notes[0].severity, note_severity::warning);
        EXPECT_EQ(got.notes[0].text, "ANIM frame 6: cut short; the animation ends with frame 5.") << c.name;
    }
}

// Op 1 has no DLTA to apply, op 4 is read only as run-length lists down the columns (bits 0 here), 'd' has no document.
TEST(anim_frames, an_operation_not_read_ends_the_animation) {
    for (const std::uint8_t operation : {1, 4, 100}) {
        anim_plan a = scene(5, 48, 16, 4);
        bytes file = fixture::anim_file(a);
        // ANHD's operation byte of the third FORM: the first ANHD holds 0, the later ones 5.
        std::size_t seen = 0;
        for (std::size_t i = 0; i + 8 < file.size(); ++i) {
            if (std::string(file.begin() + static_cast<long>(i), file.begin() + static_cast<long>(i) + 4) == "ANHD" &&
                ++seen == 3) {
                file[i + 8] = operation;
            }
        }
        const decoded_frames got = decode_all(file);
        EXPECT_EQ(got.pixels.size(), 2U);
        ASSERT_EQ(got.notes.size(), 1U);
        EXPECT_EQ(got.notes[0].text, "ANIM frame 3: delta operation " + std::to_string(operation) +
                                         " is not read; the animation ends with frame 2.");
    }
}

// Nothing big is made before the caller has checked the memory need.
TEST(anim_frames, a_huge_first_frame_is_opened_without_its_buffers) {
    anim_plan a = scene(5, 48, 16, 3);
    bytes file = fixture::anim_file(a);
    const auto bmhd = std::search(file.begin(), file.end(), std::begin("BMHD"), std::end("BMHD") - 1);
    ASSERT_NE(bmhd, file.end());
    // Past the id and size, the chunk starts with width and height, two bytes each, so four bytes
    // of 0xFF set both to 65535.
    for (std::size_t i = 0; i < 4; ++i) {
        bmhd[8 + static_cast<long>(i)] = 0xFF;  // 65535 x 65535
    }
    note_list notes;
    const std::optional<picture_frames> opened = open_frames(file, notes);
    ASSERT_TRUE(opened);
    // Three bytes a pixel alone come to 12,884,508,675, more than 32 bits hold, so the need must
    // be worked out in 64 bits. No frame is asked for here, as that would need the memory.
    EXPECT_GT(frames_memory_need(*opened), std::uint64_t{65535} * 65535 * 3);
}

// The need must depend on the picture's size and not on the number of frames, 10 against 400 here,
// so frames have to be decoded one after another in the same buffers.
TEST(anim_frames, memory_stays_the_same_for_any_number_of_frames) {
    note_list notes;
    const bytes few = fixture::anim_file(scene(5, 48, 16, 10));
    const bytes many = fixture::anim_file(scene(5, 48, 16, 400));
    const std::optional<picture_frames> a = open_frames(few, notes);
    const std::optional<picture_frames> b = open_frames(many, notes);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(frames_memory_need(*a), frames_memory_need(*b));
    EXPECT_EQ(frame_count(*b), 400U);
}

TEST(anim_frames, a_file_of_countless_tiny_frames_is_cut_with_a_warning) {
    anim_plan a = scene(5, 16, 2, 1);
    bytes frames;
    const bytes first = fixture::anim_file(a);
    // The first 12 bytes are the outer FORM id, its size and the type ANIM; what remains is the
    // single frame, ready for a larger ANIM.
    fixture::append(frames, std::span(first).subspan(12));  // frame 0's FORM
    // A FORM with no chunks takes 12 bytes, so even a file of about 1.2 MB can hold more than
    // 100000 frames.
    const bytes empty_frame = fixture::form("ILBM", {});
    for (std::size_t i = 0; i < max_anim_frames + 5; ++i) {
        fixture::append(frames, empty_frame);
    }
    const bytes file = fixture::form("ANIM", frames);
    note_list notes;
    std::optional<picture_frames> opened = open_frames(file, notes);
    ASSERT_TRUE(opened);
    // The file has max_anim_frames + 6 FORMs, and the count is already cut when it is opened,
    // before any frame is decoded.
    EXPECT_EQ(frame_count(*opened), max_anim_frames);
    // Decoding the first frame is what lets the closing frames be recognised: the count is 100000
    // before this call and 99998 after it.
    ASSERT_TRUE(next_frame(*opened, notes));
    // The frames past the first are copies of it, so the last two read as loop frames too.
    EXPECT_EQ(frame_count(*opened), max_anim_frames - 2);
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_EQ(notes[0].text, "ANIM holds more than 100000 frames; only the first 100000 are read.");
}

}  // namespace
