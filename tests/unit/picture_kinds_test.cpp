// Every picture kind beside plain ILBM, through the in-memory conversion: the
// pixels its builder input describes, and the messages of damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "convert/prepare_picture.hpp"
#include "kinds/picture_kinds.hpp"
#include "library/picture_library.hpp"
#include "support/cdi_builder.hpp"
#include "support/kind_cases.hpp"
#include "support/kinds_builder.hpp"
#include "support/maya_builder.hpp"
#include "support/rgfx_builder.hpp"
#include "support/unit_support.hpp"
#include "vexlora/vexlora.h"

using namespace vexlora::detail;

namespace {

using fixture::bytes;
using fixture::chunk;
using fixture::joined;
using unit::error_piece;
using unit::missing_chunk_piece;

// Builds the piece a warning is expected to be: the error stream in dark yellow with the exact
// text, newline included. The cases that still give pixels from a damaged body list one of these,
// while the cases that fail outright list error pieces.
console_piece warning_piece(const std::string& text) { return {console_stream::err, colors::dark_yellow, text}; }

// Each channel steps by an odd number and wraps at 256, so up to 256 entries no two share a red, a
// green or a blue, and a wrong index shows in all three channels. Entry 0 is {1, 250, 7}, which is
// not black: a pixel left at value 0 looks different from one outside the palette.
std::vector<fixture::colour> ramp(std::size_t count) {
    std::vector<fixture::colour> colours;
    for (std::size_t i = 0; i < count; ++i) {
        colours.push_back({static_cast<std::uint8_t>(i * 5 + 1), static_cast<std::uint8_t>(250 - i * 3),
                           static_cast<std::uint8_t>(i * 11 + 7)});
    }
    return colours;
}

// Calls value(x, y) row by row from the top left, so pixel (x, y) lies at values[y * width + x]
// with no row padding. The number of colours is independent of the plane count, and values are
// stored unmasked: a case can ask for values its planes or its palette do not cover.
fixture::picture indexed(std::uint16_t width, std::uint16_t height, std::uint8_t planes, std::size_t colours,
                         const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& value) {
    fixture::picture p;
    p.width = width;
    p.height = height;
    p.plane_count = planes;
    p.palette = ramp(colours);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            p.values.push_back(value(x, y));
        }
    }
    return p;
}

// The colours of a picture's values through its palette; past the palette, black.
bytes palette_pixels(const fixture::picture& p) {
    bytes out;
    for (std::size_t i = 0; i < p.values.size(); ++i) {
        const std::uint32_t v = p.values[i];
        const fixture::colour c = v < p.palette.size() ? p.palette[v] : fixture::colour{};
        out.insert(out.end(), {c.red, c.green, c.blue});
    }
    return out;
}

// 0xBBGGRR values as pixels.
bytes direct_pixels(const std::vector<std::uint32_t>& values) {
    bytes out;
    for (const std::uint32_t v : values) {
        // The low byte is red, so 0x332211 becomes the bytes 0x11, 0x22, 0x33. Bits above the 24th
        // are dropped.
        out.insert(out.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16)});
    }
    return out;
}

// One suite serves all the kinds: every INSTANTIATE_TEST_SUITE_P below adds a table under its own
// prefix. A case name therefore has to be unique within its table only, and HoldAndModify can
// appear under both pbm and acbm.
class kind_table : public testing::TestWithParam<unit::kind_case> {};

TEST_P(kind_table, ConvertsToItsPixels) { EXPECT_TRUE(unit::converts_as(GetParam())); }

// --- PBM ---

std::vector<unit::kind_case> pbm_cases() {
    const auto gradient = [](std::uint32_t x, std::uint32_t y) { return (x * 7 + y * 3) % 256; };
    // 13 pixels is an odd width, so the stored rows carry a pad byte that must not turn up as a
    // pixel. The values reach 12 * 7 + 4 * 3 = 96, well inside the 256 colours.
    fixture::picture odd = indexed(13, 5, 8, 256, gradient);
    fixture::picture raw = odd;
    raw.compressed = false;
    // The header says 4 planes, but the values go up to 220. Column 0 has colour 0 and the other
    // columns, from 20 on, lie past the 16 colours and must be black. A decoder that cut each byte
    // to four bits would show colour 4 for the 20 instead.
    fixture::picture few = indexed(12, 3, 4, 16, [](std::uint32_t x, std::uint32_t) { return x * 20; });
    fixture::picture ham = indexed(6, 2, 6, 16, [](std::uint32_t x, std::uint32_t) { return x == 0 ? 0x13U : 0x2FU; });
    ham.camg_mode = 0x800;
    // Hold-and-modify starts every row from palette entry 0, here {1, 250, 7}. The first pixel
    // replaces blue alone and becomes {1, 250, 51}; without the restart, row 1 would begin with
    // the red 255 left over from row 0.
    const fixture::colour held = ham.palette[0];
    bytes ham_pixels;
    for (int y = 0; y < 2; ++y) {
        // 0x13: blue 3 * 17 on the border colour, then 0x2F: red 15 * 17.
        ham_pixels.insert(ham_pixels.end(), {held.red, held.green, 51});
        // Blue stays at the 51 the first pixel set, and green at the border colour's 250.
        // Repeating 0x2F sets red to 255 again, so these five pixels are equal.
        for (int x = 1; x < 6; ++x) {
            ham_pixels.insert(ham_pixels.end(), {255, held.green, 51});
        }
    }
    // The values 30 to 33 straddle the end of the 32 colours: two are plain entries and two are
    // half-bright ones.
    fixture::picture half = indexed(4, 1, 6, 32, [](std::uint32_t x, std::uint32_t) { return 30 + x; });
    half.camg_mode = 0x80;
    // Values 32 and 33 come out black here, as they are past the palette. The loop below
    // overwrites them with entries 0 and 1 at half brightness: {1, 250, 7} becomes {0, 125, 3},
    // the shift rounding down.
    bytes half_pixels = palette_pixels(half);
    for (std::size_t k = 2; k < 4; ++k) {
        const fixture::colour c = half.palette[k - 2];
        half_pixels[3 * k] = c.red >> 1;
        half_pixels[3 * k + 1] = c.green >> 1;
        half_pixels[3 * k + 2] = c.blue >> 1;
    }

    // The pad byte packed as a run of its own after each 3-pixel row.
    fixture::picture padded = indexed(3, 2, 8, 8, [](std::uint32_t x, std::uint32_t y) { return x + y; });
    // Three pixels and a pad make a row of 4 bytes. 0xFF repeats the 9 twice, one byte more than
    // row 0 has room for, and the expected pixels require that the surplus does not spill: row 1
    // must still read 1, 2, 3, not 9, 1, 2. Row 1 packs its pad as a literal of one byte instead.
    const bytes pad_runs = {0x02, 0, 1, 2, 0xFF, 0x09, 0x02, 1, 2, 3, 0x00, 0x09};

    // Two whole rows, then a literal of 6 bytes of which 2 are there.
    fixture::picture two_rows = odd;
    // Height and values are cut together so that the builder packs exactly rows 0 and 1. The
    // header of the file made from it still says 5 rows, which is what makes the body short.
    two_rows.height = 2;
    two_rows.values.resize(13 * 2);
    bytes short_body = fixture::pbm_body(two_rows);
    fixture::append(short_body, bytes{0x05, 200, 201});
    const bytes short_file = fixture::form("PBM ", joined({chunk("BMHD", fixture::bmhd({13, 5, 8, 0, 1})),
                                                           chunk("CMAP", fixture::cmap(odd.palette)), chunk("BODY", short_body)}));
    fixture::picture short_picture = odd;
    for (std::size_t i = 2 * 13; i < short_picture.values.size(); ++i) {
        // Index 26 is the first pixel of row 2, so the two literal bytes that are present land at
        // 26 and 27. The rest of the picture has value 0, which shows as palette entry 0 and not
        // as black.
        short_picture.values[i] = i == 26 ? 200 : i == 27 ? 201 : 0;
    }
    // Only whole rows are counted: row 2 keeps its two pixels in the output but is not among the
    // decoded rows.
    const std::string ends_early = "[WARN] BODY chunk ends early: 2 of 5 rows decoded.\n";

    // A row gives the name, the file, the expected width, height and pixels, and the expected
    // messages. A failed conversion is written as 0 x 0 with no pixels. VdatIsNoPbmCompression has
    // neither CMAP nor BODY and yet expects a single message, so the compression must be refused
    // before those chunks are asked for.
    return {
        {"OddWidthByteRun1", fixture::pbm_file(odd), 13, 5, palette_pixels(odd), {}},
        {"OddWidthRaw", fixture::pbm_file(raw), 13, 5, palette_pixels(raw), {}},
        {"FourPlanesKeepOneBytePerPixel", fixture::pbm_file(few), 12, 3, palette_pixels(few), {}},
        {"PadPackedAsItsOwnRun",
         fixture::form("PBM ", joined({chunk("BMHD", fixture::bmhd({3, 2, 8, 0, 1})), chunk("CMAP", fixture::cmap(padded.palette)),
                                       chunk("BODY", pad_runs)})),
         3, 2, palette_pixels(padded), {}},
        {"HoldAndModify", fixture::pbm_file(ham), 6, 2, ham_pixels, {}},
        {"ExtraHalfBright", fixture::pbm_file(half), 4, 1, half_pixels, {}},
        {"BodyEndsEarly", short_file, 13, 5, palette_pixels(short_picture),
         {warning_piece(ends_early)}},
        {"NoBody", fixture::form("PBM ", joined({chunk("BMHD", fixture::bmhd({4, 4, 8})), chunk("CMAP", bytes(6, 1))})), 0, 0,
         {}, {missing_chunk_piece("BODY"), error_piece("[ER] BODY chunk missing! Cannot decode image.\n")}},
        {"NoCmap", fixture::form("PBM ", joined({chunk("BMHD", fixture::bmhd({4, 4, 8})), chunk("BODY", bytes(16, 0))})), 0, 0,
         {}, {missing_chunk_piece("CMAP"), error_piece("[ER] Palette mode but no CMAP chunk.\n")}},
        {"VdatIsNoPbmCompression", fixture::form("PBM ", chunk("BMHD", fixture::bmhd({4, 4, 8, 0, 2}))), 0, 0, {},
         {error_piece("[ER] Unsupported BODY compression: 2.\n")}},
    };
}

