// Hold-and-modify, extra-half-bright and the CAMG chunk that selects them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ilbm/bitmap_header.hpp"
#include "convert/prepare_picture.hpp"
#include "ilbm/display_mode.hpp"
#include "ilbm/palette.hpp"
#include "ilbm/pixels.hpp"
#include "support/ilbm_builder.hpp"
#include "support/unit_support.hpp"

using namespace vexlora::detail;

namespace {

using fixture::bytes;
using unit::make_header;
using unit::pieces_are;

using rgb = std::array<int, 3>;

// Components widen to int, so expected values can be written as plain arithmetic and a failed
// comparison prints numbers rather than characters.
rgb as_rgb(const rgb_entry& e) { return {e.red, e.green, e.blue}; }

std::vector<rgb> as_rgb(const rgb_pixels& pixels) {
    std::vector<rgb> out;
    // Testing i + 2 against the size, rather than subtracting from it, keeps the unsigned
    // arithmetic right for an empty buffer. One or two bytes left after the last full pixel are
    // dropped.
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
        out.push_back({pixels[i], pixels[i + 1], pixels[i + 2]});
    }
    return out;
}

// Entry i is (10 + i, 20 + i, 30 + i): entry 0 is no black, so a start from black shows.
palette offset_palette(std::size_t length) {
    // Lengths up to 64 are used here, so the largest component is 30 + 63 = 93 and no cast wraps.
    palette out;
    for (std::size_t i = 0; i < length; ++i) {
        out.push_back({static_cast<std::uint8_t>(10 + i), static_cast<std::uint8_t>(20 + i),
                       static_cast<std::uint8_t>(30 + i)});
    }
    return out;
}

// Joins the rows into one list of pixel values, spreads them over bit planes and decodes those
// with the given mode. The width is taken from the first row, so the rows must be equally long or
// later pixels shift into the wrong row; an empty list throws at rows.at(0).
std::vector<rgb> ham_decode(display_mode mode, const palette& colours,
                            const std::vector<std::vector<std::uint32_t>>& rows) {
    const auto width = static_cast<std::uint16_t>(rows.at(0).size());
    const auto height = static_cast<std::uint16_t>(rows.size());
    // Two control bits above the data bits: 4 + 2 planes for ham6, 6 + 2 for ham8. Any mode other
    // than ham6 is packed as eight planes.
    const std::uint8_t plane_count = mode == display_mode::ham6 ? 6 : 8;
    std::vector<std::uint32_t> values;
    for (const auto& row : rows) {
        values.insert(values.end(), row.begin(), row.end());
    }
    const plane_buffers planes = unit::to_plane_buffers(fixture::planes_from_values(width, height, plane_count, values));
    return as_rgb(planes_to_rgb(planes, make_header(width, height, plane_count), colours, mode));
}

// The palette is given as a length only; its colours come from offset_palette. The expected pixels
// are one flat list, so the first pixel of the second row follows the last of the first.
struct ham_case {
    std::string name;
    display_mode mode;
    std::size_t palette_length;
    std::vector<std::vector<std::uint32_t>> rows;  // pixel values
    std::vector<rgb> expected;                      // row after row
};

void PrintTo(const ham_case& c, std::ostream* os) { *os << c.name; }

