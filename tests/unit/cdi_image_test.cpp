// CD-i FORM IMAG: each model's pixels from the fixture builder's files, the rules
// where readers disagree (PLTE's first register, RL7 row ends, odd-width DYUV),
// DYUV's arithmetic, and the messages of damaged and unsupported files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kinds/cdi_image.hpp"
#include "support/cdi_builder.hpp"
#include "support/kinds_builder.hpp"
#include "support/kind_cases.hpp"
#include "support/unit_support.hpp"

using namespace vexlora::detail;

namespace {

using fixture::bytes;
using fixture::cdi_picture;
using fixture::colour;
using fixture::yuv;
namespace model = fixture::cdi_model;
using unit::error_piece;
using unit::missing_chunk_piece;

// Builds the expected console output of a warning: the error stream, in dark yellow. The callers
// here pass the whole text, with its [WARN] tag and its closing newline.
console_piece warning_piece(const std::string& text) { return {console_stream::err, colors::dark_yellow, text}; }

// Each channel is cut to 8 bits, so it wraps past 255. The factors 7, 5 and 13 are odd, so within
// 256 entries no channel repeats a value, and no entry is black: a register that is wrongly loaded
// or left empty shows. Entry 0 is (3, 255, 1) and entry 1 is (10, 250, 14). An entry depends on
// its index alone, so ramp(3) equals the first three entries of ramp(8).
std::vector<colour> ramp(std::size_t count) {
    std::vector<colour> colours;
    for (std::size_t i = 0; i < count; ++i) {
        colours.push_back({static_cast<std::uint8_t>(i * 7 + 3), static_cast<std::uint8_t>(255 - i * 5),
                           static_cast<std::uint8_t>(i * 13 + 1)});
    }
    return colours;
}

// Register numbers row by row. Rows differ in both their start and their step, so a shifted or
// repeated row can't match: with width 5 and limit 256, row 0 is 0, 5, 10, 15, 20 and row 1 is 3,
// 9, 15, 21, 27.
std::vector<std::uint32_t> pattern(std::size_t width, std::size_t height, std::uint32_t limit) {
    std::vector<std::uint32_t> values;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            values.push_back(static_cast<std::uint32_t>((x * 5 + y * 3 + x * y) % limit));
        }
    }
    return values;
}

// Registers as PLTE loads them: entry k into register first + k; the rest black.
bytes register_pixels(const std::vector<std::uint32_t>& values, std::size_t first, const std::vector<colour>& palette) {
    bytes out;
    for (const std::uint32_t v : values) {
        // The test against first comes before the subtraction, which would wrap for a smaller v.
        // With first 3 and four entries, value 4 takes palette[1], while 2 and 7 are black. A
        // value of 256 lies past both the 128 and the 256 colour ramps, so the cases below use it
        // for pixels that were not decoded.
        const colour c = v >= first && v - first < palette.size() ? palette[v - first] : colour{};
        out.insert(out.end(), {c.red, c.green, c.blue});
    }
    return out;
}