// Google Test calls the table function while it registers the tests, before the first one runs.
// The cases are then held by value, so the locals they were built from need not last.
INSTANTIATE_TEST_SUITE_P(pbm, kind_table, testing::ValuesIn(pbm_cases()), unit::name_of);

// --- ACBM ---

std::vector<unit::kind_case> acbm_cases() {
    // The values pass 32 in the last row, (20 + 15) % 32 = 3, and otherwise use all five planes.
    // 21 pixels do not fill the last word of a plane's row.
    fixture::picture p = indexed(21, 4, 5, 32, [](std::uint32_t x, std::uint32_t y) { return (x + 5 * y) % 32; });
    fixture::picture masked = p;
    // The pixels are expected to be the same as without the mask: the additional plane must
    // neither be read as a colour bit nor shift the five that are.
    masked.with_mask = true;
    // Value 2 takes palette entry 2, {11, 244, 29}. 0x3F has both top bits set, which modifies
    // green, to 15 * 17 = 255, and holds the other two channels, giving {11, 255, 29} twice.
    fixture::picture ham = indexed(3, 1, 6, 16, [](std::uint32_t x, std::uint32_t) { return x == 0 ? 2U : 0x3FU; });
    ham.camg_mode = 0x800;
    const fixture::colour two = ham.palette[2];
    const bytes ham_pixels = {two.red, two.green, two.blue, two.red, 255, two.blue, two.red, 255, two.blue};

    const bytes abit = fixture::abit(p);
    const std::size_t plane_size = 4 * 4;  // 21 pixels: 4 bytes a row, 4 rows
    // ABIT stores whole planes one after the other, unlike the row-by-row order of BODY. 3 * 16 +
    // 5 = 53 bytes hold planes 0 to 2 complete, 5 bytes of plane 3 and nothing of plane 4.
    const bytes three_planes(abit.begin(), abit.begin() + static_cast<std::ptrdiff_t>(3 * plane_size + 5));
    fixture::picture three = p;
    for (std::uint32_t& v : three.values) {
        v &= 7;  // planes 3 and 4 are lost
    }
    const bytes short_file = fixture::form(
        "ACBM", joined({chunk("BMHD", fixture::bmhd({21, 4, 5, 0, 0})), chunk("CMAP", fixture::cmap(p.palette)),
                        chunk("ABIT", three_planes)}));
    // Starts from pixels that have planes 0 to 2 alone; the loop below then recomputes those that
    // the 5 bytes of plane 3 also reach.
    bytes short_pixels = palette_pixels(three);
    // Plane 3 keeps its first 5 bytes: rows 0 and the first byte of row 1.
    for (std::size_t i = 0; i < p.values.size(); ++i) {
        const std::size_t x = i % 21;
        const std::size_t y = i / 21;
        // y * 4 + x / 8 is the byte of a plane that holds the pixel. It is below 5 for all of row
        // 0 and for x under 8 in row 1. There bit 3 survives: pixel (10, 0) keeps its value 10,
        // while pixel (8, 1), of value 13, falls to 5.
        if (y * 4 + x / 8 < 5) {
            const std::uint32_t v = p.values[i] & 15;
            short_pixels[3 * i] = p.palette[v].red;
            short_pixels[3 * i + 1] = p.palette[v].green;
            short_pixels[3 * i + 2] = p.palette[v].blue;
        }
    }
    // AbitEndsEarly counts three planes although part of a fourth is used. NoAbit carries a BODY,
    // which must not stand in for the ABIT; it lacks a CMAP as well, and that adds a missing-chunk
    // message, while the closing error is about the ABIT.
    return {
        {"FivePlanes", fixture::acbm_file(p), 21, 4, palette_pixels(p), {}},
        {"MaskPlaneAfterTheColours", fixture::acbm_file(masked), 21, 4, palette_pixels(p), {}},
        {"HoldAndModify", fixture::acbm_file(ham), 3, 1, ham_pixels, {}},
        {"AbitEndsEarly", short_file, 21, 4, short_pixels,
         {warning_piece("[WARN] ABIT chunk ends early: 3 of 5 planes decoded.\n")}},
        {"NoAbit", fixture::form("ACBM", joined({chunk("BMHD", fixture::bmhd({4, 4, 1})), chunk("BODY", bytes(8, 0))})), 0, 0,
         {}, {missing_chunk_piece("CMAP"), missing_chunk_piece("ABIT"), error_piece("[ER] ABIT chunk missing! Cannot decode image.\n")}},
    };
}

INSTANTIATE_TEST_SUITE_P(acbm, kind_table, testing::ValuesIn(acbm_cases()), unit::name_of);

// --- ILBM compression 2: VDAT columns ---

bytes vdat_ilbm(const fixture::picture& p, const bytes& body) {
    // Takes the BODY as it is given, so a case can put chosen, surplus or cut VDAT chunks behind a
    // valid header and palette. The 2 in the BMHD selects the VDAT decoding, and the 0 before it
    // declares no mask.
    return fixture::form("ILBM", joined({chunk("BMHD", fixture::bmhd({p.width, p.height, p.plane_count, 0, 2})),
                                         chunk("CMAP", fixture::cmap(p.palette)), chunk("BODY", body)}));
}

