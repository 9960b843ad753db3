/*
 * Tests the path from a packed BODY chunk to RGB bytes. In the decoding tests, a header fixes the
 * picture's size, create_plane_buffers allocates from it, decode_body fills the buffers and
 * collects messages in a note list, and planes_to_rgb turns the bits into colours. The colouring
 * tests skip the chunk and set plane bits directly, or start from one-byte pixel values. Expected
 * results are hand-worked bytes, a slow bit-by-bit reference, or the packed output compared with
 * other layouts. Header and buffers must agree on row_bytes, since both sides compute offsets from
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ilbm/bitmap_header.hpp"
#include "ilbm/palette.hpp"
#include "ilbm/pixels.hpp"
#include "ilbm/plane_buffers.hpp"
#include "support/ilbm_builder.hpp"
#include "support/unit_support.hpp"

using namespace vexlora::detail;

namespace {

using fixture::bytes;
using unit::error_piece;
using unit::indexed_file;
using unit::missing_chunk_piece;
using unit::make_header;
using unit::pieces_are;
using unit::row_warning_piece;

// Expected both when the chunk is absent and when it is present but empty. In the absent case a
// missing-chunk message comes before it.
const std::string body_missing = "[ER] BODY chunk missing! Cannot decode image.\n";

// Callers pass the packed bytes as they stand in the chunk. A control byte n up to 127 is followed
// by n + 1 literal bytes, and one above 128 repeats the next byte 257 - n times, so 0x01 copies
// two bytes and 0xFF doubles one.
bytes body_chunk(const bytes& data) { return fixture::chunk("BODY", data); }

// Copies one row out of one plane. at() throws on a bad plane number, but the row is not checked,
// so the caller must keep (y + 1) * row_bytes within the plane's size.
bytes plane_row(const plane_buffers& planes, std::size_t plane, std::size_t y, std::size_t row_bytes) {
    const auto begin = planes.at(plane).begin() + static_cast<std::ptrdiff_t>(y * row_bytes);
    return bytes(begin, begin + static_cast<std::ptrdiff_t>(row_bytes));
}

// Distinct colours, none of them black.
palette distinct_palette(std::size_t length) {
    palette out;
    for (std::size_t i = 0; i < length; ++i) {
        // Entry 0 is (1, 7, 200). Red is i + 1 modulo 256, which keeps up to 256 entries distinct;
        // entry 255 has red 0 but green 4 and blue 201, so it is still not black. From length 257
        // on, entries would repeat.
        out.push_back({static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(3 * i + 7),
                       static_cast<std::uint8_t>(200 - i)});
    }
    return out;
}

// Also the colour expected for an index past the end of the palette.
const rgb_entry black{0, 0, 0};
const rgb_entry white{255, 255, 255};

// Assumes packed rows of three bytes per pixel with no padding, so width must be the picture's
// width in pixels. With width 16, pixel (3, 1) starts at byte 57. at() throws when the output is
// too short, which fails the test instead of reading past the end.
rgb_entry pixel_at(const rgb_pixels& pixels, std::size_t width, std::size_t x, std::size_t y) {
    const std::size_t at = (y * width + x) * 3;
    return {pixels.at(at), pixels.at(at + 1), pixels.at(at + 2)};
}

// The channels are widened to int for the message because a stream would print a uint8_t as a
// character.
testing::AssertionResult same_colour(const rgb_entry& actual, const rgb_entry& expected) {
    if (actual.red == expected.red && actual.green == expected.green && actual.blue == expected.blue) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "(" << int{actual.red} << "," << int{actual.green} << ","
                                       << int{actual.blue} << ") instead of (" << int{expected.red} << ","
                                       << int{expected.green} << "," << int{expected.blue} << ")";
}

// The number of buffers is checked as a range because planes past the eighth cannot affect an
// indexed picture: 12 planes may give 8 to 12 buffers. Up to 8 planes, and at 24, the two bounds
// meet and the count is exact.
TEST(create_plane_buffers, ZeroFilledRowBytesTimesHeight) {
    for (const std::uint8_t plane_count : {0, 1, 5, 8, 12, 24, 31, 40}) {
        const bitmap_header header = make_header(20, 3, plane_count);
        const plane_buffers planes = create_plane_buffers(header);
        // At least every plane that can reach a pixel: all 24 in true colour, else planes 0-7.
        const std::size_t needed = plane_count == 24 ? 24 : std::min<std::size_t>(plane_count, 8);
        EXPECT_GE(planes.size(), needed) << int{plane_count} << " planes";
        EXPECT_LE(planes.size(), std::size_t{plane_count}) << int{plane_count} << " planes";
        for (const byte_buffer& plane : planes) {
            // Rows are padded to whole 16-bit words, so 20 pixels take 4 bytes rather than 3, and
            // three rows take 12.
            EXPECT_EQ(plane, byte_buffer(4 * 3, 0));
        }
    }
}

TEST(decode_body, OnePlaneSixteenPixelsFromATwoByteLiteral) {
    const bytes chunks = body_chunk({0x01, 0xF0, 0x0F});
    const indexed_file f(chunks);
    const bitmap_header header = make_header(16, 1, 1);
    plane_buffers planes = create_plane_buffers(header);
    note_list notes;
    ASSERT_TRUE(decode_body(f.index, header, planes, notes));
    EXPECT_TRUE(pieces_are(notes, {}));
    EXPECT_EQ(unit::as_bytes(planes.at(0)), (bytes{0xF0, 0x0F}));

    const rgb_pixels pixels = planes_to_rgb(planes, header, {black, white});
    ASSERT_EQ(pixels.size(), 16U * 3);
    // The top bit of a byte is its leftmost pixel: 0xF0 sets pixels 0-3 and 0x0F sets pixels
    // 12-15.
    for (std::size_t x = 0; x < 16; ++x) {
        EXPECT_TRUE(same_colour(pixel_at(pixels, 16, x, 0), (x < 4 || x >= 12) ? white : black)) << "x " << x;
    }
}

// The body holds row 0 of plane 0, row 0 of plane 1, then row 1 of each. The first three rows are
// literals and the last is the run FF 23, so literals and runs must both leave the read position
// at the start of the next plane row.
TEST(decode_body, RowsAreInterleavedPlaneByPlane) {
    const bytes chunks = body_chunk({0x01, 0x11, 0x12, 0x01, 0x21, 0x22, 0x01, 0x13, 0x14, 0xFF, 0x23});
    const indexed_file f(chunks);
    const bitmap_header header = make_header(16, 2, 2);
    plane_buffers planes = create_plane_buffers(header);
    note_list notes;
    ASSERT_TRUE(decode_body(f.index, header, planes, notes));
    EXPECT_TRUE(pieces_are(notes, {}));
    EXPECT_EQ(unit::as_bytes(planes.at(0)), (bytes{0x11, 0x12, 0x13, 0x14}));
    EXPECT_EQ(unit::as_bytes(planes.at(1)), (bytes{0x21, 0x22, 0x23, 0x23}));
}

// Three runs of two bytes fill both planes of row 0 and plane 0 of row 1. The three plane rows
// left each give a warning, named by row and then plane, and decoding still succeeds with those
// rows at zero.
TEST(decode_body, BodyEndingHalfwayWarnsOncePerRemainingPlaneRow) {
    const bytes chunks = body_chunk({0xFF, 0x11, 0xFF, 0x22, 0xFF, 0x33});
    const indexed_file f(chunks);
    const bitmap_header header = make_header(16, 3, 2);
    plane_buffers planes = create_plane_buffers(header);
    note_list notes;
    ASSERT_TRUE(decode_body(f.index, header, planes, notes));
    EXPECT_TRUE(pieces_are(notes, {row_warning_piece(1, 1), row_warning_piece(2, 0), row_warning_piece(2, 1)}));
    EXPECT_EQ(unit::as_bytes(planes.at(0)), (bytes{0x11, 0x11, 0x33, 0x33, 0, 0}));
    EXPECT_EQ(unit::as_bytes(planes.at(1)), (bytes{0x22, 0x22, 0, 0, 0, 0}));

    // Rows left at 0 take palette entry 0.
    const palette colours = distinct_palette(4);
    const rgb_pixels pixels = planes_to_rgb(planes, header, colours);
    for (std::size_t x = 0; x < 16; ++x) {
        EXPECT_TRUE(same_colour(pixel_at(pixels, 16, x, 2), colours[0])) << "x " << x;
    }
}

TEST(decode_body, TrueColourBodyEndingHalfwayLeavesBlack) {
    // One run fills row 0 of plane 0; the other 23 planes of row 0 and all of row 1 get nothing.
    const bytes chunks = body_chunk({0xFF, 0xFF});
    const indexed_file f(chunks);
    const bitmap_header header = make_header(16, 2, 24);
    plane_buffers planes = create_plane_buffers(header);
    note_list notes;
    ASSERT_TRUE(decode_body(f.index, header, planes, notes));
    // Row 0 starts at plane 1 because plane 0 got its data, which makes 23 + 24 = 47 warnings in
    // body order.
    std::vector<console_piece> expected;
    for (std::size_t y = 0; y < 2; ++y) {
        for (std::size_t j = (y == 0 ? 1 : 0); j < 24; ++j) {
            expected.push_back(row_warning_piece(y, j));
        }
    }
    EXPECT_TRUE(pieces_are(notes, expected));
    const rgb_pixels pixels = planes_to_rgb(planes, header, {});
    for (std::size_t x = 0; x < 16; ++x) {
        // Plane 0 carries the lowest bit of red, so its filled row gives (1, 0, 0) even though the
        // 23 other planes are empty. The palette passed in is empty too, as true colour takes
        // nothing from it.
        EXPECT_TRUE(same_colour(pixel_at(pixels, 16, x, 0), {1, 0, 0})) << "x " << x;
        EXPECT_TRUE(same_colour(pixel_at(pixels, 16, x, 1), black)) << "x " << x;
    }
}

// A literal does not carry over a row's end. Control 03 announces four bytes but the row holds
// two, so 41 and 42 are stored and reading resumes at 43 as if it were a new control byte. The
// second row then gets 44 and a zero, without a warning, because there was still data when it
// began.
TEST(decode_body, RestOfACutLiteralStartsTheNextRow) {
    // 43 becomes the next row's control byte: a literal of 68 with only 44 left.
    const bytes chunks = body_chunk({0x03, 0x41, 0x42, 0x43, 0x44});
    const indexed_file f(chunks);
    const bitmap_header header = make_header(16, 2, 1);
    plane_buffers planes = create_plane_buffers(header);
    note_list notes;
    ASSERT_TRUE(decode_body(f.index, header, planes, notes));
    EXPECT_TRUE(pieces_are(notes, {}));
    EXPECT_EQ(unit::as_bytes(planes.at(0)), (bytes{0x41, 0x42, 0x44, 0x00}));
}

// A 32-pixel row needs 4 bytes and the body supplies 2. Row 0 is cut short without a warning since
// it received some data; row 1 finds the body used up and is the one that warns.
TEST(decode_body, ShortRowLeavesTheRestZero) {
    const bytes chunks = body_chunk({0x01, 0xAA, 0xBB});
    const indexed_file f(chunks);
    const bitmap_header header = make_header(32, 2, 1);
    plane_buffers planes = create_plane_buffers(header);
    note_list notes;
    ASSERT_TRUE(decode_body(f.index, header, planes, notes));
    EXPECT_TRUE(pieces_are(notes, {row_warning_piece(1, 0)}));
    EXPECT_EQ(unit::as_bytes(planes.at(0)), (bytes{0xAA, 0xBB, 0, 0, 0, 0, 0, 0}));
}

// Planes 8-11 must be unpacked or skipped even if they have no buffer. Otherwise row 1 of plane 0
// would start reading at row 0 of plane 8.
TEST(decode_body, PlanesPastTheEighthStillMoveThroughTheBody) {
    const std::uint8_t plane_count = 12;
    const bitmap_header header = make_header(16, 2, plane_count);
    bytes data;
    for (std::size_t y = 0; y < 2; ++y) {
        for (std::size_t j = 0; j < plane_count; ++j) {
            // The tag identifies row and plane: row 1 of plane 11 gives 27, or 0x1B, followed by
            // 0x9B. A row stored in the wrong place therefore shows up as a mismatch.
            const auto tag = static_cast<std::uint8_t>(16 * y + j);
            fixture::append(data, bytes{0x01, tag, static_cast<std::uint8_t>(tag | 0x80)});
        }
    }
    const bytes chunks = body_chunk(data);
    const indexed_file f(chunks);
    plane_buffers planes = create_plane_buffers(header);
    note_list notes;
    ASSERT_TRUE(decode_body(f.index, header, planes, notes));
    EXPECT_TRUE(pieces_are(notes, {}));
    // Checks the planes that have a buffer, as there may be fewer buffers than planes.
    for (std::size_t j = 0; j < std::min<std::size_t>(planes.size(), plane_count); ++j) {
        for (std::size_t y = 0; y < 2; ++y) {
            const auto tag = static_cast<std::uint8_t>(16 * y + j);
            EXPECT_EQ(plane_row(planes, j, y, 2), (bytes{tag, static_cast<std::uint8_t>(tag | 0x80)}))
                << "plane " << j << " row " << y;
        }
    }
}

TEST(decode_body, MissingOrEmptyBodyFails) {
    const bitmap_header header = make_header(16, 1, 1);
    {
        // Chunk names are case-sensitive, so a lower-case name counts as no BODY at all and gives
        // both messages.
        const bytes chunks = fixture::chunk("body", bytes{0x01, 0xF0, 0x0F});
        const indexed_file f(chunks);
        plane_buffers planes = create_plane_buffers(header);
        note_list notes;
        EXPECT_FALSE(decode_body(f.index, header, planes, notes));
        EXPECT_TRUE(pieces_are(notes, {missing_chunk_piece("BODY"), error_piece(body_missing)}));
    }
    {
        // The chunk is found here, so the missing-chunk message is absent, but with no data in it
        // decoding still fails.
        const bytes chunks = body_chunk({});
        const indexed_file f(chunks);
        plane_buffers planes = create_plane_buffers(header);
        note_list notes;
        EXPECT_FALSE(decode_body(f.index, header, planes, notes));
        EXPECT_TRUE(pieces_are(notes, {error_piece(body_missing)}));
    }
}

TEST(decode_body, ZeroPlanesDecodeNothingButNeedABody) {
    const bitmap_header header = make_header(16, 5, 0);
    {
        // A lone control byte would be a literal cut off before its data. With no plane rows to
        // fill, it produces no warning.
        const bytes chunks = body_chunk({0x01});
        const indexed_file f(chunks);
        plane_buffers planes = create_plane_buffers(header);
        note_list notes;
        EXPECT_TRUE(decode_body(f.index, header, planes, notes));
        EXPECT_TRUE(pieces_are(notes, {}));

        // With no planes each index is 0, so the whole picture takes the first palette entry.
        const palette colours = distinct_palette(1);
        const rgb_pixels pixels = planes_to_rgb(planes, header, colours);
        ASSERT_EQ(pixels.size(), 16U * 5 * 3);
        for (std::size_t i = 0; i < 16 * 5; ++i) {
            EXPECT_TRUE(same_colour(pixel_at(pixels, 16, i % 16, i / 16), colours[0])) << "pixel " << i;
        }
    }
    {
        // A picture with no planes still needs its BODY: the lookup fails before the plane count
        // could matter.
        const bytes chunks = fixture::chunk("CMAP", bytes{1, 2, 3});
        const indexed_file f(chunks);
        plane_buffers planes = create_plane_buffers(header);
        note_list notes;
        EXPECT_FALSE(decode_body(f.index, header, planes, notes));
        EXPECT_TRUE(pieces_are(notes, {missing_chunk_piece("BODY"), error_piece(body_missing)}));
    }
}

// A row of zero bytes can take no data, so each of the four plane rows warns although the body is
// not empty. Decoding still returns true, and the picture has no pixels.
TEST(decode_body, WidthZeroWarnsForEveryPlaneRow) {
    const bytes chunks = body_chunk({0x01, 0xAA, 0xBB});
    const indexed_file f(chunks);
    const bitmap_header header = make_header(0, 2, 2);
    ASSERT_EQ(header.row_bytes, 0U);
    plane_buffers planes = create_plane_buffers(header);
    note_list notes;
    EXPECT_TRUE(decode_body(f.index, header, planes, notes));
    EXPECT_TRUE(pieces_are(notes, {row_warning_piece(0, 0), row_warning_piece(0, 1), row_warning_piece(1, 0),
                                 row_warning_piece(1, 1)}));
    EXPECT_TRUE(planes_to_rgb(planes, header, distinct_palette(4)).empty());
}

TEST(decode_body, DecodesWhatTheFixtureEncoded) {
    // A fixed seed gives the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random(77);
    // Counts up to 8 guarantee one buffer per plane, which lets the last check compare the whole
    // set at once, padding bytes included. Of the widths, 64 fills its row exactly while 1, 13 and
    // 150 leave padding bits.
    for (const std::uint8_t plane_count : {1, 3, 8}) {
        for (const std::uint16_t width : {1, 13, 64, 150}) {
            const std::uint16_t height = static_cast<std::uint16_t>(1 + random() % 6);
            std::vector<std::uint32_t> values(std::size_t{width} * height);
            for (std::uint32_t& v : values) {
                // Mostly flat areas, so that runs appear as well as literals.
                v = random() % 4 == 0 ? static_cast<std::uint32_t>(random()) : 1;
            }
            const std::vector<bytes> expected = fixture::planes_from_values(width, height, plane_count, values);
            const bytes chunks = body_chunk(fixture::body(expected, width, height));
            const indexed_file f(chunks);
            const bitmap_header header = make_header(width, height, plane_count);
            plane_buffers planes = create_plane_buffers(header);
            note_list notes;
            ASSERT_TRUE(decode_body(f.index, header, planes, notes));
            EXPECT_TRUE(pieces_are(notes, {}));
            EXPECT_EQ(planes, unit::to_plane_buffers(expected)) << int{plane_count} << " planes, width " << width;
        }
    }
}

// Bit j of `value` at pixel (x, y) of plane j.
void set_pixel_bits(plane_buffers& planes, const bitmap_header& header, std::size_t x, std::size_t y,
                    std::uint32_t value) {
    // The limit of 32 keeps the shift below the width of value; shifting a 32-bit number by 32 or
    // more is undefined. Buffers past that stay as they were.
    for (std::size_t j = 0; j < planes.size() && j < 32; ++j) {
        if ((value >> j) & 1U) {
            // Bits are added and never cleared, so a pixel set twice holds both values combined.
            // For x = 13 the bit is 0x80 >> 5 = 0x04 in byte 1 of the row.
            planes[j][y * header.row_bytes + x / 8] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
        }
    }
}

TEST(planes_to_rgb, TrueColourTakesRedGreenBlueFromPlaneGroups) {
    const bitmap_header header = make_header(16, 1, 24);
    plane_buffers planes(24, byte_buffer(2, 0));
    // Planes 0-7 hold red, 8-15 green and 16-23 blue, lowest bit first. Bit 0 gives red 1, bit 9
    // is bit 1 of green and gives 2, and bit 23 is bit 7 of blue and gives 128.
    set_pixel_bits(planes, header, 5, 0, (1U << 0) | (1U << 9) | (1U << 23));
    const rgb_pixels pixels = planes_to_rgb(planes, header, {});
    for (std::size_t x = 0; x < 16; ++x) {
        EXPECT_TRUE(same_colour(pixel_at(pixels, 16, x, 0), x == 5 ? rgb_entry{1, 2, 128} : black)) << "x " << x;
    }
}

TEST(planes_to_rgb, IndexBitJComesFromPlaneJ) {
    const bitmap_header header = make_header(16, 2, 5);
    plane_buffers planes(5, byte_buffer(4, 0));
    // Planes 0 and 4 give index 1 + 16 = 17. The pixels above and to the right are checked as
    // well, to catch a bit that lands in the wrong row or column.
    set_pixel_bits(planes, header, 3, 1, (1U << 0) | (1U << 4));
    const palette colours = distinct_palette(32);
    const rgb_pixels pixels = planes_to_rgb(planes, header, colours);
    EXPECT_TRUE(same_colour(pixel_at(pixels, 16, 3, 1), colours[17]));
    EXPECT_TRUE(same_colour(pixel_at(pixels, 16, 3, 0), colours[0]));
    EXPECT_TRUE(same_colour(pixel_at(pixels, 16, 4, 1), colours[0]));
}

TEST(planes_to_rgb, TwelvePlanesIndexFromTheFirstEightOnly) {
    const bitmap_header header = make_header(16, 1, 12);
    plane_buffers planes(12, byte_buffer(2, 0));
    // Pixel 0 has plane 1 plus planes 8-11 set and must still give index 2. Pixel 1 has the high
    // planes alone and gives 0, and pixel 2 has all twelve set and gives 255, not 4095.
    set_pixel_bits(planes, header, 0, 0, (1U << 1) | (0xFU << 8));
    set_pixel_bits(planes, header, 1, 0, 0xFU << 8);
    set_pixel_bits(planes, header, 2, 0, 0xFFFU);
    const palette colours = distinct_palette(256);
    const rgb_pixels pixels = planes_to_rgb(planes, header, colours);
    EXPECT_TRUE(same_colour(pixel_at(pixels, 16, 0, 0), colours[2]));
    EXPECT_TRUE(same_colour(pixel_at(pixels, 16, 1, 0), colours[0]));
    EXPECT_TRUE(same_colour(pixel_at(pixels, 16, 2, 0), colours[255]));
}

TEST(planes_to_rgb, IndexPastThePaletteIsBlack) {
    const bitmap_header header = make_header(8, 1, 3);
    plane_buffers planes(3, byte_buffer(2, 0));
    // Pixel x carries index x, so the row runs through 0-7 against a palette of five entries: 0-4
    // find a colour and 5-7 fall past the end.
    for (std::uint32_t x = 0; x < 8; ++x) {
        set_pixel_bits(planes, header, x, 0, x);
    }
    const palette colours = distinct_palette(5);
    const rgb_pixels pixels = planes_to_rgb(planes, header, colours);
    for (std::size_t x = 0; x < 8; ++x) {
        EXPECT_TRUE(same_colour(pixel_at(pixels, 8, x, 0), x < 5 ? colours[x] : black)) << "x " << x;
    }
}

// 32, 48 and 64 planes are true colour; other counts past 31 index an empty palette.
TEST(planes_to_rgb, IndexedPicturesOfThirtyTwoPlanesAndMoreAreAllBlack) {
    for (const std::uint8_t plane_count : {33, 40, 255}) {
        const bitmap_header header = make_header(16, 2, plane_count);
        plane_buffers planes = create_plane_buffers(header);
        for (byte_buffer& plane : planes) {
            // Sets bits in every buffer so that the indices are not all 0; the black result must
            // then come from the empty palette and not from empty planes.
            std::fill(plane.begin(), plane.end(), 0xA5);
        }
        // Whatever CMAP says, such a picture's palette is empty.
        const bytes chunks = fixture::chunk("CMAP", bytes(3 * 256, 0x77));
        const indexed_file f(chunks);
        note_list notes;
        // The blackness depends on this step. planes_to_rgb has no rule of its own for these
        // counts: given a filled palette it looks up the first eight planes as usual, as the
        // random comparison below expects for 33 to 40 planes.
        const std::optional<palette> colours = build_palette(f.index, header, notes);
        ASSERT_TRUE(colours.has_value());
        const rgb_pixels pixels = planes_to_rgb(planes, header, *colours);
        EXPECT_EQ(pixels, rgb_pixels(16 * 2 * 3, 0)) << int{plane_count} << " planes";
    }
}

// A 20-pixel row has 32 bits, of which the last 12 are padding. Row 1 sets nothing but padding, so
// reading past the width, or starting row 1 straight after pixel 19 instead of at byte 4, would
// turn pixels white.
TEST(planes_to_rgb, WidthTwentyReadsOnlyItsOwnBits) {
    const bitmap_header header = make_header(20, 2, 1);
    ASSERT_EQ(header.row_bytes, 4U);
    plane_buffers planes(1, byte_buffer(8, 0));
    planes[0][2] = 0x10;       // row 0: pixel 19 is bit 4 of byte 2
    planes[0][4 + 2] = 0x0F;   // row 1: bits past the width only
    planes[0][4 + 3] = 0xFF;
    const rgb_pixels pixels = planes_to_rgb(planes, header, {black, white});
    ASSERT_EQ(pixels.size(), 20U * 2 * 3);
    for (std::size_t x = 0; x < 20; ++x) {
        EXPECT_TRUE(same_colour(pixel_at(pixels, 20, x, 0), x == 19 ? white : black)) << "x " << x;
        EXPECT_TRUE(same_colour(pixel_at(pixels, 20, x, 1), black)) << "x " << x;
    }
}

// The rules, bit by bit, without the table the code under test uses.
rgb_pixels reference_pixels(const plane_buffers& planes, const bitmap_header& header, const palette& colours) {
    rgb_pixels out;
    // Buffers past the eighth take no part in an index, however many there are.
    const std::size_t index_planes = std::min<std::size_t>(planes.size(), 8);
    for (std::size_t y = 0; y < header.height; ++y) {
        for (std::size_t x = 0; x < header.width; ++x) {
            auto bit = [&](std::size_t j) -> unsigned {
                return (planes[j][y * header.row_bytes + x / 8] >> (7 - x % 8)) & 1U;
            };
            // Stays black when the index is outside the palette, which also covers an empty
            // palette.
            rgb_entry c = black;
            const bool direct = header.plane_count == 24 || header.plane_count == 32 || header.plane_count == 48 ||
                                header.plane_count == 64;
            // The buffer count is tested as well because the blue group reads up to plane 23. With
            // fewer buffers the pixel is treated as indexed.
            if (direct && planes.size() >= 24) {
                unsigned red = 0;
                unsigned green = 0;
                unsigned blue = 0;
                for (std::size_t j = 0; j < 8; ++j) {
                    red |= bit(j) << j;
                    green |= bit(8 + j) << j;
                    blue |= bit(16 + j) << j;
                }
                c = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                     static_cast<std::uint8_t>(blue)};
            } else {
                unsigned index = 0;
                for (std::size_t j = 0; j < index_planes; ++j) {
                    index |= bit(j) << j;
                }
                if (index < colours.size()) {
                    c = colours[index];
                }
            }
            out.push_back(c.red);
            out.push_back(c.green);
            out.push_back(c.blue);
        }
    }
    return out;
}

TEST(planes_to_rgb, MatchesABitByBitReferenceOnRandomPlanes) {
    std::mt19937 random(1985);
    for (std::uint8_t plane_count = 0; plane_count <= 40; ++plane_count) {
        // The buffers as create_plane_buffers makes them, and one per plane as the ILBM layout
        // has them (at most 24: no more can ever reach a pixel).
        std::vector<std::size_t> buffer_counts = {create_plane_buffers(make_header(1, 1, plane_count)).size()};
        const std::size_t all_planes = std::min<std::size_t>(plane_count, 24);
        if (buffer_counts[0] != all_planes) {
            buffer_counts.push_back(all_planes);
        }
        for (const std::size_t buffers : buffer_counts) {
            // 128 and past: the true-colour path's wide steps, and its tail.
            for (const std::uint16_t width : {1, 7, 8, 9, 33, 101, 128, 257}) {
                for (const std::uint16_t height : {1, 2, 5}) {
                    const bitmap_header header = make_header(width, height, plane_count);
                    plane_buffers planes(buffers, byte_buffer(header.row_bytes * height));
                    for (byte_buffer& plane : planes) {
                        for (std::uint8_t& b : plane) {
                            b = static_cast<std::uint8_t>(random());
                        }
                    }
                    // Sizes run from 0 to 299, so palettes may be empty, too short for some
                    // indices, or longer than an 8-bit index can reach.
                    palette colours(random() % 300);
                    for (rgb_entry& e : colours) {
                        const auto v = static_cast<std::uint32_t>(random());
                        e = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16)};
                    }
                    const bool direct = plane_count == 24 || plane_count == 32;
                    const palette used = direct ? palette{} : colours;
                    // An assertion stops the whole test at the first mismatch, so the message
                    // names one failing combination instead of flooding the output.
                    ASSERT_EQ(planes_to_rgb(planes, header, used), reference_pixels(planes, header, used))
                        << int{plane_count} << " planes in " << buffers << " buffers, " << width << "x" << height
                        << ", palette of " << used.size();
                }
            }
        }
    }
}

// One row of a test table. The name serves the failure trace; mode and plane_count select the
// colouring, and true colour is chosen by its plane count with the mode left at indexed.
struct mode_planes {
    const char* name;
    display_mode mode;
    std::uint8_t plane_count;
};

// The generator is taken by reference so that successive calls continue one sequence instead of
// repeating the same planes. The count is separate from the header's plane_count because the two
// may differ.
plane_buffers random_planes(const bitmap_header& header, std::size_t count, std::mt19937& random) {
    plane_buffers planes(count, byte_buffer(std::size_t{header.row_bytes} * header.height));
    for (byte_buffer& plane : planes) {
        for (std::uint8_t& b : plane) {
            b = static_cast<std::uint8_t>(random());
        }
    }
    return planes;
}

// Each path of the colouring (indices, hold-and-modify, true colour and its kernel's blocks)
// into 4-byte pixels and rows apart gives the colours of packed RGB, and the packed rows' last
// word of a group writes no byte past a row when rows are apart.
TEST(planes_to_rgb, EveryLayoutHoldsThePackedColours) {
    std::mt19937 random(2024);
    const mode_planes cases[] = {{"indexed", display_mode::indexed, 5}, {"indexed", display_mode::indexed, 8},
                                 {"half-bright", display_mode::half_bright, 6}, {"HAM6", display_mode::ham6, 6},
                                 {"HAM8", display_mode::ham8, 8},           {"true colour", display_mode::indexed, 24},
                                 {"true colour and alpha", display_mode::indexed, 32}};
    for (const mode_planes& c : cases) {
        // Besides the empty row, the widths sit on and around 8, 16 and 128, where a loop working
        // in groups passes from whole groups to a remainder.
        for (const std::uint16_t width : {0, 1, 7, 8, 9, 15, 16, 17, 127, 128, 129, 257}) {
            const bitmap_header header = make_header(width, 3, c.plane_count);
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.plane_count) + " planes, width " +
                         std::to_string(width));
            const plane_buffers planes = random_planes(header, create_plane_buffers(header).size(), random);
            const palette colours = distinct_palette(256);
            // The packed result is the yardstick for the layouts that follow, so this test shows
            // that layouts agree with each other; whether the indexed and true colours are right
            // is left to the reference comparison above.
            const rgb_pixels packed = planes_to_rgb(planes, header, colours, c.mode);
            for (const pixel_layout& layout : unit::every_layout(width)) {
                byte_buffer laid = unit::layout_bytes(width, header.height, layout);
                planes_to_rgb(planes, header, colours, c.mode, nullptr, laid, layout);
                EXPECT_TRUE(unit::holds_packed(laid, width, header.height, layout, packed))
                    << layout.pixel_bytes << "-byte pixels, stride " << layout.stride;
            }
        }
    }
}

// A row of chunky values, as PBM gives them, coloured as the same values in bit planes are,
// in either pixel size, with or without room for a word past the row.
TEST(values_to_rgb, EveryPixelSizeColoursAsThePlanesDo) {
    std::mt19937 random(1989);
    const mode_planes cases[] = {{"indexed", display_mode::indexed, 8},
                                 {"HAM6", display_mode::ham6, 6},
                                 {"HAM8", display_mode::ham8, 8}};
    for (const mode_planes& c : cases) {
        for (const std::uint16_t width : {1, 2, 7, 8, 9, 33}) {
            SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(width));
            std::vector<std::uint32_t> values(width);
            for (std::uint32_t& v : values) {
                // Keeps each value within the mode's planes: 0-63 for six planes, 0-255 for eight.
                // It also means the later narrowing to bytes loses nothing.
                v = static_cast<std::uint32_t>(random()) & ((1U << c.plane_count) - 1);
            }
            const palette colours = distinct_palette(256);
            const plane_buffers planes =
                unit::to_plane_buffers(fixture::planes_from_values(width, 1, c.plane_count, values));
            const rgb_pixels want = planes_to_rgb(planes, make_header(width, 1, c.plane_count), colours, c.mode);
            const bytes chunky(values.begin(), values.end());
            const row_colours row = make_row_colours(colours, c.mode, 256, nullptr);
            for (const std::size_t pixel_bytes : {3, 4}) {
                for (const bool room : {false, true}) {
                    // The 8 extra bytes hold a marker value, so a write past the span shows up as
                    // a changed byte.
                    bytes out(pixel_bytes * width + 8, unit::unwritten);
                    // One spare byte is what a four-byte store of the last three-byte pixel needs.
                    // At width 2 that pixel starts at byte 3 and the store ends at 7, one past the
                    // 6-byte row. Without the room, the row must be finished without such a store.
                    const std::size_t given = pixel_bytes * width + (room ? 1 : 0);
                    values_to_rgb(chunky, row.values, std::span(out).first(given), pixel_bytes);
                    for (std::size_t x = 0; x < width; ++x) {
                        const std::size_t at = pixel_bytes * x;
                        ASSERT_TRUE(same_colour({out[at], out[at + 1], out[at + 2]},
                                                {want[3 * x], want[3 * x + 1], want[3 * x + 2]}))
                            << "pixel " << x << ", " << pixel_bytes << "-byte pixels, room " << room;
                        if (pixel_bytes == 4) {
                            // The fourth byte of a four-byte pixel must be written as 255, not
                            // left at the marker.
                            ASSERT_EQ(out[at + 3], 255) << "pixel " << x;
                        }
                    }
                    // Starts at the end of the span and not of the row, because the spare byte may
                    // be overwritten. For width 9 in three-byte pixels with room, byte 27 is free
                    // and bytes 28-34 must keep the marker.
                    for (std::size_t i = given; i < out.size(); ++i) {
                        ASSERT_EQ(out[i], unit::unwritten) << "byte " << i - pixel_bytes * width << " past the row";
                    }
                }
            }
        }
    }
}

// One buffer per plane is the ILBM layout; more than 24 can reach no pixel but
// must still be accepted without touching memory outside the function's own.
TEST(planes_to_rgb, AcceptsOneBufferPerPlanePast24) {
    std::mt19937 random(4242);
    for (const std::uint8_t plane_count : {25, 31, 32, 40}) {
        const bitmap_header header = make_header(9, 2, plane_count);
        // Sized by plane_count directly instead of through create_plane_buffers, which may return
        // fewer, so that the colouring really receives more than 24 buffers.
        plane_buffers planes(plane_count, byte_buffer(header.row_bytes * 2));
        for (byte_buffer& plane : planes) {
            for (std::uint8_t& b : plane) {
                b = static_cast<std::uint8_t>(random());
            }
        }
        // At 32 planes the colours come from planes 0-23 and planes 24-31 must change nothing. At
        // 40 the empty palette makes the expected picture black, while 25 and 31 look up their
        // first eight planes.
        const palette colours = plane_count < 32 ? distinct_palette(256) : palette{};  // 32 planes: true colour
        EXPECT_EQ(planes_to_rgb(planes, header, colours), reference_pixels(planes, header, colours))
            << int{plane_count} << " planes";
    }
}
}  // namespace
