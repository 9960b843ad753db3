// Maya IFF (FOR4 CIMG): its tile layouts, the groups it is found in, and the
// messages of damaged and hostile files.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "convert/prepare_picture.hpp"
#include "support/kinds_builder.hpp"
#include "support/maya_builder.hpp"
#include "support/unit_support.hpp"

using namespace vexlora::detail;

namespace {

using fixture::bytes;
using fixture::maya_chunk;
using fixture::maya_group;
using fixture::maya_picture;
using unit::error_piece;
using unit::pieces_are;

// The colour has to differ from bright_red, because the damage test takes a last piece in
// bright_red to mean that the file fails.
console_piece warning_piece(const std::string& text) {
    return {console_stream::err, colors::dark_yellow, "[WARN] " + text + "\n"};
}

// Works on its own copy, so one gradient can be laid out in several ways. The samples stay as they
// are; only the way they are cut into tiles and written changes.
maya_picture tiled(maya_picture p, std::uint16_t tile_width, std::uint16_t tile_height, bool packed) {
    p.tile_width = tile_width;
    p.tile_height = tile_height;
    p.packed = packed;
    return p;
}

// The CIMG's own chunks around its tiles, for files put together by hand.
bytes cimg(const maya_picture& p, const bytes& tiles) {
    // tbhd gets 1 here whatever the tiles are, yet the cases with two tiles or 300001 expect them
    // all to be used.
    return maya_group("FOR4", "CIMG",
                      fixture::joined({maya_chunk("TBHD", fixture::tbhd(p, 1)), maya_group("FOR4", "TBMP", tiles)}));
}

// Keeps the opened picture next to the decoded one, because the aspect and the alpha flag are read
// from its header. The notes collect the messages of both steps in order.
struct decoded {
    note_list notes;
    std::optional<opened_picture> opened;
    std::optional<rgb_image> picture;
};

decoded decode_with_alpha(const bytes& file) {
    decoded d;
    d.opened = open_picture(file, d.notes);
    // Decoding needs an opened picture, so a file that fails to open leaves picture empty. A
    // picture therefore implies that opened is set too.
    if (d.opened) {
        d.picture = decode_picture(*d.opened, decode_options{true}, d.notes);
    }
    return d;
}

struct layout_case {
    std::string name;
    maya_picture picture;
    bytes file;  // empty: the builder's file of `picture`
};

void PrintTo(const layout_case& c, std::ostream* os) { *os << c.name; }

std::vector<layout_case> layout_cases() {
    // The tiles are written as runs while the header says 0 for compression, so the reader must
    // judge from the tile itself. At 70 x 40 with tiles of 64, the second column is only 6 pixels
    // wide.
    maya_picture said_stored = tiled(fixture::maya_gradient(70, 40, true, false), 64, 64, true);
    said_stored.compression = 0;
    // The two aspect values differ, so swapping them would show.
    maya_picture aspect = tiled(fixture::maya_gradient(9, 6, false, false), 4, 4, true);
    aspect.x_aspect = 10;
    aspect.y_aspect = 11;
    maya_picture with_depth = tiled(fixture::maya_gradient(21, 13, true, true), 8, 8, true);
    with_depth.zbuf = true;
    // CAT4 { FOR4 of another type, LIS4 { PRO4, FOR4 CIMG { TBHD, AUTH (odd: pads), FOR4 TBMP { FOR4 { tiles } } } } }.
    const bytes nested_cimg =
        maya_group("FOR4", "CIMG",
                   fixture::joined({maya_chunk("TBHD", fixture::tbhd(with_depth, 6)), maya_chunk("AUTH", fixture::text("odd")),
                                    maya_group("FOR4", "TBMP", maya_group("FOR4", "XTRA", fixture::maya_tiles(with_depth)))}));
    // The wanted CIMG comes last. Before it stand a FOR4 of another type and a PRO4 whose TBHD is
    // 24 zero bytes, and neither may be taken for the picture.
    const bytes nested = maya_group(
        "CAT4", "CIMG",
        fixture::joined({maya_group("FOR4", "OTHR", maya_chunk("JUNK", bytes(5, 1))),
                         maya_group("LIS4", "CIMG", fixture::joined({maya_group("PRO4", "CIMG", maya_chunk("TBHD", bytes(24, 0))), nested_cimg}))}));
    // An empty file means that the test builds it from the picture. Tile sizes that do not divide
    // the picture give narrower tiles at the edges: 23 x 11 in tiles of 7 x 5 leaves a last column
    // of 2 and a last row of 1.
    return {
        {"Rgb8Stored", tiled(fixture::maya_gradient(23, 11, false, false), 7, 5, false), {}},
        {"Rgba8Runs", tiled(fixture::maya_gradient(70, 40, true, false), 64, 64, true), {}},
        {"Rgb16Runs", tiled(fixture::maya_gradient(33, 20, false, true), 16, 16, true), {}},
        {"Rgba16Stored", tiled(fixture::maya_gradient(19, 9, true, true), 8, 4, false), {}},
        {"RunsWhateverTbhdSays", said_stored, {}},
        {"PixelAspect", aspect, {}},
        {"ZbufAndNestedGroups", with_depth, nested},
    };
}

class maya_layouts : public testing::TestWithParam<layout_case> {};

TEST_P(maya_layouts, DecodeToTheHighBytes) {
    const layout_case& c = GetParam();
    const bytes file = c.file.empty() ? fixture::maya_file(c.picture) : c.file;
    const decoded d = decode_with_alpha(file);
    // Sound files must give no message at all, not even a warning.
    EXPECT_TRUE(pieces_are(d.notes, {}));
    // Stops the test here if there is no picture. Past this point opened is set as well, since
    // decode_with_alpha fills picture only after it.
    ASSERT_TRUE(d.picture.has_value());
    EXPECT_EQ(d.picture->width, c.picture.width);
    EXPECT_EQ(d.picture->height, c.picture.height);
    EXPECT_EQ(unit::as_bytes(d.picture->pixels), fixture::maya_expected(c.picture));
    EXPECT_EQ(d.opened->header.has_alpha, c.picture.alpha);
    // A picture without alpha must give an empty alpha buffer even though alpha was asked for, not
    // one filled with opaque values.
    EXPECT_EQ(unit::as_bytes(d.picture->alpha), c.picture.alpha ? fixture::maya_expected(c.picture, true) : bytes{});
    EXPECT_EQ(d.opened->header.x_aspect, c.picture.x_aspect);
    EXPECT_EQ(d.opened->header.y_aspect, c.picture.y_aspect);
}

INSTANTIATE_TEST_SUITE_P(maya, maya_layouts, testing::ValuesIn(layout_cases()),
                         [](const testing::TestParamInfo<layout_case>& info) { return info.param.name; });

// The file's picture and every message, in order: damaged tiles are named once each
// kind of damage, and what they miss stays black.
struct damage_case {
    std::string name;
    bytes file;
    bytes pixels;  // empty: the file fails
    std::vector<console_piece> pieces;
};

// Lets GoogleTest print a failing case by its name instead of by its bytes.
void PrintTo(const damage_case& c, std::ostream* os) { *os << c.name; }

// Sets a TBHD field of the builder's file: its data starts at byte 20.
bytes with_tbhd_word(bytes file, std::size_t offset, std::uint32_t value) {
    // Writes the value with its high byte first. The 20 bytes skipped are the group's identifier,
    // size and type and then TBHD's identifier and size, so TBHD must be the first chunk. The file
    // is taken by value and the caller's copy stays whole.
    for (std::size_t i = 0; i < 4; ++i) {
        file[20 + offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
    return file;
}

std::vector<damage_case> damage_cases() {
    // Two tiles side by side cover the picture: columns 0 to 7 and 8 to 15, with both corners
    // counted in. Most of the cases below damage or replace the right one.
    const maya_picture p = tiled(fixture::maya_gradient(16, 8, false, false), 8, 8, true);
    const bytes left = maya_chunk("RGBA", fixture::maya_tile(p, 0, 0, 7, 7));
    const bytes right = maya_chunk("RGBA", fixture::maya_tile(p, 8, 0, 15, 7));
    bytes right_black = fixture::maya_expected(p);
    for (std::size_t y = 0; y < 8; ++y) {
        // Blacks out the right half of each row, 8 pixels of 3 bytes from column 8 on. That is 64
        // of the 128 pixels, the numbers in the message.
        std::fill_n(right_black.begin() + static_cast<std::ptrdiff_t>((y * 16 + 8) * 3), 8 * 3, 0);
    }

    // TBHD says 12 x 6: the tiles of the 16 x 8 picture reach past it; rows count from the
    // bottom, so the picture's top two rows are the ones cut.
    maya_picture small = p;
    small.width = 12;
    small.height = 6;
    bytes cropped;
    const bytes whole = fixture::maya_expected(p);
    // The expected rows run from the top, so leaving out rows 0 and 1 keeps the six lowest. A full
    // row is 48 bytes, of which the first 36 are the 12 columns kept.
    for (std::size_t y = 2; y < 8; ++y) {
        cropped.insert(cropped.end(), whole.begin() + static_cast<std::ptrdiff_t>(y * 48),
                       whole.begin() + static_cast<std::ptrdiff_t>(y * 48 + 36));
    }

    // A later tile over an earlier one wins where they overlap.
    const maya_picture other = tiled(fixture::maya_gradient(16, 8, false, false), 8, 8, false);
    maya_picture shifted = other;
    for (std::uint16_t& v : shifted.samples) {
        // Inverting an 8-bit sample always changes it, as 255 is odd, so every pixel under the
        // later tile tells which tile won. That tile is also stored plain between two written as
        // runs.
        v = static_cast<std::uint16_t>(255 - v);
    }
    bytes overlapped = whole;
    for (std::size_t y = 0; y < 4; ++y) {  // tile rows 0-3 are the picture's bottom four
        for (std::size_t x = 4; x < 12; ++x) {
            for (std::size_t k = 0; k < 3; ++k) {
                // Tile rows count from the bottom and the expected rows from the top, hence 7 - y:
                // tile row 0 at column 4 starts at byte (7 * 16 + 4) * 3 = 348.
                overlapped[((7 - y) * 16 + x) * 3 + k] = static_cast<std::uint8_t>(fixture::maya_sample(shifted, x, 7 - y, k));
            }
        }
    }

    bytes cut_tile = fixture::maya_tile(p, 8, 0, 15, 7);
    cut_tile.resize(cut_tile.size() / 2);
    bytes backwards = fixture::maya_tile(p, 8, 0, 15, 7);
    // A tile starts with its corners as four 16-bit numbers, x0, y0, x1, y1, so byte 5 is the low
    // byte of x1. The high byte is already 0 for 15.
    backwards[5] = 0;  // x1 0 before x0 8
    // Offset 12 holds the channel flags, here set to alpha alone. The compression that the cases
    // below change is the last word, at offset 20 of 24.
    bytes no_rgb = with_tbhd_word(fixture::maya_file(p), 12, 2);
    bytes short_tbhd = maya_group("FOR4", "CIMG", fixture::joined({maya_chunk("TBHD", bytes(16, 0)), left}));
    const std::string not_decoded = "[ER] RGBA chunk missing! Cannot decode image.\n";
    // A case that must fail ends with an error piece. The 5-byte tile is too short even for its 8
    // bytes of corners, so it counts as damaged and not as ending early. TileEndingEarly expects
    // no count of missing pixels, only the message about the tile.
    return {
        {"MissingTileStaysBlack", cimg(p, left), right_black, {warning_piece("Pixels given by no RGBA tile, left black: 64 of 128.")}},
        {"TilesPastThePictureAreCut", cimg(small, fixture::joined({left, right})), cropped,
         {warning_piece("RGBA tiles reaching past the picture, cut at its edge: 2.")}},
        {"OverlappingTilesLastWins",
         cimg(p, fixture::joined({left, right, maya_chunk("RGBA", fixture::maya_tile(shifted, 4, 0, 11, 3))})), overlapped, {}},
        {"TileEndingEarly", cimg(p, fixture::joined({left, maya_chunk("RGBA", cut_tile)})), {},
         {warning_piece("RGBA tiles ending early, the rest left black: 1.")}},
        {"DamagedTileIsSkipped", cimg(p, fixture::joined({left, maya_chunk("RGBA", backwards), maya_chunk("RGBA", bytes(5, 0))})),
         right_black,
         {warning_piece("RGBA tiles skipped as damaged: 2."), warning_piece("Pixels given by no RGBA tile, left black: 64 of 128.")}},
        {"NoColumns", cimg(maya_picture{}, fixture::joined({left, right})), {},
         {warning_piece("RGBA tiles reaching past the picture, cut at its edge: 2.")}},
        {"Qrl", with_tbhd_word(fixture::maya_file(p), 20, 2), {}, {error_piece("[ER] Unsupported Maya IFF compression: QRL.\n")}},
        {"Qr4", with_tbhd_word(fixture::maya_file(p), 20, 3), {}, {error_piece("[ER] Unsupported Maya IFF compression: QR4.\n")}},
        {"UnknownCompression", with_tbhd_word(fixture::maya_file(p), 20, 9), {},
         {error_piece("[ER] Unsupported Maya IFF compression: 9.\n")}},
        {"AlphaWithoutRgb", no_rgb, {}, {error_piece("[ER] Unsupported Maya IFF picture: no RGB channels.\n")}},
        {"NoTbhd", maya_group("FOR4", "CIMG", maya_group("FOR4", "TBMP", left)), {}, {error_piece("[ER] TBHD chunk missing.\n")}},
        {"ShortTbhd", short_tbhd, {}, {error_piece("[ER] TBHD chunk too short: 16 bytes of 24.\n")}},
        {"NoTiles", maya_group("FOR4", "CIMG", maya_chunk("TBHD", fixture::tbhd(p, 0))), {},
         {unit::missing_chunk_piece("RGBA"), error_piece(not_decoded)}},
        {"NoGroupOfEitherFlavour", fixture::text("FOR CIMG TBHD"), {}, {error_piece("[ER] FORM signature not found.\n")}},
        {"NoPictureInTheGroups", maya_group("CAT4", "CIMG", maya_group("FOR4", "OTHR", left)), {},
         {error_piece("[ER] Expected CIMG type after FOR4.\n")}},
    };
}

class maya_damage : public testing::TestWithParam<damage_case> {};

TEST_P(maya_damage, GivesItsMessages) {
    const damage_case& c = GetParam();
    note_list notes;
    const std::optional<rgb_image> picture = unit::decode_file(c.file, notes);
    EXPECT_TRUE(pieces_are(notes, c.pieces));
    // Failure is read from the last piece and not from empty pixels: TileEndingEarly and NoColumns
    // have no pixels listed, yet must decode. For them only the messages are compared.
    const bool fails = !c.pieces.empty() && c.pieces.back().color == colors::bright_red;
    ASSERT_EQ(picture.has_value(), !fails);
    if (picture && !c.pixels.empty()) {
        EXPECT_EQ(unit::as_bytes(picture->pixels), c.pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(maya, maya_damage, testing::ValuesIn(damage_cases()),
                         [](const testing::TestParamInfo<damage_case>& info) { return info.param.name; });

// Which group is the picture: Maya's groups are walked as CAT and LIST are, and any
// "FORM" in the file makes it a file of the other flavour, as it always was.
TEST(maya, PictureIsFoundInItsGroups) {
    const maya_picture p = tiled(fixture::maya_gradient(5, 3, false, false), 8, 8, true);
    maya_picture wider = p;
    wider.width = 6;
    // Without the clear, resize would keep the old 45 samples and give only the new ones the value
    // 9.
    wider.samples.clear();
    wider.samples.resize(6 * 3 * 3, 9);
    // A header with no tiles. Opening it works, while decoding such a file fails, as the NoTiles
    // case shows.
    const bytes without_tiles = maya_group("FOR4", "CIMG", maya_chunk("TBHD", fixture::tbhd(wider, 0)));
    const bytes picture = fixture::maya_file(p);
    const bytes ilbm = fixture::form("ILBM", fixture::joined({fixture::chunk("BMHD", fixture::bmhd({7, 1, 1})),
                                                             fixture::chunk("BODY", bytes(2, 0))}));
    // The widths 5, 6 and 7 tell the three pictures apart. Inside one outer group a picture with
    // tiles is preferred to an earlier one without, but side by side at the top level the first
    // group decides, even without tiles.
    const struct {
        std::string name;
        bytes file;
        std::uint32_t width;  // of the picture taken
    } cases[] = {
        {"AfterLeadingBytes", fixture::joined({fixture::text("odd!!"), picture}), 5},
        {"TilesBeatNone", maya_group("CAT4", "CIMG", fixture::joined({without_tiles, picture})), 5},
        {"NoneWhenNothingElse", maya_group("LIS4", "CIMG", without_tiles), 6},
        {"WrappedInAnotherFor4", maya_group("FOR4", "WRAP", fixture::joined({maya_chunk("INFO", bytes(3, 0)), picture})), 5},
        {"FormAnywhereWins", fixture::joined({picture, ilbm}), 7},
        {"OnlyTheFirstGroupIsWalked", fixture::joined({without_tiles, picture}), 6},
    };
    for (const auto& c : cases) {
        note_list notes;
        // Only opens the file, since the choice of picture is already made there and some of these
        // could not be decoded.
        const std::optional<opened_picture> opened = open_picture(c.file, notes);
        ASSERT_TRUE(opened.has_value()) << c.name << unit::describe(notes);
        EXPECT_EQ(opened->header.width, c.width) << c.name;
    }
}

// A header asks for no memory before the converter checks it, and millions of tiles
// cost no more than their bytes.
TEST(maya, HostileHeadersAndTileCounts) {
    maya_picture huge = fixture::maya_gradient(1, 1, true, false);
    // The first side is too large only for the PNG output. The second overflows as well:
    // 4000000000 squared still fits in 64 bits, but three bytes for each pixel do not.
    for (const std::uint32_t side : {65535U, 4000000000U}) {
        huge.width = side;
        huge.height = side;
        memory_budget budget;
        // A budget of 2 to the power 40 bytes is far above the 13 GB or so of the smaller picture,
        // so the refusal must come from the size check and not from the budget.
        budget.total = std::uint64_t{1} << 40;
        memory_reservation reservation;
        console_log log;
        const bytes file = cimg(huge, maya_chunk("RGBA", fixture::maya_tile(fixture::maya_gradient(1, 1, true, false), 0, 0, 0, 0)));
        EXPECT_FALSE(prepare_picture(file, 1, budget, reservation, log).has_value());
        const std::string size = std::to_string(side) + " x " + std::to_string(side);
        EXPECT_TRUE(pieces_are(log, {error_piece("[ER] Image too large for PNG: " + size + ".\n")})) << side;
        // A refused picture must leave nothing reserved, or later files would find less of the
        // budget free.
        EXPECT_EQ(budget.in_use, 0U);

        // A library caller that skips the memory need still gets no short buffer.
        note_list notes;
        const std::optional<opened_picture> opened = open_picture(file, notes);
        ASSERT_TRUE(opened.has_value());
        // Only the larger side is decoded here; at 65535 a decode could really ask for the memory.
        // The need must stop at the largest 64-bit value, as a wrapped result would look small and
        // let a short buffer through.
        if (side > 65535U) {
            EXPECT_EQ(decode_memory_need(*opened, decode_options{true}), std::numeric_limits<std::uint64_t>::max());
            EXPECT_FALSE(decode_picture(*opened, notes).has_value());
            EXPECT_TRUE(pieces_are(notes, {error_piece("[ER] Image too large: " + size + ".\n")}));
        }
    }

    // 300000 overlapping tiles of one pixel, and one claiming 65536 x 65536 pixels from a few bytes.
    const maya_picture p = fixture::maya_gradient(4, 4, false, false);
    bytes tiles;
    // The tiles go round the 16 positions, 18750 times each, and repeat the same pixels, so the
    // overlaps do not alter the picture.
    for (std::uint32_t i = 0; i < 300000; ++i) {
        const auto x = static_cast<std::uint16_t>(i % 4);
        const auto y = static_cast<std::uint16_t>(i / 4 % 4);
        fixture::append(tiles, maya_chunk("RGBA", fixture::maya_tile(p, x, y, x, y)));
    }
    // Both corners are counted in, so 0 to 0xFFFF claims 65536 each way. It is the only tile that
    // reaches past the picture and ends early, hence a count of 1 in both messages.
    fixture::append(tiles, maya_chunk("RGBA", bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x01, 0x02}));
    note_list notes;
    const std::optional<rgb_image> picture = unit::decode_file(cimg(p, tiles), notes);
    EXPECT_TRUE(pieces_are(notes, {warning_piece("RGBA tiles reaching past the picture, cut at its edge: 1."),
                                   warning_piece("RGBA tiles ending early, the rest left black: 1.")}));
    ASSERT_TRUE(picture.has_value());
    // The big tile came last: its run of blue covers the bottom row, and its data ends before green.
    bytes expected = fixture::maya_expected(p);
    // The bottom row is the last of four in the expected order, so its pixels start at 3 * 4 = 12,
    // and byte 2 of a pixel is blue. Red and green keep what the small tiles gave.
    for (std::size_t x = 0; x < 4; ++x) {
        expected[(12 + x) * 3 + 2] = 7;
    }
    EXPECT_EQ(unit::as_bytes(picture->pixels), expected);

    // 100000 tiles each claiming the whole of a large picture and giving nothing: no work a pixel.
    maya_picture large;
    large.width = 2048;
    large.height = 2048;
    bytes empty_tiles;
    // Walking each claimed pixel would mean 100000 times 4194304 steps. The time must follow the 9
    // bytes a tile holds instead.
    for (std::uint32_t i = 0; i < 100000; ++i) {
        fixture::append(empty_tiles, maya_chunk("RGBA", bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x85}));
    }
    note_list empty_notes;
    // A file whose tiles give no pixel still decodes, to a black picture with warnings, unlike one
    // that has no RGBA chunk at all.
    EXPECT_TRUE(unit::decode_file(cimg(large, empty_tiles), empty_notes).has_value());
    EXPECT_TRUE(pieces_are(empty_notes, {warning_piece("RGBA tiles reaching past the picture, cut at its edge: 100000."),
                                         warning_piece("RGBA tiles ending early, the rest left black: 100000."),
                                         warning_piece("Pixels given by no RGBA tile, left black: 4194304 of 4194304.")}));
}

}  // namespace