// The expected pixels of the damaged files are worked out from the planes and commands here, not
// taken from a decoder, so both this function and the builder have to agree on the command codes.
std::vector<unit::kind_case> vdat_cases() {
    // Tall enough for repeats past 127 words and literals past 128: the counted commands.
    fixture::picture p = indexed(40, 300, 4, 16, [](std::uint32_t x, std::uint32_t y) {
        // The upper 150 rows hold one value per 16-pixel column, which repeats the same word down
        // the column. The lower 150 rows vary from row to row and pack mostly as literals. Both
        // stretches are longer than a single command byte can count.
        return y < 150 ? (x / 16) % 16 : (x * 3 + y * 7 + x * y) % 16;
    });
    // 40 pixels take 5 bytes, rounded up to 6, so a row is 3 words and a plane 3 * 300 = 900
    // words. The last word of a row has pixels in its high byte only.
    const std::size_t rb = fixture::row_bytes(p.width);
    const std::vector<bytes> planes = fixture::planes_from_values(p.width, p.height, 4, p.values);
    std::vector<std::vector<fixture::vdat_command>> commands;
    for (const bytes& plane : planes) {
        commands.push_back(fixture::vdat_commands(plane, rb, p.height));
    }
    bool counted_forms = false;
    for (const auto& plane : commands) {
        for (const fixture::vdat_command& c : plane) {
            // Codes 0 and 1 keep their count in the first word instead of in the code: 0 for a
            // literal, 1 for a repeat.
            counted_forms = counted_forms || c.code == 0 || c.code == 1;
        }
    }
    // This runs while the table is being built, outside any test body. It guards the cases below:
    // a change to the picture or to the builder's packing could otherwise drop the counted
    // commands without a failure.
    EXPECT_TRUE(counted_forms) << "the picture must use the counted commands";

    // An odd number of commands with a byte before the words, surplus commands, and a chunk of no VDAT
    // between planes.
    bytes aligned_body;
    for (std::size_t k = 0; k < planes.size(); ++k) {
        std::vector<fixture::vdat_command> c = commands[k];
        // The byte before the words exists only when the command count is odd, so an even list
        // gets one more command. The added repeat comes after the plane is already full, and the
        // case expects neither a changed pixel nor a warning from it.
        if (c.size() % 2 == 0) {
            c.push_back({2, {0x1234}});  // past the full plane: never carried out
        }
        EXPECT_EQ(c.size() % 2, 1U);
        fixture::append(aligned_body, chunk("VDAT", fixture::vdat_data(c, true)));
        // The foreign chunk sits between planes 1 and 2. Were it counted as a plane, plane 2 would
        // be lost and plane 3 would take its place.
        if (k == 1) {
            fixture::append(aligned_body, chunk("XTRA", bytes(6, 0xAB)));
        }
    }
    // Plane 0's words start at byte 3: one command, data right after it.
    fixture::picture flat = indexed(16, 2, 1, 2, [](std::uint32_t x, std::uint32_t) { return x < 8 ? 1U : 0U; });
    // One repeat of 0xFF00 fills both rows of the 16-pixel plane: eight pixels set, eight clear.
    // This body and the next differ just in the byte before the words and must give the same
    // picture, so a decoder cannot assume either start.
    const bytes odd_commands = fixture::vdat_data({{2, {0xFF00}}}, false);
    const bytes padded_commands = fixture::vdat_data({{2, {0xFF00}}}, true);

    bytes three_vdats;
    for (std::size_t k = 0; k < 3; ++k) {
        fixture::append(three_vdats, chunk("VDAT", fixture::vdat_data(commands[k])));
    }
    fixture::picture three = p;
    for (std::uint32_t& v : three.values) {
        // Plane 3 has no VDAT and stays zero, which takes 8 off the values that had it: 13 becomes
        // 5.
        v &= 7;
    }
    // Plane 1 stops after its first command.
    bytes cut_body;
    // Planes 0, 2 and 3 stay complete, so the case also shows that a short plane does not disturb
    // the ones after it.
    for (std::size_t k = 0; k < planes.size(); ++k) {
        std::vector<fixture::vdat_command> c = commands[k];
        if (k == 1) {
            c.resize(1);
        }
        fixture::append(cut_body, chunk("VDAT", fixture::vdat_data(c)));
    }
    bytes cut_pixels;
    {
        // Rebuilds what the cut file should show: the full planes, with plane 1 zero except for
        // the words its first command writes.
        std::vector<bytes> cut_planes = planes;
        bytes plane1(planes[1].size(), 0);
        std::size_t written = 0;
        const fixture::vdat_command& first = commands[1][0];
        // The number of words a command writes: for codes 0 and 1 it is words[0], otherwise the
        // code's absolute value. {2, {w}} repeats one word twice and {-2, {a, b}} copies two. A
        // repeat's count can be used directly, because the words themselves are copied from the
        // true plane.
        const std::size_t count = first.code > 0 ? std::size_t(first.code == 1 ? first.words[0] : first.code)
                                                 : (first.code == 0 ? first.words[0] : std::size_t(-first.code));
        // VDAT words run down a column before moving right, so word n belongs to column n / 300
        // and row n % 300: word 299 is the bottom of column 0 and word 300 the top of column 1.
        // Going row by row would put the surviving part in the wrong place.
        for (std::size_t column = 0; column < rb / 2 && written < count; ++column) {
            for (std::size_t y = 0; y < p.height && written < count; ++y, ++written) {
                plane1[y * rb + 2 * column] = planes[1][y * rb + 2 * column];
                plane1[y * rb + 2 * column + 1] = planes[1][y * rb + 2 * column + 1];
            }
        }
        cut_planes[1] = plane1;
        for (std::size_t y = 0; y < p.height; ++y) {
            for (std::size_t x = 0; x < p.width; ++x) {
                std::uint32_t v = 0;
                for (std::size_t j = 0; j < 4; ++j) {
                    // The leftmost pixel is the top bit of a byte: pixel 10 is bit 5 of byte 1 in
                    // its row. Plane j gives bit j of the value, so four planes stay below 16 and
                    // index the palette without a bound check.
                    v |= ((cut_planes[j][y * rb + x / 8] >> (7 - x % 8)) & 1U) << j;
                }
                cut_pixels.insert(cut_pixels.end(), {p.palette[v].red, p.palette[v].green, p.palette[v].blue});
            }
        }
    }
    // Plane 2 ends in one repeat that claims far more words than the plane has, as a real Atari ST
    // file's does: the plane is filled as far as it goes and the commands after the run are dropped.
    fixture::picture overrun = p;
    // Word 437 is column 1, row 137. From there to the end of the plane there are 900 - 437 = 463
    // words, which is past 127 and so needs a counted repeat.
    constexpr std::size_t words_before_run = 437;
    constexpr std::uint16_t run_word = 0x5F00;  // a zero low byte, as past the width of the last column
    for (std::size_t i = 0; i < overrun.values.size(); ++i) {
        const std::size_t x = i % p.width;
        // Puts the pixel's word in the same column order as the VDAT data: (16, 137) gives 1 * 300
        // + 137 = 437 and is the first pixel to change.
        if (x / 16 * p.height + i / p.width >= words_before_run) {
            const std::uint32_t bit = (run_word >> (15 - x % 16)) & 1U;
            // Replaces bit 2 alone, which is plane 2, and leaves the other planes as they were.
            // The bits come from the run word starting at its top bit: 0 for the first pixel of a
            // column, then 1 for the second.
            overrun.values[i] = (overrun.values[i] & ~4U) | bit << 2;
        }
    }
    const std::vector<bytes> overrun_planes = fixture::planes_from_values(p.width, p.height, 4, overrun.values);
    bytes overrun_body;
    for (std::size_t k = 0; k < overrun_planes.size(); ++k) {
        std::vector<fixture::vdat_command> c = fixture::vdat_commands(overrun_planes[k], rb, p.height);
        if (k == 2) {
            // These two checks hold the premise of the edit below: the last command must be the
            // repeat of 463 words and start exactly at word 437. If the word before it happened to
            // match, the run would begin earlier and words[0] would have another value.
            EXPECT_EQ(c.back().code, 1);
            EXPECT_EQ(c.back().words, (std::vector<std::uint16_t>{static_cast<std::uint16_t>(rb / 2 * p.height - words_before_run), run_word}));
            // 40960 words are far beyond the 463 that fit. The expected picture is unchanged, so
            // the run has to stop at the end of the plane and not run on into other memory or the
            // next plane.
            c.back().words[0] = 40960;
            // Literals and a repeat with patterns unlike the run's. If they were carried out
            // anywhere in the plane, the pixels would differ.
            c.push_back({-2, {0x0F0F, 0xF0F0}});
            c.push_back({9, {0x3333}});
        }
        fixture::append(overrun_body, chunk("VDAT", fixture::vdat_data(c)));
    }
    // Two kinds of excess are told apart: commands left over after an exactly full plane pass
    // without a message, while a command that itself goes beyond the plane brings the warning in
    // VdatRunsPastItsPlane. In each of the damaged cases the picture keeps its full 40 x 300 size.
    return {
        {"FourPlanes", fixture::vdat_file(p), 40, 300, palette_pixels(p), {}},
        {"WordsAtAnEvenOffsetAndOtherChunksBetween", vdat_ilbm(p, aligned_body), 40, 300, palette_pixels(p), {}},
        {"WordsRightAfterAnOddCommandCount", vdat_ilbm(flat, chunk("VDAT", odd_commands)), 16, 2, palette_pixels(flat), {}},
        {"PadByteBeforeTheWords", vdat_ilbm(flat, chunk("VDAT", padded_commands)), 16, 2, palette_pixels(flat), {}},
        {"TooFewVdatChunks", vdat_ilbm(p, three_vdats), 40, 300, palette_pixels(three),
         {warning_piece("[WARN] BODY holds 3 VDAT chunks for 4 planes.\n")}},
        {"VdatEndsEarly", vdat_ilbm(p, cut_body), 40, 300, cut_pixels,
         {warning_piece("[WARN] VDAT chunk of plane 1 ends early.\n")}},
        {"VdatRunsPastItsPlane", vdat_ilbm(overrun, overrun_body), 40, 300, palette_pixels(overrun),
         {warning_piece("[WARN] VDAT chunk of plane 2 runs past its plane: read as far as the plane goes.\n")}},
    };
}

