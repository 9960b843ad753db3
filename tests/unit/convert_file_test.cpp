/*
 * Runs small generated IFF pictures through the conversion and checks both the pixels and the
 * exact console messages. One group of tests writes the input to a temporary folder, converts it
 * and reads the PNG back with stb_image; the other stops at the prepared pixels in memory, which
 * is enough to see which stage ended the work. Expected colours are worked out separately from the
 * fixture's pixel values, so the decoder is not compared with itself. An empty list of pieces
 * means that the conversion must say nothing.
 */
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/text.hpp"
#include "convert/convert_file.hpp"
#include "convert/prepare_picture.hpp"
#include "support/ilbm_builder.hpp"
#include "support/unit_support.hpp"

using namespace vexlora::detail;

namespace {

namespace fs = std::filesystem;
using fixture::bytes;
using unit::error_piece;
using unit::missing_chunk_piece;
using unit::pieces_are;
using unit::row_warning_piece;
using unit::temp_folder;

struct png_image {
    int width = 0;
    int height = 0;
    int channels = 0;
    bytes rgb;
};

// Plenty for the small pictures of these tests, and the same on every machine.
constexpr std::uint64_t test_budget = std::uint64_t{1} << 30;

// Every call starts with a fresh budget, so memory counted for an earlier conversion cannot affect
// this one.
bool convert(const fs::path& input, int scale, const fs::path& output_dir, console_log& log) {
    memory_budget budget;
    budget.total = test_budget;
    return convert_file(input, scale, output_dir, budget, log);
}

// Prepares the pixels without writing a PNG and packs them into one block. Rows start stride bytes
// apart, but just width * 3 bytes of each are taken, so padding between rows never reaches the
// comparison. The copy also lets the result outlive the prepared picture.
std::optional<rgb_image> decode(std::span<const std::uint8_t> file, int scale, console_log& log) {
    memory_budget budget;
    budget.total = test_budget;
    // Declared before the prepared picture, so it is destroyed after it.
    memory_reservation reservation;
    const std::optional<prepared_picture> prepared = prepare_picture(file, scale, budget, reservation, log);
    if (!prepared) {
        return std::nullopt;
    }
    const rgb_rows& rows = prepared->pixels;
    rgb_image picture{rows.width, rows.height, {}, {}};
    for (std::size_t y = 0; y < rows.height; ++y) {
        const std::uint8_t* row = rows.pixels + y * rows.stride;
        picture.pixels.insert(picture.pixels.end(), row, row + std::size_t{rows.width} * 3);
    }
    return picture;
}

// Decoded as RGB whatever the file holds; `channels` tells what it held.
std::optional<png_image> read_png(const fs::path& path) {
    png_image image;
    stbi_uc* data = stbi_load(path_text(path).c_str(), &image.width, &image.height, &image.channels, 3);
    if (data == nullptr) {
        return std::nullopt;
    }
    image.rgb.assign(data, data + static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
    // stb_image allocated the pixels, so they go back through its own free function, after the
    // copy above.
    stbi_image_free(data);
    return image;
}

// What the picture should look like, straight from its pixel values.
bytes expected_rgb(const fixture::picture& p, int scale) {
    bytes out;
    for (std::size_t y = 0; y < p.height; ++y) {
        bytes row;
        for (std::size_t x = 0; x < p.width; ++x) {
            // With 24 planes the low byte is red, then green, then blue: 0x030201 gives red 1,
            // green 2, blue 3. With fewer planes the value is a palette index, and one beyond the
            // palette stays black. A single plane without a palette is the exception: 0 is black
            // and 1 is white.
            const std::uint32_t v = p.values[y * p.width + x];
            fixture::colour c{0, 0, 0};
            if (p.plane_count == 24) {
                c = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)};
            } else if (p.palette.empty() && p.plane_count == 1) {
                c = v != 0 ? fixture::colour{255, 255, 255} : fixture::colour{0, 0, 0};
            } else if (v < p.palette.size()) {
                c = p.palette[v];
            }
            row.insert(row.end(), {c.red, c.green, c.blue});
        }
        // The scale repeats whole rows and leaves the width alone: a 10x3 picture at scale 2
        // becomes 10x6.
        for (int i = 0; i < scale; ++i) {
            out.insert(out.end(), row.begin(), row.end());
        }
    }
    return out;
}

// Red falls by one per entry, so up to 256 entries are all different and a wrong index shows as a
// wrong colour. Entry 1 is {254, 5, 11}; green and blue wrap past 255.
std::vector<fixture::colour> gradient(std::size_t count) {
    std::vector<fixture::colour> out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back({static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 5), static_cast<std::uint8_t>(i * 11)});
    }
    return out;
}