// The top two bits of a value choose the action: 0 loads a palette entry, 1 sets blue, 2 red, 3
// green, and the other two components are held. In ham6, 0x23 is control 2 with data 3, so red
// becomes 3 * 17 = 51. In ham8, 0xE0 is control 3 with data 32, so green becomes (32 << 2) | (32
// >> 4) = 130.
std::vector<ham_case> ham_cases() {
    const auto ham6 = display_mode::ham6;
    const auto ham8 = display_mode::ham8;
    return {
        {"Ham6ControlZeroLoadsEntryD", ham6, 16, {{0x00, 0x05, 0x0F}}, {{10, 20, 30}, {15, 25, 35}, {25, 35, 45}}},
        {"Ham6ModifiesBlueRedGreenOfTheHeldColour", ham6, 16, {{0x1A, 0x23, 0x3F, 0x10}},
         {{10, 20, 170}, {51, 20, 170}, {51, 255, 170}, {51, 255, 0}}},
        {"Ham6LoadReplacesEveryComponent", ham6, 16, {{0x2F, 0x07, 0x31}}, {{255, 20, 30}, {17, 27, 37}, {17, 17, 37}}},
        {"Ham6HeldColourCrossesPlaneBytes", ham6, 16,
         {{0x05, 0x11, 0x22, 0x33, 0x14, 0x25, 0x36, 0x17, 0x28, 0x39, 0x1A}},
         {{15, 25, 35}, {15, 25, 17}, {34, 25, 17}, {34, 51, 17}, {34, 51, 68}, {85, 51, 68}, {85, 102, 68},
          {85, 102, 119}, {136, 102, 119}, {136, 153, 119}, {136, 153, 170}}},
        {"Ham6EveryRowStartsFromEntryZero", ham6, 16, {{0x2F, 0x3F}, {0x1F, 0x00}},
         {{255, 20, 30}, {255, 255, 30}, {10, 20, 255}, {10, 20, 30}}},
        {"Ham6EmptyPaletteHoldsBlack", ham6, 0, {{0x1F, 0x25}}, {{0, 0, 255}, {85, 0, 255}}},
        {"Ham8ControlZeroLoadsEntryD", ham8, 64, {{0x00, 0x3F, 0x21}}, {{10, 20, 30}, {73, 83, 93}, {43, 53, 63}}},
        {"Ham8ModifiesBlueRedGreenOfTheHeldColour", ham8, 64, {{0x7F, 0x81, 0xE0, 0x50}},
         {{10, 20, 255}, {4, 20, 255}, {4, 130, 255}, {4, 130, 65}}},
        {"Ham8EveryRowStartsFromEntryZero", ham8, 64, {{0xBF, 0xC1}, {0xC1, 0x10}},
         {{255, 20, 30}, {255, 4, 30}, {10, 4, 30}, {26, 36, 46}}},
    };
}

class ham_table : public testing::TestWithParam<ham_case> {};

TEST_P(ham_table, DecodesTheRow) {
    const ham_case& c = GetParam();
    EXPECT_EQ(ham_decode(c.mode, offset_palette(c.palette_length), c.rows), c.expected);
}

INSTANTIATE_TEST_SUITE_P(ham, ham_table, testing::ValuesIn(ham_cases()),
                         [](const testing::TestParamInfo<ham_case>& info) { return info.param.name; });

// Every data value d of a modify, in each component: both scalings reach 255.
TEST(ham_scaling, EveryDataValueInEveryComponent) {
    struct layout {
        display_mode mode;
        std::uint32_t data_bits;
    };
    for (const layout l : {layout{display_mode::ham6, 4}, layout{display_mode::ham8, 6}}) {
        // 16 data values for ham6 and 64 for ham8.
        const std::uint32_t values = 1U << l.data_bits;
        // Control 0 is left out because it loads a palette entry and scales nothing.
        for (std::uint32_t control = 1; control <= 3; ++control) {
            std::vector<std::vector<std::uint32_t>> rows;
            for (std::uint32_t d = 0; d < values; ++d) {
                // One pixel to a row: each row starts again from entry 0, so no modify sees the
                // result of the one before. The shift binds tighter than the or: control 2 with d
                // = 3 gives 0x23 in ham6.
                rows.push_back({control << l.data_bits | d});
            }
            const std::vector<rgb> decoded = ham_decode(l.mode, offset_palette(values), rows);
            for (std::uint32_t d = 0; d < values; ++d) {
                // Four bits scale by 17, so 15 gives 255. Six bits repeat their top two bits at
                // the bottom, so 63 gives 252 | 3 = 255; a shift alone would stop at 252.
                const int scaled = l.mode == display_mode::ham6 ? static_cast<int>(d * 17)
                                                               : static_cast<int>((d << 2) | (d >> 4));
                rgb expected{10, 20, 30};
                // Control 1, 2 and 3 map to index 2, 0 and 1 of the colour. The other two
                // components must still be those of entry 0.
                expected[control == 1 ? 2 : control == 2 ? 0 : 1] = scaled;
                EXPECT_EQ(decoded.at(d), expected) << "planes " << l.data_bits + 2 << ", control " << control
                                                   << ", d " << d;
            }
            // The last row holds the largest d. This states the upper limit outright, without
            // leaning on the formula above.
            EXPECT_EQ(decoded.back()[control == 1 ? 2 : control == 2 ? 0 : 1], 255);
        }
    }
}