INSTANTIATE_TEST_SUITE_P(vdat, kind_table, testing::ValuesIn(vdat_cases()), unit::name_of);

// --- RGBN and RGB8 ---

std::vector<std::uint32_t> run_values(const std::vector<fixture::colour_run>& runs, bool eight_bit) {
    std::vector<std::uint32_t> values;
    for (const fixture::colour_run& r : runs) {
        // RGBN stores four bits per channel, so the low half of the input is lost and the high
        // half is spread over the byte: 0x90 becomes 9 * 17 = 0x99. RGB8 keeps the byte unchanged.
        const auto widen = [&](std::uint8_t c) -> std::uint32_t { return eight_bit ? c : (c >> 4) * 17U; };
        for (std::uint32_t i = 0; i < r.count; ++i) {
            values.push_back(widen(r.red) | widen(r.green) << 8 | widen(r.blue) << 16);
        }
    }
    return values;
}

// The counts 3 and 7 fit in the record itself, 200 and 129 need the byte, and 300 needs the word.
// With 32 pixels a row, the run of 200 starts inside row 0 and ends inside row 6.
std::vector<unit::kind_case> rgbn_cases() {
    // Runs across row ends, of every count form: the record's own field, a byte, a word.
    const std::vector<fixture::colour_run> runs = {
        {0xF0, 0x10, 0x80, 3}, {0x20, 0xE0, 0x50, 7}, {0x90, 0x90, 0x00, 200}, {0x00, 0x30, 0xF0, 1},
        {0xA0, 0x50, 0x70, 300}, {0x10, 0x20, 0x30, 129},
    };
    std::size_t total = 0;
    for (const fixture::colour_run& r : runs) {
        total += r.count;
    }
    const auto width = static_cast<std::uint16_t>(32);
    // The counts add up to 640, which is exactly 20 rows. Runs with another total would leave a
    // remainder that this division drops, and the lambda below then cuts the expected values to
    // the same size.
    const auto height = static_cast<std::uint16_t>(total / 32);
    // The two changed channels have low bits that four-bit storage would lose: 0x2B would come
    // back as 0x22. The RGB8 case thus fails if it is decoded with RGBN's precision.
    std::vector<fixture::colour_run> eight = runs;
    eight[1].red = 0x2B;
    eight[3].blue = 0xF7;
    const std::vector<std::uint32_t> rgbn_values = run_values(runs, false);
    const std::vector<std::uint32_t> rgb8_values = run_values(eight, true);
    const auto first = [&](const std::vector<std::uint32_t>& v) {
        return std::vector<std::uint32_t>(v.begin(), v.begin() + width * height);
    };

    // A word count of 0 repeats nothing; the next record follows.
    bytes zero_word = fixture::run_records({{0x40, 0x40, 0x40, 2}}, true);
    // A red record whose own count is 0, followed by a byte count of 0 and a word count of 0. All
    // seven bytes must be consumed, with no red pixel, for the 0x80 record after it to be read
    // from its proper start.
    fixture::append(zero_word, bytes{0xFF, 0, 0, 0, 0, 0, 0});
    fixture::append(zero_word, fixture::run_records({{0x80, 0x80, 0x80, 2}}, true));
    const bytes zero_word_file = fixture::form(
        "RGB8", joined({chunk("BMHD", fixture::bmhd({4, 1, 25, 0, 4})), chunk("BODY", zero_word)}));

    const bytes short_rgbn = fixture::form(
        "RGBN", joined({chunk("BMHD", fixture::bmhd({width, height, 13, 0, 4})), chunk("BODY", fixture::run_records({runs[0], runs[1], runs[2]}, false))}));
    // The three runs give 3 + 7 + 200 = 210 pixels, or six rows of 32 and 18 pixels more. Those 18
    // are kept, the rest is filled with black, and the warning counts the six whole rows.
    std::vector<std::uint32_t> short_values(rgbn_values.begin(), rgbn_values.begin() + 210);
    short_values.resize(std::size_t{width} * height, 0);
    return {
        {"Rgbn", fixture::rgbn_file(width, height, runs, false), width, height, direct_pixels(first(rgbn_values)), {}},
        {"Rgb8", fixture::rgbn_file(width, height, eight, true), width, height, direct_pixels(first(rgb8_values)), {}},
        {"ZeroWordCountRepeatsNothing", zero_word_file, 4, 1, direct_pixels({0x404040, 0x404040, 0x808080, 0x808080}), {}},
        {"BodyEndsEarly", short_rgbn, width, height, direct_pixels(short_values),
         {warning_piece("[WARN] BODY chunk ends early: 6 of " + std::to_string(height) + " rows decoded.\n")}},
        {"OtherCompressions", fixture::form("RGB8", chunk("BMHD", fixture::bmhd({4, 1, 25, 0, 1}))), 0, 0, {},
         {error_piece("[ER] Unsupported BODY compression: 1.\n")}},
    };
}

INSTANTIATE_TEST_SUITE_P(rgbn, kind_table, testing::ValuesIn(rgbn_cases()), unit::name_of);

// --- DEEP and TVPP ---