// Fills the picture with pseudo-random values that depend on the seed alone, so a failing case can
// be repeated exactly.
fixture::picture make_picture(std::uint16_t width, std::uint16_t height, std::uint8_t plane_count,
                              std::size_t palette_length, std::uint32_t seed) {
    fixture::picture p;
    p.width = width;
    p.height = height;
    p.plane_count = plane_count;
    p.palette = gradient(palette_length);
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus. The shift below
        // drops the low eight bits, the least random ones in such a generator, and leaves 24 bits,
        // just enough for a true colour pixel. Otherwise the remainder keeps the value within the
        // planes: five planes give 0 to 31.
        state = state * 1664525U + 1013904223U;
        const std::uint32_t v = state >> 8;
        p.values.push_back(plane_count == 24 ? v & 0xFFFFFFU : v % (1U << std::min<unsigned>(plane_count, 8)));
    }
    return p;
}

struct conversion_case {
    std::string name;
    fixture::picture picture;
    int scale;
    std::vector<console_piece> pieces;
};

// GoogleTest finds this through the argument's namespace and prints the case's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const conversion_case& c, std::ostream* os) { *os << c.name; }

// The widths 10, 17, 33, 9 and 7 are not multiples of 16, so the rows end in padding bits that
// must not turn into pixels. ShortPaletteLeavesBlack has 5 colours for values up to 15, so 5 to 15
// come out black. A missing CMAP brings a warning with one plane, yet the conversion succeeds;
// with 24 planes it brings none.
std::vector<conversion_case> conversion_cases() {
    return {
        {"FivePlanes", make_picture(10, 3, 5, 32, 1), 1, {}},
        {"FivePlanesDoubled", make_picture(10, 3, 5, 32, 2), 2, {}},
        {"OnePlaneWithoutCmapIsBlackAndWhite", make_picture(17, 2, 1, 0, 3), 1, {missing_chunk_piece("CMAP")}},
        {"EightPlanesOddWidth", make_picture(33, 4, 8, 256, 4), 1, {}},
        {"ShortPaletteLeavesBlack", make_picture(9, 3, 4, 5, 5), 1, {}},
        {"TrueColourNeedsNoCmap", make_picture(9, 4, 24, 0, 6), 1, {}},
        {"TrueColourDoubled", make_picture(7, 2, 24, 0, 7), 2, {}},
    };
}

class conversion_table : public testing::TestWithParam<conversion_case> {};

TEST_P(conversion_table, WritesThePictureAsRgbPng) {
    const conversion_case& c = GetParam();
    const temp_folder folder;
    const fs::path input = folder.path() / "pic.iff";
    fixture::write_file(input, fixture::ilbm_file(c.picture));
    const fs::path output_dir = folder.path() / "decode_png";

    console_log log;
    EXPECT_TRUE(convert(input, c.scale, output_dir, log));
    EXPECT_TRUE(pieces_are(log, c.pieces));

    const std::optional<png_image> png = read_png(output_dir / "pic.png");
    ASSERT_TRUE(png.has_value()) << stbi_failure_reason();
    EXPECT_EQ(png->width, c.picture.width);
    // Only the height is multiplied, as in expected_rgb.
    EXPECT_EQ(png->height, c.picture.height * c.scale);
    // Three channels are wanted even for the black and white picture, which must not be stored as
    // greyscale.
    EXPECT_EQ(png->channels, 3);
    EXPECT_EQ(png->rgb, expected_rgb(c.picture, c.scale));
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(convert_file, conversion_table, testing::ValuesIn(conversion_cases()),
                         [](const testing::TestParamInfo<conversion_case>& info) { return info.param.name; });

TEST(convert_file, OutputIsNamedAfterTheStem) {
    // Only the last extension goes, so "a.b.iff" keeps its "a.b". A leading dot does not start an
    // extension: the stem of ".iff" is the whole name, and the result is ".iff.png".
    const std::vector<std::pair<std::string, std::string>> names = {
        {"sky.ilbm", "sky.png"}, {"sky.iff", "sky.png"}, {"sky", "sky.png"}, {"a.b.iff", "a.b.png"},
        {".iff", ".iff.png"}, {"Mixed Case.IFF", "Mixed Case.png"}};
    const bytes file = fixture::ilbm_file(make_picture(4, 2, 2, 4, 8));
    for (const auto& [input_name, png_name] : names) {
        // Several inputs map to sky.png, so each name gets its own folder; otherwise one result
        // could hide that another was not written.
        const temp_folder folder;
        const fs::path input = folder.path() / input_name;
        fixture::write_file(input, file);
        const fs::path output_dir = folder.path() / "out";
        console_log log;
        EXPECT_TRUE(convert(input, 1, output_dir, log)) << input_name;
        std::vector<std::string> written;
        for (const fs::directory_entry& entry : fs::directory_iterator(output_dir)) {
            written.push_back(entry.path().filename().string());
        }
        // Comparing the whole listing also proves that nothing else is left beside the PNG.
        EXPECT_EQ(written, std::vector<std::string>{png_name}) << input_name;
    }
}

TEST(convert_file, CreatesMissingOutputFoldersAndReplacesAnOldPng) {
    const temp_folder folder;
    const fs::path output_dir = folder.path() / "a" / "b" / "decode_png";
    const fs::path input = folder.path() / "pic.ilbm";

    const fixture::picture first = make_picture(12, 5, 3, 8, 9);
    fixture::write_file(input, fixture::ilbm_file(first));
    console_log log;
    ASSERT_TRUE(convert(input, 1, output_dir, log));
    ASSERT_TRUE(fs::is_regular_file(output_dir / "pic.png"));

    // Smaller than the first picture and of another depth, under the same input name, so a PNG
    // left from the first run would fail the size checks.
    const fixture::picture second = make_picture(6, 2, 24, 0, 10);
    fixture::write_file(input, fixture::ilbm_file(second));
    EXPECT_TRUE(convert(input, 1, output_dir, log));
    // Both conversions share the log, so this covers the two of them.
    EXPECT_TRUE(pieces_are(log, {}));
    const std::optional<png_image> png = read_png(output_dir / "pic.png");
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width, 6);
    EXPECT_EQ(png->height, 2);
    EXPECT_EQ(png->rgb, expected_rgb(second, 1));
}