TEST(half_bright, UpperHalfBecomesHalvedLowerHalfWhateverItHeld) {
    // The upper half starts at 250, which is no half of a lower entry, so an entry left unwritten
    // fails the loop below.
    palette colours(64, rgb_entry{250, 250, 250});
    colours[0] = {255, 1, 0};
    colours[1] = {254, 3, 128};
    colours[31] = {7, 9, 11};
    // make_half_bright changes the palette in place, so the full colours are kept for comparison.
    const palette before = colours;
    make_half_bright(colours);
    // Odd components round down: 255 becomes 127 and 1 becomes 0.
    EXPECT_EQ(as_rgb(colours[32]), (rgb{127, 0, 0}));
    EXPECT_EQ(as_rgb(colours[33]), (rgb{127, 1, 64}));
    EXPECT_EQ(as_rgb(colours[63]), (rgb{3, 4, 5}));
    for (std::size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(as_rgb(colours[i]), as_rgb(before[i])) << "entry " << i;
        const rgb_entry& full = before[i];
        // Entry i + 32 is checked against the old entry i, which covers the plain 250 entries as
        // well as the three set by hand.
        EXPECT_EQ(as_rgb(colours[i + 32]), (rgb{full.red >> 1, full.green >> 1, full.blue >> 1})) << "entry " << i + 32;
    }
}

// An absent optional means no CAMG chunk at all, while empty bytes mean a chunk with no data. Both
// must select indexed, but they are different files.
struct mode_case {
    std::string name;
    std::optional<bytes> camg;  // the chunk's data; no chunk when empty
    std::uint8_t plane_count;
    display_mode expected;
};

void PrintTo(const mode_case& c, std::ostream* os) { *os << c.name; }

std::vector<mode_case> mode_cases() {
    // CAMG holds a big-endian 32-bit mode, in which 0x800 is the hold-and-modify bit and 0x80 the
    // half-bright bit.
    const bytes ham{0x00, 0x00, 0x08, 0x00};
    const bytes ehb{0x00, 0x00, 0x00, 0x80};
    const bytes both{0x00, 0x00, 0x08, 0x80};
    using enum display_mode;
    // The two big-endian cases hold bytes that would set a mode bit if read in the other order: 00
    // 08 00 00 would become 0x800, and 80 00 00 00 would become 0x80.
    return {
        {"NoCamg", std::nullopt, 6, indexed},
        {"HamWithSixPlanes", ham, 6, ham6},
        {"HamWithEightPlanes", ham, 8, ham8},
        {"HamWithFivePlanesIsHam6", ham, 5, ham6},
        {"HamWithSevenPlanesIsHam8", ham, 7, ham8},
        {"HamWithFourPlanesStaysIndexed", ham, 4, indexed},
        {"HamWithTwentyFourPlanesStaysIndexed", ham, 24, indexed},
        {"HalfBrightWithSixPlanes", ehb, 6, half_bright},
        {"HalfBrightWithFivePlanesStaysIndexed", ehb, 5, indexed},
        {"HalfBrightWithEightPlanesStaysIndexed", ehb, 8, indexed},
        {"HamTakesPrecedenceWithSixPlanes", both, 6, ham6},
        {"HamTakesPrecedenceWithEightPlanes", both, 8, ham8},
        {"OtherModeBitsDoNotMatter", bytes{0x00, 0x00, 0x88, 0x04}, 6, ham6},
        {"EveryBitButHamIsHalfBright", bytes{0xFF, 0xFF, 0xF7, 0xFF}, 6, half_bright},
        {"ModeIsBigEndian", bytes{0x00, 0x08, 0x00, 0x00}, 6, indexed},
        {"ModeIsBigEndianHalfBright", bytes{0x80, 0x00, 0x00, 0x00}, 6, indexed},
        {"BytesAfterTheFirstFourAreIgnored", bytes{0x00, 0x00, 0x08, 0x00, 0xFF, 0xFF}, 6, ham6},
        // With the pad byte after it, reading four bytes would find the HAM bit.
        {"ThreeBytesCountAsAbsent", bytes{0x00, 0x00, 0x08}, 6, indexed},
        {"TwoBytesCountAsAbsent", bytes{0x08, 0x00}, 6, indexed},
        {"EmptyCountsAsAbsent", bytes{}, 6, indexed},
    };
}