fixture::deep_picture deep(std::vector<fixture::deep_element> elements, std::uint16_t compression) {
    // Samples are stored pixel by pixel, with the elements in the order they are listed. Sample e
    // of pixel (x, y) is at (y * 23 + x) * elements + e.
    fixture::deep_picture p;
    p.width = 23;
    p.height = 5;
    p.elements = std::move(elements);
    p.compression = compression;
    for (std::size_t y = 0; y < p.height; ++y) {
        for (std::size_t x = 0; x < p.width; ++x) {
            for (std::size_t e = 0; e < p.elements.size(); ++e) {
                // Flat stretches for runs, steps for deltas, full 16-bit values where they are wide.
                const std::uint32_t base = x < 6 ? 40 * e : (x * 9 + y * 31 + e * 70) % 256;
                // A 16-bit sample has the 8-bit value in its high byte and x * 3, at most 66, in
                // its low one. The low byte differs between neighbours even in the flat stretch,
                // and it must not reach the pixels.
                p.samples.push_back(static_cast<std::uint16_t>(p.elements[e].bits == 16 ? base << 8 | (x * 3) : base));
            }
        }
    }
    return p;
}

// Gives the expected pixels of the first rows, with black below them; the default covers the whole
// picture. Types 1, 2 and 3 are placed as red, green and blue wherever they stand in the element
// list, and other types leave no trace.
bytes deep_pixels(const fixture::deep_picture& p, std::size_t rows = static_cast<std::size_t>(-1)) {
    bytes out;
    for (std::size_t i = 0; i < std::size_t{p.width} * p.height; ++i) {
        std::uint8_t rgb[3] = {0, 0, 0};
        // Goes through the elements backwards, so if a type were listed twice, the first of them
        // would be written last and win.
        for (std::size_t e = p.elements.size(); e-- > 0;) {
            const std::uint16_t type = p.elements[e].type;
            if (type >= 1 && type <= 3 && i / p.width < rows) {
                const std::uint16_t v = p.samples[i * p.elements.size() + e];
                rgb[type - 1] = static_cast<std::uint8_t>(p.elements[e].bits == 16 ? v >> 8 : v);
            }
        }
        out.insert(out.end(), {rgb[0], rgb[1], rgb[2]});
    }
    return out;
}

// The file must be built before the pixels are computed, because deep_file can alter the samples
// of p. As p is a copy, the caller's picture is unaffected.
unit::kind_case deep_case(std::string name, fixture::deep_picture p) {
    const bytes file = fixture::deep_file(p);  // TVDC may change the samples to those it reaches
    return {std::move(name), file, p.width, p.height, deep_pixels(p), {}};
}

// Puts together exactly the chunks it is given, for files with absent or contradictory chunks.
// There is no DLOC unless one is passed, so the size comes from the DGBL.
bytes deep_chunks_file(const std::string& type, std::initializer_list<bytes> chunks) {
    return fixture::form(type, joined(chunks));
}

bytes dgbl(std::uint16_t width, std::uint16_t height, std::uint16_t compression) {
    bytes out;
    fixture::append_be16(out, width);
    fixture::append_be16(out, height);
    fixture::append_be16(out, compression);
    fixture::append(out, bytes{1, 1});
    return out;
}

// The declared count is written apart from the elements, so a DPEL can claim more than it holds.
// Each element takes four bytes: a claim of 3 needs 4 + 12 = 16 bytes, and two elements give 12.
bytes dpel(std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> elements, std::uint32_t declared) {
    bytes out;
    fixture::append_be32(out, declared);
    for (const auto& [type, bits] : elements) {
        fixture::append_be16(out, type);
        fixture::append_be16(out, bits);
    }
    return out;
}