// The colour of a YUV triple, in double precision, each channel rounded half up and clamped.
std::array<std::uint8_t, 3> yuv_colour(const yuv& p) {
    const double y = p.y;
    const double blue = y + 1.733 * (p.u - 128);
    const double red = y + 1.371 * (p.v - 128);
    // Solves Y = 0.299 R + 0.587 G + 0.114 B for G, and must use red and blue before they are
    // clamped. For (128, 0, 0) they are -47.5 and -93.8, which gives green 260.5 and so 255; with
    // both clamped to 0 first, green would come out as 218.
    const double green = (y - 0.299 * red - 0.114 * blue) / 0.587;
    // Adding 0.5 makes the cast's truncation round half up. The clamp has to come before the cast,
    // because converting a double outside the range of the integer type is undefined.
    const auto channel = [](double v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
    return {channel(red), channel(green), channel(blue)};
}

// Three bytes a pixel in the order red, green, blue, the same layout as register_pixels gives.
bytes yuv_pixels(const std::vector<yuv>& values) {
    bytes out;
    for (const yuv& v : values) {
        const std::array<std::uint8_t, 3> c = yuv_colour(v);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

// One fixture serves the CLUT, RL7 and DYUV tables, which are instantiated separately below under
// their own prefixes. A new case is a new row in one of the three functions, not a new test.
class cdi_table : public testing::TestWithParam<unit::kind_case> {};

TEST_P(cdi_table, ConvertsToItsPixels) { EXPECT_TRUE(unit::converts_as(GetParam())); }

// The values come row by row, width * height of them. pad goes into the row padding, so a case can
// choose padding that would show if it were drawn.
cdi_picture clut(std::uint16_t model, std::uint16_t width, std::uint16_t height, const std::vector<colour>& palette,
                 const std::vector<std::uint32_t>& values, std::uint8_t pad = 0) {
    cdi_picture p;
    p.width = width;
    p.height = height;
    p.model = model;
    p.palette = palette;
    // The packing follows the same model number as the header, so the two agree here. Tests that
    // want a clash change model or depth on the returned picture.
    p.idat = fixture::clut_rows(width, height, fixture::cdi_depth(model), values, pad);
    return p;
}

// The picture is taken by value, so the caller's copy keeps its own IDAT and can be used again for
// other cases.
bytes with_idat(cdi_picture p, bytes idat) {
    p.idat = std::move(idat);
    return fixture::cdi_file(p);
}

// --- colour tables: CLUT8, CLUT7, CLUT4 ---

std::vector<unit::kind_case> clut_cases() {
    // Width 5: 3 bytes of padding a row, which must not shift the next row.
    const std::vector<std::uint32_t> values8 = pattern(5, 3, 256);
    const std::vector<colour> colours256 = ramp(256);
    // Five pixels at one byte each are padded to a stride of 8. The padding value 0xEE is register
    // 238, which this palette fills with a colour that isn't black, so padding drawn as pixels
    // would show.
    const cdi_picture clut8 = clut(model::clut8, 5, 3, colours256, values8, 0xEE);
    const std::vector<std::uint32_t> values7 = pattern(6, 4, 128);
    // Two padding bytes a row, set to 127, the last register of the 128 colour ramp.
    const cdi_picture clut7 = clut(model::clut7, 6, 4, ramp(128), values7, 0x7F);
    // Width 7: the last byte's low nibble is padding.
    const std::vector<std::uint32_t> values4 = pattern(7, 3, 16);
    // Seven nibbles fill 3.5 bytes, so a row takes 4 bytes and is at the stride already: the spare
    // nibble is its whole padding.
    const cdi_picture clut4 = clut(model::clut4, 7, 3, ramp(16), values4);

    // Registers past the 4 PLTE entries.
    const std::vector<std::uint32_t> past = {0, 1, 2, 3, 4, 5, 6, 7};
    const cdi_picture short_palette = clut(model::clut8, 8, 1, ramp(4), past);
    cdi_picture shifted = short_palette;
    // Entries 0 to 3 now load into registers 3 to 6, so pixels 0, 1, 2 and 7 are black.
    shifted.plte_first = 3;
    cdi_picture at_the_top = clut(model::clut8, 4, 1, ramp(4), {252, 253, 254, 255});
    // Entry 0 goes to register 254 and entry 1 to 255. Entries 2 and 3 would need registers 256
    // and 257 and are dropped; registers 252 and 253 stay black.
    at_the_top.plte_first = 254;
    bytes cut_plte = fixture::cdi_plte(0, ramp(8));
    // Keeps the 4 bytes before the entries, three whole entries and two bytes of the fourth. The
    // partial entry must not load, so register 3 stays black as registers 4 to 7 do.
    cut_plte.resize(4 + 3 * 3 + 2);

    // Row 1 of 3 cut after 2 of its pixels; the last row's padding alone missing is no loss.
    bytes cut_idat = clut8.idat;
    // Row 0 with its padding takes 8 bytes, which leaves two pixels of row 1.
    cut_idat.resize(8 + 2);
    bytes unpadded = clut8.idat;
    unpadded.resize(unpadded.size() - 3);
    std::vector<std::uint32_t> cut_values = values8;
    // Index 5 + 2 = 7 is the first pixel without data. The two pixels of row 1 that were there are
    // kept, though the warning counts whole rows and says 1 of 3.
    std::fill(cut_values.begin() + 5 + 2, cut_values.end(), 256);

    // The file itself cut there: IDAT claims more than is left.
    bytes truncated = fixture::cdi_file(clut8);
    // Takes off 24 - 10 = 14 bytes, so IDAT still declares 24 but has the same 10 as cut_idat.
    // Both cases must therefore give the same pixels and the same warning.
    truncated.resize(truncated.size() - (clut8.idat.size() - cut_idat.size()));
    // Carries a PLTE as well as the IHDR: without one the file would fail for its palette, as
    // NoPlte does, and the missing IDAT would not be what is tested.
    const bytes ihdr_only = fixture::form("IMAG", fixture::joined({fixture::chunk("IHDR", fixture::cdi_ihdr(clut8)),
                                                                   fixture::chunk("PLTE", fixture::cdi_plte(0, ramp(4)))}));
    const std::string ends_early = "[WARN] IDAT chunk ends early: 1 of 3 rows decoded.\n";
    // A row is a name, the file, the expected width and height, the expected pixels and the
    // expected messages in order. The cases that end in an error have size 0 by 0 and no pixels.
    return {
        {"Clut8RowsAtTheStride", fixture::cdi_file(clut8), 5, 3, register_pixels(values8, 0, colours256), {}},
        {"Clut7", fixture::cdi_file(clut7), 6, 4, register_pixels(values7, 0, ramp(128)), {}},
        {"Clut4HighNibbleFirst", fixture::cdi_file(clut4), 7, 3, register_pixels(values4, 0, ramp(16)), {}},
        {"RegistersPastThePaletteAreBlack", fixture::cdi_file(short_palette), 8, 1, register_pixels(past, 0, ramp(4)), {}},
        {"PlteEntriesLoadFromItsFirstRegister", fixture::cdi_file(shifted), 8, 1, register_pixels(past, 3, ramp(4)), {}},
        {"PlteEntriesPastRegister255AreDropped", fixture::cdi_file(at_the_top), 4, 1,
         register_pixels({252, 253, 254, 255}, 254, ramp(4)), {}},
        {"PlteEndsEarly", fixture::form("IMAG", fixture::joined({fixture::chunk("IHDR", fixture::cdi_ihdr(short_palette)),
                                                                  fixture::chunk("PLTE", cut_plte),
                                                                  fixture::chunk("IDAT", short_palette.idat)})),
         8, 1, register_pixels(past, 0, ramp(3)), {warning_piece("[WARN] PLTE chunk ends early: 3 of 8 colours read.\n")}},
        {"IdatEndsEarly", with_idat(clut8, cut_idat), 5, 3, register_pixels(cut_values, 0, colours256),
         {warning_piece(ends_early)}},
        {"FileEndsInIdat", truncated, 5, 3, register_pixels(cut_values, 0, colours256), {warning_piece(ends_early)}},
        {"LastRowWithoutItsPadding", with_idat(clut8, unpadded), 5, 3, register_pixels(values8, 0, colours256), {}},
        {"NoPlte", with_idat([&] {
             // A copy without a palette, so that clut8 stays whole for the other cases.
             cdi_picture bare = clut8;
             bare.palette.clear();
             return bare;
         }(), clut8.idat),
         0, 0, {}, {missing_chunk_piece("PLTE"), error_piece("[ER] Palette mode but no PLTE chunk.\n")}},
        {"NoIdat", ihdr_only, 0, 0, {},
         {missing_chunk_piece("IDAT"), error_piece("[ER] IDAT chunk missing! Cannot decode image.\n")}},
    };
}

INSTANTIATE_TEST_SUITE_P(clut, cdi_table, testing::ValuesIn(clut_cases()), unit::name_of);

// --- RL7 ---

std::vector<unit::kind_case> rl7_cases() {
    // Takes the coded bytes as they are. A byte below 0x80 is one pixel of that register; with the
    // high bit set, the low 7 bits are the register and the next byte is the run's length, where 0
    // means to the end of the row.
    const auto rl7 = [](std::uint16_t width, std::uint16_t height, bytes idat) {
        cdi_picture p;
        p.width = width;
        p.height = height;
        p.model = model::rl7;
        p.palette = ramp(128);
        p.idat = std::move(idat);
        return fixture::cdi_file(p);
    };
    const auto pixels = [](const std::vector<std::uint32_t>& values) { return register_pixels(values, 0, ramp(128)); };
    // Runs, single pixels and runs to the row's end, as the builder codes them.
    std::vector<std::uint32_t> values(std::size_t{20} * 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Columns 0 to 5 are a run of 9, columns 6 to 8 are three differing pixels (6, 0, 1 in row
        // 0) and columns 9 to 19 run to the row's end with 100 plus the row. The values stay below
        // 128, as 7 bits require.
        values[i] = static_cast<std::uint32_t>(i % 20 < 6 ? 9 : i % 20 < 9 ? i % 7 : i / 20 + 100);
    }
    // In the last case, 0x81 with count 0 fills row 0 and 0x02 draws one pixel. The run 0x83 has
    // no count byte, so it draws nothing and the other three pixels stay black.
    return {
        {"Runs", rl7(20, 4, fixture::rl7_rows(20, 4, values)), 20, 4, pixels(values), {}},
        {"CountOneDrawsOnePixel", rl7(3, 1, {0x85, 1, 0x06, 0x87, 1}), 3, 1, pixels({5, 6, 7}), {}},
        {"CountZeroFillsTheRow", rl7(4, 2, {0x01, 0x82, 0, 0x83, 0}), 4, 2, pixels({1, 2, 2, 2, 3, 3, 3, 3}), {}},
        // The run's other 8 pixels are dropped: the next byte starts row 1.
        {"RunCutAtTheRowEnd", rl7(4, 2, {0x01, 0x81, 11, 0x02, 0x03, 0x04, 0x05}), 4, 2,
         pixels({1, 1, 1, 1, 2, 3, 4, 5}), {}},
        {"EndsBeforeARunsCount", rl7(4, 2, {0x81, 0, 0x02, 0x83}), 4, 2, pixels({1, 1, 1, 1, 2, 256, 256, 256}),
         {warning_piece("[WARN] IDAT chunk ends early: 1 of 2 rows decoded.\n")}},
    };
}

INSTANTIATE_TEST_SUITE_P(rl7, cdi_table, testing::ValuesIn(rl7_cases()), unit::name_of);

// --- DYUV ---

cdi_picture dyuv(std::uint16_t width, std::uint16_t height, yuv start, bytes idat) {
    // start is the value for the IHDR and idat holds the deltas. Cases that want a start value for
    // each row set dyuv_kind and row_starts afterwards.
    cdi_picture p;
    p.width = width;
    p.height = height;
    p.model = model::dyuv;
    p.start = start;
    p.idat = std::move(idat);
    return p;
}

std::vector<unit::kind_case> dyuv_cases() {
    // A row of zero deltas a triple: each row's start value is its colour.
    const std::vector<yuv> triples = {{0, 128, 128},  {255, 128, 128}, {128, 0, 0},   {128, 255, 255}, {16, 240, 16},
                                      {235, 16, 240}, {76, 85, 255},   {149, 43, 21}, {29, 255, 107},  {200, 0, 255}};
    const auto rows = static_cast<std::uint16_t>(triples.size());
    // Two pixels are one pair of 2 bytes, padded to a stride of 4, hence 4 zero bytes a row.
    cdi_picture known = dyuv(2, rows, {}, bytes(std::size_t{4} * rows, 0));
    // Kind 1 asks for a start value for each row from YUVS; with 0 the IHDR's single start value
    // holds for the whole picture.
    known.dyuv_kind = 1;
    known.row_starts = triples;
    std::vector<yuv> known_pixels;
    for (const yuv& t : triples) {
        known_pixels.insert(known_pixels.end(), {t, t});
    }
    // YUVS is only read when the IHDR asks for it.
    cdi_picture unasked = known;
    unasked.dyuv_kind = 0;
    // Not one of the triples, so the pixels tell which source the start value came from.
    unasked.start = {90, 60, 200};
    cdi_picture absent = unasked;
    // Asks for YUVS in a file that has none. The IHDR's start value takes over without a warning,
    // unlike a YUVS that is merely too short.
    absent.dyuv_kind = 1;
    absent.row_starts.clear();
    cdi_picture few = known;
    // Rows 0 to 2 have their own start values, which is 6 pixels; the 14 pixels of the other seven
    // rows take the IHDR's.
    few.row_starts.assign(triples.begin(), triples.begin() + 3);
    few.start = unasked.start;
    std::vector<yuv> few_pixels(known_pixels.begin(), known_pixels.begin() + 6);
    few_pixels.resize(known_pixels.size(), unasked.start);

    // Deltas summed by hand, mod 256: U and V change once a pair, Y every pixel.
    const bytes steps = {0x12, 0x83, 0xF0, 0x0F};
    const std::vector<yuv> step_pixels = {{20, 129, 0}, {29, 129, 0}, {29, 128, 0}, {28, 128, 0}};
    // Width 3: pixel 2 takes its V from the padding byte's high nibble.
    const bytes odd = {0x00, 0x00, 0x12, 0x87, 0x00, 0x00, 0x00, 0x00};
    const std::vector<yuv> odd_pixels = {{16, 128, 128}, {16, 128, 128}, {20, 129, 0}, {16, 128, 128}, {16, 128, 128},
                                         {16, 128, 128}};
    // Row 1's second pair is cut after its first byte: it needs both.
    bytes cut = bytes(4, 0);
    cut.insert(cut.end(), {0x10, 0x00, 0x12});
    const std::vector<yuv> cut_pixels = {{16, 128, 128}, {16, 128, 128}, {16, 128, 128}, {16, 128, 128},
                                         {16, 129, 128}, {16, 129, 128}, {0, 0, 0},      {0, 0, 0}};
    bytes cut_expected = yuv_pixels(cut_pixels);
    // The last two pixels, 6 bytes, were not decoded and must be black. The zero triples above
    // only hold their place: (0, 0, 0) in YUV is a green of (0, 132, 0), so the bytes are
    // overwritten here.
    std::fill(cut_expected.end() - 6, cut_expected.end(), std::uint8_t{0});

    bytes short_ihdr = fixture::cdi_ihdr(known);
    // Cuts the header off before its start values. The file has no IDAT either, but the short
    // header is the one error expected, so it must be found first.
    short_ihdr.resize(12);
    return {
        {"KnownTriplesFromYuvs", fixture::cdi_file(known), 2, rows, yuv_pixels(known_pixels), {}},
        {"HandChecked", fixture::cdi_file(dyuv(4, 1, {128, 128, 128}, {0, 0, 0xB0, 0xC0})), 4, 1,
         // (128, 128, 128), then U += 229 and V += 240: (128, 101, 112), worked out by hand.
         bytes{128, 128, 128, 128, 128, 128, 106, 148, 81, 106, 148, 81}, {}},
        // The one triple whose green single precision rounds up to 192.
        {"DoublePrecision", fixture::cdi_file(dyuv(2, 1, {249, 137, 206}, bytes(4, 0))), 2, 1,
         bytes{255, 191, 255, 255, 191, 255}, {}},
        {"DeltasAccumulate", fixture::cdi_file(dyuv(4, 1, {16, 128, 128}, steps)), 4, 1, yuv_pixels(step_pixels), {}},
        {"OddWidthDecodesThePaddedPair", fixture::cdi_file(dyuv(3, 2, {16, 128, 128}, odd)), 3, 2, yuv_pixels(odd_pixels),
         {}},
        {"YuvsIgnoredForOneStartValue", fixture::cdi_file(unasked), 2, rows,
         yuv_pixels(std::vector<yuv>(known_pixels.size(), unasked.start)), {}},
        {"NoYuvsTakesTheIhdrStart", fixture::cdi_file(absent), 2, rows,
         yuv_pixels(std::vector<yuv>(known_pixels.size(), unasked.start)), {}},
        {"YuvsEndsEarly", fixture::cdi_file(few), 2, rows, yuv_pixels(few_pixels),
         {warning_piece("[WARN] YUVS chunk ends early: 3 of 10 rows have their own start values.\n")}},
        {"IdatEndsInAPair", fixture::cdi_file(dyuv(4, 2, {16, 128, 128}, cut)), 4, 2, cut_expected,
         {warning_piece("[WARN] IDAT chunk ends early: 1 of 2 rows decoded.\n")}},
        {"IhdrWithoutStartValues", fixture::form("IMAG", fixture::chunk("IHDR", short_ihdr)), 0, 0, {},
         {error_piece("[ER] IHDR chunk too short for the DYUV start values.\n")}},
    };
}

INSTANTIATE_TEST_SUITE_P(dyuv, cdi_table, testing::ValuesIn(dyuv_cases()), unit::name_of);

// --- the header ---

TEST(CdiImage, ModelsThatAreNotReadAreNamed) {
    // 11 has no name in the reader, so its message gives the number.
    const std::vector<std::pair<std::uint16_t, std::string>> models = {
        {model::rgb888, "RGB888"}, {model::rgb555, "RGB555"}, {model::clut3, "CLUT3"},
        {model::rl3, "RL3"},       {model::palette_only, "palette only"}, {11, "11"},
    };
    for (const auto& [number, name] : models) {
        cdi_picture p = clut(model::clut8, 4, 1, ramp(4), {0, 1, 2, 3});
        p.model = number;
        // Stays 8 for each model in the list, yet the one message expected is about the model: a
        // depth complaint must not come first or be added.
        p.depth = 8;
        note_list notes;
        EXPECT_FALSE(open_picture(fixture::cdi_file(p), notes)) << name;
        EXPECT_TRUE(unit::pieces_are(notes, {error_piece("[ER] Unsupported CD-i image model: " + name + ".\n")}));
        // Stops before notes.back(), which needs at least one note.
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.back().code, note_code::unsupported) << name;
    }
}

// An otherwise valid CLUT8 file that states 4 bits. It is reported as unsupported, like an unread
// model, and the message names both the depth and the model.
TEST(CdiImage, DepthMustBeTheModels) {
    cdi_picture p = clut(model::clut8, 4, 1, ramp(4), {0, 1, 2, 3});
    p.depth = 4;
    note_list notes;
    EXPECT_FALSE(open_picture(fixture::cdi_file(p), notes));
    EXPECT_TRUE(unit::pieces_are(notes, {error_piece("[ER] Unsupported CD-i image depth: 4 bits for CLUT8.\n")}));
    EXPECT_EQ(notes.back().code, note_code::unsupported);
}

TEST(CdiImage, HeaderGivesSizeAspectAndStride) {
    cdi_picture p = clut(model::clut4, 9, 2, ramp(16), pattern(9, 2, 16));
    p.aspect = {{3, 4}};
    note_list notes;
    const std::optional<opened_picture> opened = open_picture(fixture::cdi_file(p), notes);
    ASSERT_TRUE(opened) << unit::describe(notes);
    EXPECT_EQ(std::string(kind_row(opened->kind).name), "CD-i IMAG");
    EXPECT_EQ(opened->header.width, 9U);
    EXPECT_EQ(opened->header.height, 2U);
    EXPECT_EQ(opened->header.x_aspect, 3);
    EXPECT_EQ(opened->header.y_aspect, 4);
    const std::optional<cdi_layout> layout = opened->header.layout.read<cdi_layout>();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->row_stride, 8U);  // 5 bytes of nibbles, to a multiple of 4

    p.aspect.reset();
    p.width = 65535;
    // The IDAT is still the small one for 9 by 2, so opening must not depend on having the pixels.
    // 65535 nibbles round up to 32768 bytes, which is a multiple of 4 already.
    p.height = 65535;
    const std::optional<opened_picture> huge = open_picture(fixture::cdi_file(p), notes);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->header.x_aspect, 0);
    ASSERT_TRUE(huge->header.layout.read<cdi_layout>());
    EXPECT_EQ(huge->header.layout.read<cdi_layout>()->row_stride, 32768U);
    // The working memory must not grow with the picture's size: one row alone is 32768 bytes here.
    EXPECT_LT(huge->header.working_bytes, 4096U);
}

TEST(CdiImage, NoIhdr) {
    note_list notes;
    EXPECT_FALSE(open_picture(fixture::form("IMAG", fixture::chunk("IDAT", bytes(8, 0))), notes));
    EXPECT_TRUE(unit::pieces_are(notes, {missing_chunk_piece("IHDR"), error_piece("[ER] IHDR chunk missing.\n")}));
}

}  // namespace