class mode_table : public testing::TestWithParam<mode_case> {};

TEST_P(mode_table, SelectsTheMode) {
    const mode_case& c = GetParam();
    const bytes chunks = c.camg ? fixture::chunk("CAMG", *c.camg) : bytes{};
    const unit::indexed_file file(chunks);
    // The header is made directly and the file holds at most the CAMG chunk, so the plane count
    // and the chunk's bytes are all that vary between cases.
    EXPECT_EQ(read_display_mode(file.index, make_header(16, 1, c.plane_count)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(display_mode, mode_table, testing::ValuesIn(mode_cases()),
                         [](const testing::TestParamInfo<mode_case>& info) { return info.param.name; });

// Through the whole decoder: the mode reaches the palette and the pixels, and
// nothing is printed about CAMG either way.
fixture::colour cmap_entry(std::uint32_t i) {
    // Red is different for every i from 0 to 63 (3 up to 255), so a wrong index shows. Blue passes
    // 255 from i = 37 on and wraps: 7 * 37 + 1 = 260 is stored as 4.
    return {static_cast<std::uint8_t>(4 * i + 3), static_cast<std::uint8_t>(255 - 3 * i),
            static_cast<std::uint8_t>(7 * i + 1)};
}

// Goes through cmap_entry, so the expected colour has the same wrapped blue as the one written to
// the file.
rgb entry(std::uint32_t i) {
    const fixture::colour c = cmap_entry(i);
    return {c.red, c.green, c.blue};
}

// Halves the stored bytes, after any wrap: entry(1) is (7, 252, 8) and its half is (3, 126, 4).
rgb half(std::uint32_t i) {
    const rgb full = entry(i);
    return {full[0] >> 1, full[1] >> 1, full[2] >> 1};
}

// A picture of one row: the number of values is its width.
struct decoded_case {
    std::string name;
    std::uint8_t plane_count;
    std::size_t cmap_length;
    std::uint32_t camg_mode;  // no CAMG when 0
    std::vector<std::uint32_t> values;
    std::vector<rgb> expected;
};

void PrintTo(const decoded_case& c, std::ostream* os) { *os << c.name; }

// Entry 0 is (3, 255, 1), and each held colour starts from it. With five planes 0x15 is control 1
// with data 5, so blue becomes 85. Where both mode bits are set, 0x25 must turn red to 85;
// half-bright would give half(5) instead.
std::vector<decoded_case> decoded_cases() {
    return {
        {"NoCamgIsIndexed", 6, 64, 0, {0, 5, 37, 63}, {entry(0), entry(5), entry(37), entry(63)}},
        {"HalfBrightIgnoresTheUpperCmapEntries", 6, 64, 0x80, {1, 33, 63, 31}, {entry(1), half(1), half(31), entry(31)}},
        {"HalfBrightWithA32EntryCmap", 6, 32, 0x80, {32, 40}, {half(0), half(8)}},
        {"HalfBrightBitWithSevenPlanesIsIndexed", 7, 64, 0x80, {33, 40}, {entry(33), entry(40)}},
        {"HalfBrightBitWithEightPlanesIsIndexed", 8, 64, 0x80, {33, 40}, {entry(33), entry(40)}},
        // The missing top plane is 0: blue from the border colour, then a palette entry.
        {"HamWithFivePlanesIsHam6", 5, 16, 0x800, {0x15, 0x0F}, {{entry(0)[0], entry(0)[1], 85}, entry(15)}},
        {"HamWithSevenPlanesIsHam8", 7, 64, 0x800, {0x7F, 0x3E}, {{entry(0)[0], entry(0)[1], 255}, entry(62)}},
        {"HamTakesPrecedenceOverHalfBright", 6, 64, 0x880, {0x25, 0x21},
         {{85, entry(0)[1], entry(0)[2]}, {17, entry(0)[1], entry(0)[2]}}},
        {"Ham6", 6, 16, 0x800, {0x1F, 0x3F, 0x03}, {{3, 255, 255}, {3, 255, 255}, entry(3)}},
        {"Ham8", 8, 64, 0x800, {0x7F, 0xBF, 0x3E}, {{3, 255, 255}, {255, 255, 255}, entry(62)}},
    };
}

class decoded_table : public testing::TestWithParam<decoded_case> {};

// Checks in turn that the file decodes, that no notes were left and that the picture matches, and
// returns the first failure with its own message.
testing::AssertionResult decodes_silently_to(const bytes& file, std::size_t width, const std::vector<rgb>& expected) {
    note_list notes;
    const std::optional<rgb_image> picture = unit::decode_file(file, notes);
    if (!picture) {
        return testing::AssertionFailure() << "not decoded:" << unit::describe(notes);
    }
    const testing::AssertionResult silent = pieces_are(notes, {});
    if (!silent) {
        return silent;
    }
    const std::vector<rgb> pixels = as_rgb(picture->pixels);
    // The pixels are a flat list, so the width is compared too: a 4 by 1 and a 2 by 2 picture
    // could hold the same list.
    if (picture->width != width || pixels != expected) {
        testing::AssertionResult failure = testing::AssertionFailure();
        failure << "width " << picture->width << ", pixels";
        for (const rgb& p : pixels) {
            failure << " (" << p[0] << "," << p[1] << "," << p[2] << ")";
        }
        return failure;
    }
    return testing::AssertionSuccess();
}

TEST_P(decoded_table, DecodesSilently) {
    const decoded_case& c = GetParam();
    fixture::picture p;
    p.width = static_cast<std::uint16_t>(c.values.size());
    p.height = 1;
    p.plane_count = c.plane_count;
    p.values = c.values;
    p.camg_mode = c.camg_mode;
    // The palette may be shorter than the values reach: with 32 entries, half-bright values 32 and
    // 40 still have to find their colours.
    for (std::uint32_t i = 0; i < c.cmap_length; ++i) {
        p.palette.push_back(cmap_entry(i));
    }
    EXPECT_TRUE(decodes_silently_to(fixture::ilbm_file(p), c.values.size(), c.expected));
}

INSTANTIATE_TEST_SUITE_P(decode_picture_modes, decoded_table, testing::ValuesIn(decoded_cases()),
                         [](const testing::TestParamInfo<decoded_case>& info) { return info.param.name; });

// Built chunk by chunk, because a CAMG of three bytes cannot be given as a mode number.
TEST(decode_picture_modes, ShortCamgIsAbsentAndSilent) {
    std::vector<fixture::colour> colours;
    // All 64 entries are present, so every six-plane value has a colour of its own when read as an
    // index.
    for (std::uint32_t i = 0; i < 64; ++i) {
        colours.push_back(cmap_entry(i));
    }
    const std::vector<bytes> planes = fixture::planes_from_values(2, 1, 6, {0x1F, 0x2A});
    const bytes file = fixture::form(
        "ILBM", unit::concat({fixture::chunk("BMHD", fixture::bmhd({2, 1, 6})),
                              fixture::chunk("CMAP", fixture::cmap(colours)),
                              fixture::chunk("CAMG", bytes{0x00, 0x00, 0x08}),
                              fixture::chunk("BODY", fixture::body(planes, 2, 1))}));
    // As indexes the values give entries 31 and 42. Were the short chunk taken as hold-and-modify,
    // 0x1F would set blue to 255 and 0x2A red to 170 instead.
    EXPECT_TRUE(decodes_silently_to(file, 2, {entry(0x1F), entry(0x2A)}));
}

}  // namespace