TEST(convert_file, OutputFolderThatCannotBeCreatedIsAnException) {
    const temp_folder folder;
    const fs::path input = folder.path() / "pic.iff";
    fixture::write_file(input, fixture::ilbm_file(make_picture(4, 2, 2, 4, 11)));
    // A regular file stands where a parent folder is needed, so the output folder cannot be made
    // below it.
    const fs::path blocker = folder.path() / "blocker";
    fixture::write_file(blocker, fixture::text("a regular file"));

    console_log log;
    EXPECT_FALSE(convert(input, 1, blocker / "decode_png", log));
    ASSERT_EQ(log.pieces.size(), 1U) << unit::describe(log.pieces);
    const console_piece& piece = log.pieces[0];
    EXPECT_EQ(piece.stream, console_stream::err);
    EXPECT_EQ(piece.color, colors::bright_red);
    // The text after the prefix depends on the system, so the test asks only for this start, at
    // least one character of message and a closing newline. rfind with position 0 matches at the
    // start or not at all.
    EXPECT_EQ(piece.text.rfind("[EX] Exception: ", 0), 0U) << piece.text;
    EXPECT_GT(piece.text.size(), std::string("[EX] Exception: \n").size()) << "the exception's message is missing";
    EXPECT_EQ(piece.text.back(), '\n');
}

TEST(convert_file, OutputPathThatIsAFolderCannotBeWritten) {
    const temp_folder folder;
    const fs::path input = folder.path() / "pic.iff";
    fixture::write_file(input, fixture::ilbm_file(make_picture(4, 2, 2, 4, 12)));
    const fs::path output_dir = folder.path() / "decode_png";
    // This makes the output folder too, so creating it is no obstacle and the failure comes from
    // the PNG path, which is already a folder. It is reported as an [ER] message, unlike the
    // exception above.
    fs::create_directories(output_dir / "pic.png");

    console_log log;
    EXPECT_FALSE(convert(input, 1, output_dir, log));
    EXPECT_TRUE(pieces_are(log, {error_piece("[ER] Failed to write PNG: " + quoted_path(output_dir / "pic.png") + "\n")}));
}