std::vector<unit::kind_case> deep_cases() {
    using e = fixture::deep_element;
    // Each pair is a type and its bit depth, and the order of the pairs is the order of the
    // samples in a pixel. The lists vary where the colours stand and whether a further element,
    // type 4 or 17, comes with them.
    const std::vector<e> rgb = {{1, 8}, {2, 8}, {3, 8}};
    const std::vector<e> rgba = {{1, 8}, {2, 8}, {3, 8}, {4, 8}};
    const std::vector<e> argb = {{17, 8}, {1, 8}, {2, 8}, {3, 8}};
    const std::vector<e> bgra = {{3, 8}, {2, 8}, {1, 8}, {4, 8}};
    const std::vector<e> wide = {{1, 16}, {2, 16}, {3, 16}, {4, 16}};

    fixture::deep_picture tvpp = deep(rgba, 1);
    tvpp.form_type = "TVPP";
    fixture::deep_picture display_size = deep(rgb, 0);
    display_size.with_dloc = false;
    // DLOC says the picture is 23 x 5 inside a display of 100 x 100.
    fixture::deep_picture located = deep(rgb, 0);
    bytes located_file = fixture::deep_file(located);
    // The FORM's 12 bytes and the chunk's 8 put the DGBL's width at bytes 20 and 21 and its height
    // at 22 and 23, high byte first. This relies on the builder writing the DGBL as the first
    // chunk. The DLOC is left at 23 x 5, so a size of 100 would reveal which was used.
    located_file[12 + 8] = 0;
    located_file[12 + 9] = 100;
    located_file[12 + 10] = 0;
    located_file[12 + 11] = 100;

    // The runs of the first two rows, then a literal of 6 pixels that ends after one.
    fixture::deep_picture two_rows = deep(rgba, 1);
    // Has to be taken before the height is cut to 2 below: the expected picture still has all 5
    // rows, the last three of them black.
    bytes partial_pixels = deep_pixels(two_rows, 2);
    const std::size_t third_row = 3 * 23 * 2;
    // The only pixel of the broken literal is the first of row 2, at byte 138. Its fourth byte, 4,
    // is the alpha sample and is not shown.
    partial_pixels[third_row] = 1;
    partial_pixels[third_row + 1] = 2;
    partial_pixels[third_row + 2] = 3;
    two_rows.height = 2;
    two_rows.samples.resize(std::size_t{23} * 2 * 4);
    bytes partial_body = fixture::deep_runs(two_rows);
    // 0x05 announces six whole pixels of four samples each, not six bytes. The four bytes that
    // follow are just the first of them.
    fixture::append(partial_body, bytes{0x05, 1, 2, 3, 4});
    const bytes partial = fixture::form("DEEP", joined({chunk("DGBL", dgbl(23, 5, 1)),
                                                        chunk("DPEL", dpel({{1, 8}, {2, 8}, {3, 8}, {4, 8}}, 4)),
                                                        chunk("DBOD", partial_body)}));

    // Raw pixels that end inside the fifth pixel of row 2: its red and green are there.
    const fixture::deep_picture raw = deep(rgb, 0);
    // 138 bytes for two rows, 12 for four pixels and 2 for the fifth make 152. The blue of that
    // fifth pixel stays 0.
    const std::size_t cut_at = 3 * 23 * 2 + 3 * 4 + 2;
    bytes raw_body;
    bytes raw_pixels = deep_pixels(raw, 2);
    for (std::size_t i = 0; i < cut_at; ++i) {
        raw_body.push_back(static_cast<std::uint8_t>(raw.samples[i]));
        // The stored bytes can be copied straight into the expected pixels because the elements
        // are 8 bits each, in the order red, green, blue, and nothing else.
        raw_pixels[i] = raw_body[i];
    }
    const bytes cut_raw = fixture::form("DEEP", joined({chunk("DGBL", dgbl(23, 5, 0)),
                                                        chunk("DPEL", dpel({{1, 8}, {2, 8}, {3, 8}}, 3)), chunk("DBOD", raw_body)}));

    // Deltas of 8 pixels by hand, in the builder's table (code 3 steps by 4, code 2 by
    // 2, code 0 is a run): row 0 is red +4 and a run of 7, green +2 eight times, blue a
    // run of 8; row 1's green ends after +2 and a run's code without its count.
    // Nothing of row 1 past its first green sample may show.
    bytes tvdc_table;
    for (const std::int16_t d : fixture::tvdc_table()) {
        fixture::append_be16(tvdc_table, static_cast<std::uint16_t>(d));
    }
    // Codes are half bytes, and a run's count is one less than its length: 3, 0, 6 in 0x30 0x60 is
    // a step and 7 repeats, with the last half unused because the next channel starts on a new
    // byte. 0x07 is a run of 8. Channels start from 0 in each row, so the second 0x30 0x60 gives
    // red 4 again.
    const bytes cut_deltas = fixture::form(
        "DEEP", joined({chunk("DGBL", dgbl(8, 2, 5)), chunk("DPEL", dpel({{1, 8}, {2, 8}, {3, 8}}, 3)),
                        chunk("TVDC", tvdc_table),
                        chunk("DBOD", bytes{0x30, 0x60, 0x22, 0x22, 0x22, 0x22, 0x07, 0x30, 0x60, 0x20})}));
    // Row 0 is complete: red stays at 4, green climbs 2, 4 and so on up to 16, and blue remains 0.
    bytes cut_delta_pixels;
    for (std::size_t x = 0; x < 8; ++x) {
        cut_delta_pixels.insert(cut_delta_pixels.end(), {4, static_cast<std::uint8_t>(2 * (x + 1)), 0});
    }
    for (std::size_t x = 0; x < 8; ++x) {
        // Red of row 1 was decoded in full and is kept. Green stops after its first sample, and
        // the unfinished run must not spread that 2 to the right or leave values of row 0 behind.
        cut_delta_pixels.insert(cut_delta_pixels.end(), {4, static_cast<std::uint8_t>(x == 0 ? 2 : 0), 0});
    }

    const bytes good_dpel = chunk("DPEL", dpel({{1, 8}, {2, 8}, {3, 8}}, 3));
    const bytes some_body = chunk("DBOD", bytes(12, 7));
    // The failing files also fix the order of the checks. Several have no DBOD and still expect
    // one error about the DPEL, so the header is judged before the image chunk is looked for.
    // Sixteen-bit elements are accepted for raw data and runs but refused with compression 5.
    return {
        deep_case("RgbRaw", deep(rgb, 0)),
        deep_case("RgbaRaw", deep(rgba, 0)),
        deep_case("AlphaFirstRuns", deep(argb, 1)),
        deep_case("BlueFirstRuns", deep(bgra, 1)),
        deep_case("RgbaDeltas", deep(rgba, 5)),
        deep_case("RgbDeltas", deep(rgb, 5)),
        deep_case("SixteenBitsRaw", deep(wide, 0)),
        deep_case("SixteenBitsRuns", deep(wide, 1)),
        deep_case("Tvpp", tvpp),
        deep_case("SizeFromDgblWithoutDloc", display_size),
        {"DlocBeatsDgbl", located_file, 23, 5, deep_pixels(located), {}},
        {"DbodEndsEarly", partial, 23, 5, partial_pixels, {warning_piece("[WARN] DBOD chunk ends early: 2 of 5 rows decoded.\n")}},
        {"RawDbodEndsInAPixel", cut_raw, 23, 5, raw_pixels, {warning_piece("[WARN] DBOD chunk ends early: 2 of 5 rows decoded.\n")}},
        {"DeltasEndBeforeARunsCount", cut_deltas, 8, 2, cut_delta_pixels,
         {warning_piece("[WARN] DBOD chunk ends early: 1 of 2 rows decoded.\n")}},
        {"NoDgbl", deep_chunks_file("DEEP", {good_dpel, some_body}), 0, 0, {},
         {missing_chunk_piece("DGBL"), error_piece("[ER] DGBL chunk missing.\n")}},
        {"NoDpel", deep_chunks_file("DEEP", {chunk("DGBL", dgbl(2, 2, 0)), some_body}), 0, 0, {},
         {missing_chunk_piece("DPEL"), error_piece("[ER] DPEL chunk missing.\n")}},
        {"DpelShorterThanItsCount", deep_chunks_file("DEEP", {chunk("DGBL", dgbl(2, 2, 0)), chunk("DPEL", dpel({{1, 8}, {2, 8}}, 3))}),
         0, 0, {}, {error_piece("[ER] DPEL chunk too short for its 3 elements.\n")}},
        {"ElementOfTwelveBits", deep_chunks_file("DEEP", {chunk("DGBL", dgbl(2, 2, 0)), chunk("DPEL", dpel({{1, 8}, {2, 12}, {3, 8}}, 3))}),
         0, 0, {}, {error_piece("[ER] Unsupported DEEP element depth: 12 bits.\n")}},
        {"NoBlue", deep_chunks_file("DEEP", {chunk("DGBL", dgbl(2, 2, 0)), chunk("DPEL", dpel({{1, 8}, {2, 8}, {4, 8}}, 3))}), 0, 0,
         {}, {error_piece("[ER] DEEP pixels have no red, green and blue elements.\n")}},
        {"HuffmanIsUnsupported", deep_chunks_file("DEEP", {chunk("DGBL", dgbl(2, 2, 2)), good_dpel, some_body}), 0, 0, {},
         {error_piece("[ER] Unsupported DEEP compression: 2.\n")}},
        {"DeltasOfSixteenBits",
         deep_chunks_file("DEEP", {chunk("DGBL", dgbl(2, 2, 5)), chunk("DPEL", dpel({{1, 16}, {2, 16}, {3, 16}}, 3))}), 0, 0, {},
         {error_piece("[ER] Unsupported DEEP element depth: 16 bits.\n")}},
        {"DeltasWithoutTable", deep_chunks_file("DEEP", {chunk("DGBL", dgbl(2, 2, 5)), good_dpel, some_body}), 0, 0, {},
         {missing_chunk_piece("TVDC"), error_piece("[ER] TVDC chunk missing.\n")}},
        {"NoDbod", deep_chunks_file("DEEP", {chunk("DGBL", dgbl(2, 2, 0)), good_dpel}), 0, 0, {},
         {missing_chunk_piece("DBOD"), error_piece("[ER] DBOD chunk missing! Cannot decode image.\n")}},
    };
}

INSTANTIATE_TEST_SUITE_P(deep, kind_table, testing::ValuesIn(deep_cases()), unit::name_of);

// --- ILBM of 32, 48 and 64 planes ---

