/*
 * Checks how a BMHD chunk becomes a bitmap_header and how a palette is built from CMAP, from CMYK
 * or, for one plane, from a built-in black and white. Each chunk-based case assembles bytes in
 * memory, indexes them through indexed_file and passes the index to the reader, then usually
 * compares the notes as well as the result, since a warning and an error can differ while the
 * return value is the same. The palette tests fill in bitmap_header by hand, so they do not depend
 * on read_bitmap_header.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ilbm/bitmap_header.hpp"
#include "ilbm/palette.hpp"
#include "support/ilbm_builder.hpp"
#include "support/unit_support.hpp"

using namespace vexlora::detail;

namespace {

using fixture::bytes;
using fixture::colour;
using unit::error_piece;
using unit::indexed_file;
using unit::missing_chunk_piece;
using unit::pieces_are;

const std::string bmhd_missing = "[ER] BMHD chunk missing.\n";
const std::string no_cmap = "[ER] Palette mode but no CMAP chunk.\n";

struct row_bytes_case {
    std::uint16_t width;
    std::size_t row_bytes;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of its
// type; without it a failure would show the parameter as raw bytes.
void PrintTo(const row_bytes_case& c, std::ostream* os) { *os << "width " << c.width; }

class row_bytes_table : public testing::TestWithParam<row_bytes_case> {};

TEST_P(row_bytes_table, WholeWordsPerPlaneRow) {
    const row_bytes_case& c = GetParam();
    // A plane row holds one bit per pixel, rounded up to whole 16-bit words: 17 pixels need 3
    // bytes and so take 4. The value is checked here directly and below as the reader stores it.
    EXPECT_EQ(row_bytes_for(c.width), c.row_bytes);

    const bytes chunks = fixture::chunk("BMHD", fixture::bmhd({c.width, 3, 4}));
    const indexed_file f(chunks);
    note_list notes;
    const std::optional<bitmap_header> header = read_bitmap_header(f.index, notes);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->width, c.width);
    EXPECT_EQ(header->row_bytes, c.row_bytes);
}

// The widths sit on both sides of the word boundaries, such as 16 and 17 or 32 and 33. The largest
// catches rounding done in 16 bits, where 65535 + 15 would wrap to 14 and give no bytes at all.
INSTANTIATE_TEST_SUITE_P(bitmap_header, row_bytes_table,
                         testing::Values(row_bytes_case{0, 0}, row_bytes_case{1, 2}, row_bytes_case{8, 2},
                                         row_bytes_case{9, 2}, row_bytes_case{16, 2}, row_bytes_case{17, 4},
                                         row_bytes_case{20, 4}, row_bytes_case{24, 4}, row_bytes_case{32, 4},
                                         row_bytes_case{33, 6}, row_bytes_case{320, 40},
                                         row_bytes_case{65535, 8192}),
                         [](const testing::TestParamInfo<row_bytes_case>& info) {
                             // GoogleTest wants these names unique within the suite and made of
                             // letters, digits or underscores.
                             return "Width" + std::to_string(info.param.width);
                         });

TEST(bitmap_header, ReadsBigEndianFields) {
    bytes data = fixture::bmhd({320, 200, 5});
    data[4] = 0x12;  // origin, transparent colour, aspect, page size: not read
    data[6] = 0x34;
    data[12] = 0xAB;
    data[14] = 0xFF;
    const bytes chunks = fixture::chunk("BMHD", data);
    const indexed_file f(chunks);
    note_list notes;
    const std::optional<bitmap_header> header = read_bitmap_header(f.index, notes);
    ASSERT_TRUE(header.has_value());
    // 320 is 0x0140, so reading the bytes in the wrong order would give 16385.
    EXPECT_EQ(header->width, 320);
    EXPECT_EQ(header->height, 200);
    EXPECT_EQ(header->plane_count, 5);
    EXPECT_EQ(header->row_bytes, 40U);
    EXPECT_TRUE(pieces_are(notes, {}));
}

// Width and height take two bytes each from the start and the plane count is the byte at offset 8,
// so the ninth byte is the last one needed.
TEST(bitmap_header, NineBytesAreEnough) {
    const bytes data = {0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0xFF};
    const bytes chunks = fixture::chunk("BMHD", data);
    const indexed_file f(chunks);
    note_list notes;
    const std::optional<bitmap_header> header = read_bitmap_header(f.index, notes);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->width, 0x0102);
    EXPECT_EQ(header->height, 0x0304);
    // The reader passes on even 255 planes unchanged and without a note; it sets no upper limit
    // here.
    EXPECT_EQ(header->plane_count, 0xFF);
    EXPECT_EQ(header->row_bytes, 34U);  // 258 pixels: 33 bytes, made even
    EXPECT_TRUE(pieces_are(notes, {}));
}

TEST(bitmap_header, AbsentChunkWarnsThenFails) {
    // Chunk names are matched by case, so a lower-case one leaves BMHD absent.
    const bytes chunks = fixture::chunk("bmhd", fixture::bmhd({8, 8, 1}));
    const indexed_file f(chunks);
    note_list notes;
    EXPECT_FALSE(read_bitmap_header(f.index, notes).has_value());
    EXPECT_TRUE(pieces_are(notes, {missing_chunk_piece("BMHD"), error_piece(bmhd_missing)}));
}

// Unlike an absent chunk, a short one gives the error alone, without the missing-chunk warning
// before it. At 8 bytes both dimensions are there but the plane count is not.
TEST(bitmap_header, ChunkOfFewerThanNineBytesCountsAsMissing) {
    const bytes full = fixture::bmhd({8, 8, 1});
    for (std::size_t length = 0; length <= 8; ++length) {
        const bytes chunks = fixture::chunk("BMHD", std::span(full.data(), length));
        const indexed_file f(chunks);
        note_list notes;
        EXPECT_FALSE(read_bitmap_header(f.index, notes).has_value()) << length << " bytes";
        EXPECT_TRUE(pieces_are(notes, {error_piece(bmhd_missing)})) << length << " bytes";
    }
}

TEST(bitmap_header, ShortChunkAtTheFileEndIsNotReadPastIt) {
    // Only the chunk's own bytes may be read: a 5-byte BMHD ends the file.
    const bytes chunks = unit::raw_chunk("BMHD", 5, bytes{0, 8, 0, 8, 1});
    const indexed_file f(chunks);
    // These two assertions show that the index does hold the chunk, at its own size of 5, so the
    // refusal below comes from the length and not from a failed lookup.
    ASSERT_TRUE(f.index.contains(ids::bmhd));
    ASSERT_EQ(f.index.find(ids::bmhd)->size, 5U);
    note_list notes;
    EXPECT_FALSE(read_bitmap_header(f.index, notes).has_value());
    EXPECT_TRUE(pieces_are(notes, {error_piece(bmhd_missing)}));
}

struct length_case {
    std::uint8_t plane_count;
    std::size_t length;
};

void PrintTo(const length_case& c, std::ostream* os) { *os << int{c.plane_count} << " planes"; }

class palette_length_table : public testing::TestWithParam<length_case> {};

TEST_P(palette_length_table, AtMost256EntriesAndNoneFrom32Planes) {
    const length_case& c = GetParam();
    bitmap_header header;
    header.plane_count = c.plane_count;
    // The length is 2 to the power of the plane count, so 0 planes give 1 entry and 7 give 128; it
    // stays at 256 from 8 to 31 planes and drops to 0 from 32.
    EXPECT_EQ(palette_length(header), c.length);

    // A CMAP with more colours than any palette holds shows the built length.
    const bytes chunks = fixture::chunk("CMAP", bytes(3 * 300, 0x40));
    const indexed_file f(chunks);
    note_list notes;
    const std::optional<palette> built = build_palette(f.index, header, notes);
    // With 32 planes or more the result is a palette of no entries, which is a success and not the
    // same as no palette.
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->size(), c.length);
    EXPECT_TRUE(pieces_are(notes, {}));
}

INSTANTIATE_TEST_SUITE_P(palette, palette_length_table,
                         testing::Values(length_case{0, 1}, length_case{1, 2}, length_case{2, 4},
                                         length_case{4, 16}, length_case{5, 32}, length_case{7, 128},
                                         length_case{8, 256}, length_case{9, 256}, length_case{12, 256},
                                         length_case{28, 256}, length_case{29, 256}, length_case{30, 256},
                                         length_case{31, 256}, length_case{32, 0}, length_case{33, 0},
                                         length_case{255, 0}),
                         [](const testing::TestParamInfo<length_case>& info) {
                             return "Planes" + std::to_string(info.param.plane_count);
                         });

// Distinct colours, none of them black.
std::vector<colour> colours(std::size_t count) {
    std::vector<colour> out;
    for (std::size_t i = 0; i < count; ++i) {
        // The casts wrap at 256, so the colours differ only within the first 256 and then repeat:
        // entry 256 equals entry 0. The 300-colour case compares just the first 256.
        out.push_back({static_cast<std::uint8_t>(i * 7 + 1), static_cast<std::uint8_t>(i * 13 + 2),
                       static_cast<std::uint8_t>(255 - i)});
    }
    return out;
}

// Gives the palette expected when the chunk has too few colours: the entries it does not fill are
// black. A head longer than length would be cut.
std::vector<colour> with_black(std::vector<colour> head, std::size_t length) {
    head.resize(length, colour{0, 0, 0});
    return head;
}

// Converts to the fixture's colour type so that a whole palette can be compared in one
// expectation.
std::vector<colour> as_colours(const palette& p) {
    std::vector<colour> out;
    for (const rgb_entry& e : p) {
        out.push_back({e.red, e.green, e.blue});
    }
    return out;
}

// The extra bytes follow the last whole colour; one or two of them are too few to form another, so
// they must change nothing.
bytes cmap_bytes(std::size_t count, std::size_t extra = 0) {
    bytes out = fixture::cmap(colours(count));
    out.resize(out.size() + extra, 0x99);
    return out;
}

// Empty and absent are different in both optionals: an empty cmap writes a chunk of no bytes, and
// an empty expected list means success with no entries.
struct palette_case {
    std::string name;
    std::uint8_t plane_count;
    std::optional<bytes> cmap;  // none: no CMAP chunk at all
    std::optional<std::vector<colour>> expected;  // none: fails
    std::vector<console_piece> pieces;
};

void PrintTo(const palette_case& c, std::ostream* os) { *os << c.name; }

// Values are expected as stored, so 0x0F stays 15 and is not stretched to 255. With six planes and
// 32 colours, entries 32 to 63 are black and not half-bright copies of the first 32.
std::vector<palette_case> palette_cases() {
    const colour black{0, 0, 0};
    const colour white{255, 255, 255};
    // With one plane, a CMAP that is absent or has no bytes gives black and white, but a single
    // byte already turns that off: it holds no whole colour, so both entries are black. With 0, 8
    // or 32 planes and no CMAP, or 2 planes and an empty one, the build fails.
    return {
        {"FourPlanesFullCmap", 4, cmap_bytes(16), colours(16), {}},
        {"FourPlanesHalfCmap", 4, cmap_bytes(8), with_black(colours(8), 16), {}},
        {"FourPlanesCmapWithTwoTrailingBytes", 4, cmap_bytes(16, 2), colours(16), {}},
        {"FourPlanesCmapWithExtraColours", 4, cmap_bytes(20), colours(16), {}},
        {"FivePlanes", 5, cmap_bytes(32), colours(32), {}},
        {"SixPlanesThirtyTwoColours", 6, cmap_bytes(32), with_black(colours(32), 64), {}},
        {"FourBitValuesAsStored", 2, fixture::cmap({{0x0F, 0x0A, 0x05}, {0x01, 0x02, 0x03}}),
         std::vector<colour>{{0x0F, 0x0A, 0x05}, {0x01, 0x02, 0x03}, black, black}, {}},
        {"TwelvePlanesFirst256", 12, cmap_bytes(300), colours(256), {}},
        {"ThirtyOnePlanes", 31, cmap_bytes(4), with_black(colours(4), 256), {}},
        {"ThirtyTwoPlanesWithCmap", 32, cmap_bytes(4), std::vector<colour>{}, {}},
        {"OnePlaneNoCmapBlackAndWhite", 1, std::nullopt, std::vector<colour>{black, white},
         {missing_chunk_piece("CMAP")}},
        {"OnePlaneEmptyCmapBlackAndWhite", 1, bytes{}, std::vector<colour>{black, white}, {}},
        {"OnePlaneOneColour", 1, cmap_bytes(1), std::vector<colour>{colours(1)[0], black}, {}},
        {"OnePlaneCmapOfOneByte", 1, bytes{0x80}, std::vector<colour>{black, black}, {}},
        {"OnePlaneCmapOfTwoBytes", 1, bytes{0x80, 0x81}, std::vector<colour>{black, black}, {}},
        {"ZeroPlanesWithCmap", 0, cmap_bytes(3), colours(1), {}},
        {"ZeroPlanesNoCmap", 0, std::nullopt, std::nullopt, {missing_chunk_piece("CMAP"), error_piece(no_cmap)}},
        {"TwoPlanesEmptyCmap", 2, bytes{}, std::nullopt, {error_piece(no_cmap)}},
        {"EightPlanesNoCmap", 8, std::nullopt, std::nullopt, {missing_chunk_piece("CMAP"), error_piece(no_cmap)}},
        {"ThirtyTwoPlanesNoCmap", 32, std::nullopt, std::nullopt,
         {missing_chunk_piece("CMAP"), error_piece(no_cmap)}},
    };
}

class palette_table : public testing::TestWithParam<palette_case> {};

TEST_P(palette_table, BuildsFromCmap) {
    const palette_case& c = GetParam();
    bytes chunks = fixture::chunk("BMHD", fixture::bmhd({16, 2, c.plane_count}));
    if (c.cmap) {
        fixture::append(chunks, fixture::chunk("CMAP", *c.cmap));
    }
    fixture::append(chunks, fixture::chunk("BODY", bytes{0x00, 0x00}));
    const indexed_file f(chunks);
    bitmap_header header;
    header.width = 16;
    header.height = 2;
    header.plane_count = c.plane_count;
    header.row_bytes = 2;

    note_list notes;
    const std::optional<palette> built = build_palette(f.index, header, notes);
    // Stops the test on a mismatch, so that c.expected is known to hold a value when it is
    // dereferenced below.
    ASSERT_EQ(built.has_value(), c.expected.has_value());
    if (built) {
        EXPECT_EQ(as_colours(*built), *c.expected);
    }
    EXPECT_TRUE(pieces_are(notes, c.pieces));
}

// The case names become part of the test names, so a new case needs a unique one without spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(palette, palette_table, testing::ValuesIn(palette_cases()),
                         [](const testing::TestParamInfo<palette_case>& info) { return info.param.name; });

TEST(palette, LaterCmapWins) {
    const std::vector<colour> second = {{1, 2, 3}, {4, 5, 6}};
    // Both chunks hold two colours, so only their order can decide. The first would give {1, 2,
    // 255} and {8, 15, 254}.
    const bytes chunks = unit::concat({fixture::chunk("CMAP", cmap_bytes(2)), fixture::chunk("CMAP", fixture::cmap(second))});
    const indexed_file f(chunks);
    bitmap_header header;
    header.plane_count = 1;
    note_list notes;
    const std::optional<palette> built = build_palette(f.index, header, notes);
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(as_colours(*built), second);
}

// Every (ink, black) pair: the product over 255, to the nearest (255 is odd, so no ties).
TEST(palette, CmykGunRoundsToNearest) {
    for (unsigned ink = 0; ink < 256; ++ink) {
        for (unsigned black = 0; black < 256; ++black) {
            const auto nearest = static_cast<unsigned>(std::lround((255.0 - ink) * (255.0 - black) / 255.0));
            // An assertion, so that a wrong formula stops at the first bad pair instead of
            // reporting up to 65,536 of them.
            ASSERT_EQ(cmyk_gun(static_cast<std::uint8_t>(ink), static_cast<std::uint8_t>(black)), nearest)
                << "ink " << ink << ", black " << black;
        }
    }
}

// Works the colour out in floating point instead of calling cmyk_gun, so the expected values do
// not come from the code under test. Cyan gives red, magenta green and yellow blue: {10, 128, 200,
// 64} becomes {184, 95, 41}, where red is 245 * 191 / 255 = 183.51, rounded up.
colour from_cmyk(const fixture::cmyk_entry& e) {
    const auto gun = [&](std::uint8_t ink) {
        return static_cast<std::uint8_t>(std::lround((255.0 - ink) * (255.0 - e.black) / 255.0));
    };
    return {gun(e.cyan), gun(e.magenta), gun(e.yellow)};
}

// The first entry, without ink, gives white; the next two reach black by different ways, through
// full inks and through full black. The rest need rounding.
const std::vector<fixture::cmyk_entry> inks = {
    {0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 0, 255}, {10, 128, 200, 64}, {77, 3, 250, 1}, {200, 100, 50, 127},
};

// The index is not checked, so count must not exceed the six entries of inks. Entries from count
// up to length are black.
std::vector<colour> cmyk_colours(std::size_t count, std::size_t length) {
    std::vector<colour> out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(from_cmyk(inks[i]));
    }
    return with_black(out, length);
}

struct cmyk_case {
    std::string name;
    std::uint8_t plane_count;
    bool with_cmap;
    bytes cmyk;
    std::optional<std::vector<colour>> expected;  // none: fails
    std::vector<console_piece> pieces;
};

void PrintTo(const cmyk_case& c, std::ostream* os) { *os << c.name; }

std::vector<cmyk_case> cmyk_cases() {
    bytes with_tail = fixture::cmyk(inks);
    // An entry takes four bytes, so these three must not produce a seventh colour.
    with_tail.insert(with_tail.end(), {1, 2, 3});
    // CMYK in place of CMAP gives no missing-chunk warning, and for one plane it comes before the
    // built-in black and white. A CMYK chunk of three bytes holds no entry and counts as none, so
    // the warning and the error both appear.
    return {
        {"CmykWithoutCmap", 3, false, fixture::cmyk(inks), cmyk_colours(6, 8), {}},
        {"CmykPastThePaletteIgnored", 2, false, fixture::cmyk(inks), cmyk_colours(4, 4), {}},
        {"CmykPartialEntryIgnored", 3, false, with_tail, cmyk_colours(6, 8), {}},
        {"OnePlaneTakesCmykOverBlackAndWhite", 1, false, fixture::cmyk(inks), cmyk_colours(2, 2), {}},
        {"CmapWinsOverCmyk", 3, true, fixture::cmyk(inks), with_black(colours(4), 8), {}},
        {"CmykOfNoWholeEntry", 3, false, bytes{0, 0, 0}, std::nullopt,
         {missing_chunk_piece("CMAP"), error_piece(no_cmap)}},
    };
}

class cmyk_table : public testing::TestWithParam<cmyk_case> {};

TEST_P(cmyk_table, BuildsFromCmykWhereNoCmapIs) {
    const cmyk_case& c = GetParam();
    bytes chunks = fixture::chunk("BMHD", fixture::bmhd({16, 2, c.plane_count}));
    fixture::append(chunks, fixture::chunk("CMYK", c.cmyk));
    if (c.with_cmap) {
        // These four colours are the ones CmapWinsOverCmyk expects, padded with black to 8; change
        // both together.
        fixture::append(chunks, fixture::chunk("CMAP", cmap_bytes(4)));
    }
    const indexed_file f(chunks);
    bitmap_header header;
    header.plane_count = c.plane_count;
    note_list notes;
    const std::optional<palette> built = build_palette(f.index, header, notes);
    ASSERT_EQ(built.has_value(), c.expected.has_value());
    if (built) {
        EXPECT_EQ(as_colours(*built), *c.expected);
    }
    EXPECT_TRUE(pieces_are(notes, c.pieces));
}

// The prefix palette can be shared with the suites above because the fixture name is also part of
// the full test name.
INSTANTIATE_TEST_SUITE_P(palette, cmyk_table, testing::ValuesIn(cmyk_cases()),
                         [](const testing::TestParamInfo<cmyk_case>& info) { return info.param.name; });

}  // namespace