TEST(convert_file, PictureWithoutPixelsIsRefused) {
    const std::string no_pixels = "[ER] Image has no pixels (width or height is 0).\n";
    struct empty_case {
        std::uint16_t width;
        std::uint16_t height;
        std::vector<console_piece> pieces;
    };
    // Width 0 still walks every row and plane, each giving nothing.
    const std::vector<empty_case> cases = {
        {0, 2, {row_warning_piece(0, 0), row_warning_piece(0, 1), row_warning_piece(1, 0), row_warning_piece(1, 1),
                error_piece(no_pixels)}},
        {8, 0, {error_piece(no_pixels)}},
        {0, 0, {error_piece(no_pixels)}},
    };
    // Two rows of two planes give four warnings at width 0, all before the error. At height 0
    // there is no row to walk, so the error stands alone.
    for (const empty_case& c : cases) {
        fixture::picture p;
        p.width = c.width;
        p.height = c.height;
        p.plane_count = 2;
        p.palette = gradient(4);
        bytes chunks = fixture::chunk("BMHD", fixture::bmhd({c.width, c.height, 2}));
        fixture::append(chunks, fixture::chunk("CMAP", fixture::cmap(p.palette)));
        // A packed run of two literal bytes: the body is present, so the refusal comes from the
        // size and not from a missing chunk.
        fixture::append(chunks, fixture::chunk("BODY", bytes{0x01, 0xAA, 0xBB}));

        const temp_folder folder;
        const fs::path input = folder.path() / "empty.iff";
        fixture::write_file(input, fixture::form("ILBM", chunks));
        const fs::path output_dir = folder.path() / "decode_png";
        console_log log;
        EXPECT_FALSE(convert(input, 1, output_dir, log)) << c.width << "x" << c.height;
        EXPECT_TRUE(pieces_are(log, c.pieces)) << c.width << "x" << c.height;
        EXPECT_FALSE(fs::exists(output_dir / "empty.png")) << c.width << "x" << c.height;
    }
}

TEST(convert_file, MissingInputCannotBeOpened) {
    const temp_folder folder;
    const fs::path input = folder.path() / "no \"such\" file.iff";
    console_log log;
    EXPECT_FALSE(convert(input, 1, folder.path() / "decode_png", log));
    EXPECT_TRUE(pieces_are(log, {error_piece("[ER] The file could not be opened: " + quoted_path(input) + "\n")}));
    // The check above builds its expectation with quoted_path as well, so this one makes sure that
    // the quotes in the name really are escaped.
    EXPECT_NE(quoted_path(input).find("\\\"such\\\""), std::string::npos);
}

TEST(convert_file, ContainerFailuresAreReported) {
    const temp_folder folder;
    const fs::path output_dir = folder.path() / "decode_png";
    const std::vector<std::pair<bytes, std::string>> cases = {
        {fixture::text("just some notes\n"), "[ER] FORM signature not found.\n"},
        {bytes{}, "[ER] FORM signature not found.\n"},
        {fixture::form("8SVX", fixture::chunk("VHDR", bytes(20, 0))), "[ER] Expected ILBM type after FORM.\n"},
    };
    // The cases reuse one input path, and so one possible output path, which is why a single check
    // after the loop covers them all.
    for (const auto& [content, message] : cases) {
        const fs::path input = folder.path() / "notes.txt";
        fixture::write_file(input, content);
        console_log log;
        EXPECT_FALSE(convert(input, 1, output_dir, log)) << message;
        EXPECT_TRUE(pieces_are(log, {error_piece(message)}));
    }
    EXPECT_FALSE(fs::exists(output_dir / "notes.png"));
}

// The stages in memory: their order decides which messages a broken file gets.
struct stage_case {
    std::string name;
    bytes file;
    bool decodes;
    std::vector<console_piece> pieces;
};

void PrintTo(const stage_case& c, std::ostream* os) { *os << c.name; }

bytes ilbm(std::initializer_list<bytes> chunks) { return fixture::form("ILBM", unit::concat(chunks)); }

// One 16-pixel row of zeros for every plane.
bytes zero_body(std::size_t plane_count) {
    // In the packed form 0xFF means that the next byte is repeated twice: two zero bytes, or 16
    // pixels, per plane. The result fits only a header of width 16 and height 1.
    bytes data;
    for (std::size_t j = 0; j < plane_count; ++j) {
        fixture::append(data, bytes{0xFF, 0x00});
    }
    return fixture::chunk("BODY", data);
}