std::vector<unit::kind_case> deep_ilbm_cases() {
    // From the low byte up, the value holds red, green, blue and alpha. With x at most 18 and y at
    // most 2 each part stays within its byte, the largest being 18 * 13 = 234, so none of them
    // carries into its neighbour.
    fixture::picture rgba = indexed(19, 3, 32, 0, [](std::uint32_t x, std::uint32_t y) {
        return (0x5A + x) << 24 | (y * 80) << 16 | (x * 13) << 8 | (200 - x);
    });
    rgba.palette.clear();
    std::vector<std::uint32_t> rgb_values;
    for (const std::uint32_t v : rgba.values) {
        // The top byte is the alpha, which is non-zero throughout; dropping it here makes the test
        // fail if alpha is blended into the colours or put in a colour's place.
        rgb_values.push_back(v & 0xFFFFFF);
    }
    fixture::picture masked_rgba = rgba;
    masked_rgba.with_mask = true;

    // Builds the 48- and 64-plane files from 16-bit samples, 16 planes to a channel. A width of 17
    // needs a second word in each plane row for a single pixel. The mask plane is all ones and its
    // pointer is used only during the call, so the local can go afterwards.
    const auto wide_file = [](std::size_t channels, bool mask, const std::vector<std::uint16_t>& samples) {
        const std::vector<bytes> planes = fixture::wide_channel_planes(17, 3, channels, samples);
        const bytes mask_plane = fixture::planes_from_values(17, 3, 1, std::vector<std::uint32_t>(51, 1))[0];
        const auto plane_count = static_cast<std::uint8_t>(16 * channels);
        return fixture::form("ILBM",
                             joined({chunk("BMHD", fixture::bmhd({17, 3, plane_count, static_cast<std::uint8_t>(mask ? 1 : 0), 1})),
                                     chunk("BODY", fixture::body(planes, 17, 3, true, mask ? &mask_plane : nullptr))}));
    };
    std::vector<std::uint16_t> rgb16;
    std::vector<std::uint16_t> rgba16;
    std::vector<std::uint32_t> high_bytes;
    for (std::uint32_t i = 0; i < 51; ++i) {
        const auto r = static_cast<std::uint16_t>(i * 1200 + 7);
        const auto g = static_cast<std::uint16_t>(65535 - i * 999);
        // The high byte is i * 37, cut to 8 bits, and the low byte is 0xFF. That tells truncation
        // from rounding: for i = 1 the sample is 0x25FF and the expected byte is 0x25, where
        // rounding would give 0x26.
        const auto b = static_cast<std::uint16_t>(i * 37 << 8 | 0xFF);
        rgb16.insert(rgb16.end(), {r, g, b});
        rgba16.insert(rgba16.end(), {r, g, b, static_cast<std::uint16_t>(i * 100)});
        // The same expected pixels serve the 48- and the 64-plane files, with and without a mask,
        // since alpha and mask leave the colours untouched.
        high_bytes.push_back(std::uint32_t{r} >> 8 | (std::uint32_t{g} >> 8) << 8 | (std::uint32_t{b} >> 8) << 16);
    }
    return {
        {"ThirtyTwoPlanesDropAlpha", fixture::ilbm_file(rgba), 19, 3, direct_pixels(rgb_values), {}},
        {"ThirtyTwoPlanesWithAMask", fixture::ilbm_file(masked_rgba), 19, 3, direct_pixels(rgb_values), {}},
        {"FortyEightPlanesTakeTheHighBytes", wide_file(3, false, rgb16), 17, 3, direct_pixels(high_bytes), {}},
        {"SixtyFourPlanesDropAlpha", wide_file(4, false, rgba16), 17, 3, direct_pixels(high_bytes), {}},
        {"SixtyFourPlanesWithAMask", wide_file(4, true, rgba16), 17, 3, direct_pixels(high_bytes), {}},
    };
}

INSTANTIATE_TEST_SUITE_P(deep_ilbm, kind_table, testing::ValuesIn(deep_ilbm_cases()), unit::name_of);

// --- the groups a picture is found in, through the whole conversion ---

std::vector<unit::kind_case> group_cases() {
    fixture::picture p = indexed(9, 2, 3, 8, [](std::uint32_t x, std::uint32_t y) { return (x + y) % 8; });
    // The picture is unchanged apart from its palette, so the LIST case can give the right colours
    // only if the PROP's CMAP reaches it.
    fixture::picture bare = p;
    bare.palette.clear();
    // The PROP's palette colours a picture that has none of its own.
    const bytes list = fixture::group(
        "LIST", "ILBM",
        joined({fixture::group("PROP", "ILBM", chunk("CMAP", fixture::cmap(p.palette))), fixture::ilbm_file(bare)}));
    return {
        {"AnimFrameZero", fixture::anim_file(p), 9, 2, palette_pixels(p), {}},
        {"ListWithProp", list, 9, 2, palette_pixels(p), {}},
        {"PbmInCat", fixture::group("CAT ", "    ", fixture::pbm_file(p)), 9, 2, palette_pixels(p), {}},
    };
}

INSTANTIATE_TEST_SUITE_P(groups, kind_table, testing::ValuesIn(group_cases()), unit::name_of);

// Every kind's header is checked against the encoder's limit before any buffer exists.
TEST(picture_kinds, HugeHeadersFailAtOnce) {
    fixture::deep_picture huge_deep;
    huge_deep.width = 65535;
    huge_deep.height = 65535;
    huge_deep.elements = {{1, 8}, {2, 8}, {3, 8}};
    huge_deep.compression = 1;
    // The headers claim 65535 x 65535 pixels while the bodies hold a few bytes. An attempt to
    // decode would end in another message, so the one expected below shows that the size was
    // judged first.
    bytes deep_file = deep_chunks_file(
        "DEEP", {chunk("DGBL", dgbl(65535, 65535, 1)), chunk("DPEL", dpel({{1, 8}, {2, 8}, {3, 8}}, 3)), chunk("DBOD", bytes{0x81, 1, 2, 3})});
    const bytes huge_bmhd = chunk("BMHD", fixture::bmhd({65535, 65535, 8, 0, 1}));
    const std::vector<std::pair<std::string, bytes>> files = {
        {"DEEP", deep_file},
        {"RGB8", fixture::form("RGB8", joined({chunk("BMHD", fixture::bmhd({65535, 65535, 25, 0, 4})), chunk("BODY", bytes{1, 2, 3, 4})}))},
        {"PBM", fixture::form("PBM ", joined({huge_bmhd, chunk("CMAP", bytes(6, 1)), chunk("BODY", bytes{0x81, 0})}))},
        {"ACBM", fixture::form("ACBM", joined({huge_bmhd, chunk("CMAP", bytes(6, 1)), chunk("ABIT", bytes{0})}))},
        {"VDAT", fixture::form("ILBM", joined({chunk("BMHD", fixture::bmhd({65535, 65535, 4, 0, 2})), chunk("BODY", bytes{0})}))},
    };
    for (const auto& [kind, file] : files) {
        memory_budget budget;
        // Three bytes for each of the roughly 4.3 billion pixels are about 13 GB, far below this
        // budget of 2^40 bytes. The refusal therefore cannot come from the memory budget.
        budget.total = std::uint64_t{1} << 40;  // the encoder's limit comes first
        memory_reservation reservation;
        console_log log;
        EXPECT_FALSE(prepare_picture(file, 1, budget, reservation, log).has_value()) << kind;
        EXPECT_TRUE(unit::pieces_are(log, {error_piece("[ER] Image too large for PNG: 65535 x 65535.\n")})) << kind;
        // After the refusal nothing may remain charged to the budget.
        EXPECT_EQ(budget.in_use, 0U) << kind;
    }
}

}  // namespace