namespace {

// Every one of the 16.7 M YUV triples, against the formula: row U * 256 + V starts
// at Y 255 and each pixel adds 1, so pixel x has luminance x.
TEST(CdiImage, EveryYuvTripleMatchesTheFormula) {
    // 65536 pairs of U and V need as many rows, one more than a 16 bit height can hold, so they
    // are split into two pictures of 32768 rows.
    for (const unsigned half : {0U, 1U}) {
        // In 0x01 the high nibble leaves U or V alone and the low nibble adds 1 to Y. A row of 256
        // bytes needs no padding.
        cdi_picture p = dyuv(256, 32768, {}, bytes(std::size_t{256} * 32768, 0x01));
        p.dyuv_kind = 1;
        for (unsigned row = 0; row < 32768; ++row) {
            const unsigned uv = half * 32768 + row;
            // 255 because the first pixel already adds its delta: 255 + 1 wraps to 0. For half 1
            // and row 5, uv is 32773, which gives U 128 and V 5.
            p.row_starts.push_back({255, static_cast<std::uint8_t>(uv >> 8), static_cast<std::uint8_t>(uv)});
        }
        note_list notes;
        const std::optional<rgb_image> picture = unit::decode_file(fixture::cdi_file(p), notes);
        ASSERT_TRUE(picture) << unit::describe(notes);
        for (std::size_t row = 0; row < 32768; ++row) {
            for (std::size_t x = 0; x < 256; ++x) {
                const yuv triple = p.row_starts[row];
                const std::array<std::uint8_t, 3> want = yuv_colour({static_cast<std::uint8_t>(x), triple.u, triple.v});
                const std::uint8_t* got = picture->pixels.data() + 3 * (row * 256 + x);
                // A plain comparison that leaves the test at the first mismatch, so a wrong
                // formula reports one triple instead of millions.
                if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) {
                    FAIL() << "Y " << x << " U " << int{triple.u} << " V " << int{triple.v};
                }
            }
        }
    }
}

}  // namespace