std::vector<stage_case> stage_cases() {
    const bytes bmhd8 = fixture::chunk("BMHD", fixture::bmhd({16, 1, 8}));
    const bytes bmhd24 = fixture::chunk("BMHD", fixture::bmhd({16, 1, 24}));
    // Four colours are enough, since the bodies hold nothing but zeros and so use entry 0.
    const bytes cmap = fixture::chunk("CMAP", fixture::cmap(gradient(4)));
    const bytes body8 = zero_body(8);
    const std::string no_body = "[ER] BODY chunk missing! Cannot decode image.\n";
    // NoCmapStopsBeforeTheBody lacks a BODY as well, yet only the palette is reported, which shows
    // the order of the stages. A BMHD of size 0 is found, so it gives the error without the
    // warning, while a BODY claiming 40 bytes with 10 present counts as missing. Chunks after the
    // end of the FORM are still found. The run of F bytes checks that the signature search
    // recovers from false starts, and a FORM too near the end to hold a type fails on the type,
    // not on the signature.
    return {
        {"Complete", ilbm({bmhd8, cmap, body8}), true, {}},
        {"TrueColourNeverLooksForCmap", ilbm({bmhd24, zero_body(24)}), true, {}},
        {"NoBmhdStopsBeforeThePalette", ilbm({cmap, body8}), false,
         {missing_chunk_piece("BMHD"), error_piece("[ER] BMHD chunk missing.\n")}},
        {"EmptyBmhdIsMissingWithoutAWarning", ilbm({unit::raw_chunk("BMHD", 0), cmap, body8}), false,
         {error_piece("[ER] BMHD chunk missing.\n")}},
        {"NoCmapStopsBeforeTheBody", ilbm({bmhd8}), false,
         {missing_chunk_piece("CMAP"), error_piece("[ER] Palette mode but no CMAP chunk.\n")}},
        {"TruncatedBodyIsNotFound", ilbm({bmhd8, cmap, unit::raw_chunk("BODY", 40, bytes(10, 0))}), false,
         {missing_chunk_piece("BODY"), error_piece(no_body)}},
        {"ChunksAfterTheGroupStillCount", unit::concat({fixture::form("ILBM", bmhd8), cmap, body8}), true, {}},
        {"LeadingJunkFullOfF", unit::concat({bytes(100, 'F'), ilbm({bmhd8, cmap, body8})}), true, {}},
        {"FormInTheLastBytes", unit::concat({bytes(20, 0), fixture::text("FORM"), bytes{0, 0}}), false,
         {error_piece("[ER] Expected ILBM type after FORM.\n")}},
    };
}

class stage_table : public testing::TestWithParam<stage_case> {};

TEST_P(stage_table, StagesRunInOrderAndStopAtTheFirstFailure) {
    const stage_case& c = GetParam();
    console_log log;
    const std::optional<rgb_image> picture = decode(c.file, 1, log);
    EXPECT_EQ(picture.has_value(), c.decodes);
    EXPECT_TRUE(pieces_are(log, c.pieces));
    if (picture) {
        EXPECT_EQ(picture->width, 16U);
        EXPECT_EQ(picture->height, 1U);
        // Three bytes per pixel make 48; the colours are left to the other tests.
        EXPECT_EQ(picture->pixels.size(), 16U * 3);
    }
}

INSTANTIATE_TEST_SUITE_P(decode_picture, stage_table, testing::ValuesIn(stage_cases()),
                         [](const testing::TestParamInfo<stage_case>& info) { return info.param.name; });

TEST(decode_picture, LaterCmapAndScaleTwo) {
    // The first CMAP would give {255, 0, 0} and {254, 5, 11}, so using the wrong one cannot pass
    // unnoticed.
    const std::vector<fixture::colour> second = {{9, 8, 7}, {6, 5, 4}};
    // Row 0 sets the left half, row 1 the right half; the second CMAP colours them.
    const bytes file = ilbm({fixture::chunk("BMHD", fixture::bmhd({16, 2, 1})),
                             fixture::chunk("CMAP", fixture::cmap(gradient(2))), fixture::chunk("CMAP", fixture::cmap(second)),
                             fixture::chunk("BODY", bytes{0x01, 0xFF, 0x00, 0x01, 0x00, 0xFF})});
    console_log log;
    const std::optional<rgb_image> picture = decode(file, 2, log);
    ASSERT_TRUE(picture.has_value());
    EXPECT_TRUE(pieces_are(log, {}));
    EXPECT_EQ(picture->width, 16U);
    EXPECT_EQ(picture->height, 4U);
    bytes expected;
    // Source row for each output row: scale 2 shows each of the two rows twice. In row 0, pixels 0
    // to 7 are set and become {6, 5, 4}, and the rest become {9, 8, 7}; row 1 is the reverse.
    for (const std::size_t y : {0, 0, 1, 1}) {
        for (std::size_t x = 0; x < 16; ++x) {
            const bool set = y == 0 ? x < 8 : x >= 8;
            const fixture::colour c = second[set ? 1 : 0];
            expected.insert(expected.end(), {c.red, c.green, c.blue});
        }
    }
    EXPECT_EQ(unit::as_bytes(picture->pixels), expected);
}

}  // namespace