namespace {

// The table is the one place a kind is named: the walk finds each kind by its
// type in its flavour of group, and for FORM kinds an index of its FORM keeps every
// chunk the row says it reads, its image chunk among them, behind chunks no kind
// reads (Maya's 4-byte aligned chunks are walked by the kind itself).
TEST(picture_kind_table, EveryKindIsFoundByItsFormTypeAndTheIndexKeepsWhatItReads) {
    const std::span<const picture_kind_row> rows = picture_kind_rows();
    ASSERT_FALSE(rows.empty());
    // The position of a row is its enum value, so a row inserted or moved without the same change
    // in picture_kind fails here. The address comparison below checks that kind_row returns the
    // table's own row.
    for (std::size_t position = 0; position < rows.size(); ++position) {
        const auto kind = static_cast<picture_kind>(position);
        const picture_kind_row& row = kind_row(kind);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(&row, &rows[position]);
        ASSERT_TRUE(kind_of_form(row.form_type).has_value());
        // This also requires the form types to be distinct: were two rows to share one, the lookup
        // could return just one kind and the other row would fail.
        EXPECT_EQ(*kind_of_form(row.form_type), kind);
        EXPECT_EQ(image_chunk_of(row.group, row.form_type), row.image_chunk);
        // The same type in the wrong group must give 0, which stands for no image chunk. A FORM
        // kind is tried in a FOR4 and any other kind in a FORM.
        const fourcc other_group = row.group == ids::form ? ids::for4 : ids::form;
        EXPECT_EQ(image_chunk_of(other_group, row.form_type), 0U);
        EXPECT_NE(row.read_header, nullptr);
        EXPECT_NE(row.decode, nullptr);
        // A kind cycles its bit planes exactly when it says how they are filled.
        EXPECT_EQ(row.cycling == cycling_source::bit_planes, row.cycling_planes != nullptr);
        if (row.group != ids::form) {
            continue;
        }
        // The two chunks that no kind reads come first and have odd sizes, 1 and 3, so the index
        // must step over their pad bytes to find the chunks behind them.
        bytes chunks = joined({chunk("ANNO", bytes{1}), chunk("XYZW", bytes(3, 2))});
        for (const fourcc id : row.chunk_ids) {
            // Each chunk holds a single byte, the low byte of its own id. The checks below can
            // then tell that an entry points to its own data and not to that of a chunk with
            // another low byte.
            fixture::append(chunks, chunk(fourcc_text(id), bytes{static_cast<std::uint8_t>(id)}));
        }
        const bytes file = fixture::form(fourcc_text(row.form_type), chunks);
        // 12 skips the FORM id, its length and its type, so the index starts at the first chunk.
        const chunk_index index = build_chunk_index(file, 12);
        // The file holds just the ids in row.chunk_ids and the two extra chunks, so this fails if
        // a row names an image chunk that it does not list among those it reads.
        EXPECT_TRUE(index.contains(row.image_chunk));
        for (const fourcc id : row.chunk_ids) {
            const chunk_ref* kept = index.find(id);
            ASSERT_NE(kept, nullptr) << fourcc_text(id);
            EXPECT_EQ(kept->size, 1U) << fourcc_text(id);
            EXPECT_EQ(kept->data[0], static_cast<std::uint8_t>(id)) << fourcc_text(id);
        }
        EXPECT_FALSE(index.contains(make_fourcc("ANNO")));
        EXPECT_FALSE(index.contains(make_fourcc("XYZW")));
    }
    EXPECT_FALSE(kind_of_form(ids::form).has_value());
    EXPECT_EQ(image_chunk_of(ids::form, make_fourcc("8SVX")), 0U);
}

// The face reports each kind by the name vexlora.h documents, and every row is one of them.
TEST(picture_kind_table, TheFaceReportsEveryKindByItsDocumentedName) {
    const fixture::picture flat = indexed(2, 1, 1, 2, [](std::uint32_t x, std::uint32_t) { return x; });
    fixture::deep_picture deep;
    deep.width = 1;
    deep.height = 1;
    deep.elements = {{1, 8}, {2, 8}, {3, 8}};
    deep.samples = {1, 2, 3};
    fixture::deep_picture tvpp = deep;
    tvpp.form_type = "TVPP";
    fixture::rgfx_picture rgfx;
    rgfx.width = 1;
    rgfx.height = 1;
    rgfx.pixels = {1, 2, 3};
    fixture::cdi_picture cdi;
    cdi.width = 2;
    cdi.height = 1;
    cdi.palette = {{1, 2, 3}};
    cdi.idat = {0, 0, 0, 0};
    // Each file is the smallest its builder is given here, paired with the exact name to be
    // reported. A new row in the kind table needs an entry in this list as well, or the comparison
    // at the end fails.
    const std::vector<std::pair<std::string, bytes>> files = {
        {"ILBM", fixture::ilbm_file(flat)},
        {"PBM", fixture::pbm_file(flat)},
        {"ACBM", fixture::acbm_file(flat)},
        {"RGBN", fixture::rgbn_file(1, 1, {{1, 2, 3, 1}}, false)},
        {"RGB8", fixture::rgbn_file(1, 1, {{1, 2, 3, 1}}, true)},
        {"DEEP", fixture::deep_file(deep)},
        {"TVPP", fixture::deep_file(tvpp)},
        {"RGFX", fixture::rgfx_file(rgfx)},
        {"CD-i IMAG", fixture::cdi_file(cdi)},
        {"Maya IFF", fixture::maya_file(fixture::maya_gradient(2, 2, false, false))},
    };
    std::vector<std::string> reported;
    for (const auto& [name, file] : files) {
        vexlora_picture* picture = vexlora_picture_new();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(vexlora_open(picture, file.data(), file.size(), nullptr, 0, 0), VEXLORA_OK) << name;
        // The name is stored as a string of its own before the picture is freed, so the final
        // comparison does not depend on the picture.
        reported.emplace_back(vexlora_kind(picture));
        EXPECT_EQ(reported.back(), name);
        vexlora_picture_free(picture);
    }
    std::vector<std::string> rows;
    for (const picture_kind_row& row : picture_kind_rows()) {
        rows.emplace_back(row.name);
    }
    // The files are not listed in table order, so both lists are sorted first. Comparing them
    // whole then catches a row without a file as well as a name that occurs twice.
    std::sort(rows.begin(), rows.end());
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(rows, reported);
}

// A decoder reads back only the layout its own kind's reader stored: handed another
// kind's header, it fails with an internal error and reads nothing of it.
TEST(picture_kind_table, ADecoderGivenAnotherKindsHeaderFails) {
    fixture::deep_picture deep;
    deep.width = 2;
    deep.height = 1;
    deep.elements = {{1, 8}, {2, 8}, {3, 8}};
    deep.samples = {1, 2, 3, 4, 5, 6};
    fixture::rgfx_picture rgfx;
    rgfx.width = 2;
    rgfx.height = 1;
    rgfx.pixels = {1, 2, 3, 4, 5, 6};
    fixture::cdi_picture cdi;
    cdi.width = 2;
    cdi.height = 1;
    cdi.palette = {{1, 2, 3}, {4, 5, 6}};
    cdi.idat = {0, 1, 0, 0};
    std::vector<opened_picture> opened;
    // The three files stay alive until the end of the test, while the pictures opened from them
    // are decoded again in other combinations.
    std::vector<bytes> files = {fixture::deep_file(deep), fixture::rgfx_file(rgfx), fixture::cdi_file(cdi)};
    for (const bytes& file : files) {
        note_list notes;
        std::optional<opened_picture> picture = open_picture(file, notes);
        ASSERT_TRUE(picture) << unit::describe(notes);
        note_list decoded;
        // Each picture must first decode with its own kind. Otherwise a failure in the crossed
        // pairs could come from a bad file and would prove nothing.
        ASSERT_TRUE(decode_picture(*picture, decoded)) << unit::describe(decoded);
        opened.push_back(*picture);
    }
    // Three pictures give nine pairs; the three that match are skipped and six are crossed.
    for (const opened_picture& picture : opened) {
        for (const opened_picture& other : opened) {
            if (picture.kind == other.kind) {
                continue;
            }
            SCOPED_TRACE(fourcc_text(kind_row(other.kind).form_type) + " decoding a header of " +
                         fourcc_text(kind_row(picture.kind).form_type));
            // Takes the decoder from one picture, and the form and header from the other. Going
            // through open_picture would not produce such a pair, as it chooses the kind and reads
            // the header together.
            const opened_picture crossed{other.kind, picture.form, picture.header};
            note_list notes;
            EXPECT_FALSE(decode_picture(crossed, notes));
            // Exactly one note is required, and the assertion stops the test before notes[0] is
            // read from an empty list. The code below must be the internal one, which separates
            // this misuse from the errors of a damaged file.
            ASSERT_EQ(notes.size(), 1U) << unit::describe(notes);
            EXPECT_EQ(notes[0].severity, note_severity::error);
            EXPECT_EQ(notes[0].code, note_code::internal);
        }
    }
}

}  // namespace
