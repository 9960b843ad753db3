// vexlora-thumbnailer run as the file manager runs it, in a temporary folder: the PNG read back,
// both streams, the exit status, and what is left in the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e/e2e_common.hpp"
#include "library/picture_library.hpp"

using namespace vexlora::detail;

namespace {

using e2e::fs::path;

// Builds a four-colour test picture of 8 x 8 blocks in diagonal bands, its indices stored row by
// row. The pixel at x = 20, y = 9 gets 20 / 8 + 9 / 8 = 2 + 1 = 3, the blue entry. The `% 4` keeps
// every index within the palette's four entries and within what two planes can hold.
fixture::picture pattern_picture(std::uint16_t width, std::uint16_t height, std::uint8_t x_aspect,
                                 std::uint8_t y_aspect) {
    fixture::picture p;
    p.width = width;
    p.height = height;
    p.plane_count = 2;
    p.palette = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
    p.x_aspect = x_aspect;
    p.y_aspect = y_aspect;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            p.values.push_back((x / 8 + y / 8) % 4);
        }
    }
    return p;
}

// Lists one level only: a subfolder gives its own name but not its contents, so a test that cares
// what is inside one has to look there itself. A set makes the comparison independent of the order
// in which the directory is walked.
std::set<std::string> folder_names(const path& folder) {
    std::set<std::string> names;
    for (const auto& entry : e2e::fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(Thumbnailer, WritesAPngWhoseLongerSideIsTheSizeAtMost) {
    struct size_case {
        const char* size;
        int width, height;
    };
    // The picture is 320 x 200. At 128 the height is 200 * 128 / 320 = 80, and at 256 it is 160.
    // At 1 the exact height would be 0.625, and one row is expected, not none. 512 and 4000 are
    // larger than the picture, which is expected at its own size, not enlarged.
    const size_case cases[] = {{"1", 1, 1}, {"128", 128, 80}, {"256", 256, 160}, {"512", 320, 200}, {"4000", 320, 200}};
    for (const size_case& c : cases) {
        // A new folder for each size, so an out.png from an earlier case can neither be read back
        // by mistake nor hide that this run wrote nothing.
        const e2e::temp_folder folder;
        e2e::write_picture(folder / "in.iff", pattern_picture(320, 200, 1, 1));
        const e2e::run_result run = e2e::run_program(folder.path(), {"-s", c.size, "in.iff", "out.png"});
        EXPECT_EQ(run.exit_code, 0) << c.size << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.size;
        EXPECT_EQ(run.err, "") << c.size;
        const e2e::png_image png = e2e::read_png(folder / "out.png");
        ASSERT_TRUE(png.loaded) << c.size;
        EXPECT_EQ(png.width, c.width) << c.size;
        EXPECT_EQ(png.height, c.height) << c.size;
        EXPECT_EQ(png.channels, 3) << c.size;
        // The atomic write leaves no temporary file beside the output.
        EXPECT_EQ(folder_names(folder.path()), (std::set<std::string>{"in.iff", "out.png"})) << c.size;
    }
}

// A low-resolution interlaced screen's pixels are nearly twice as wide as tall: 320 x 400
// showed as a 4:3 picture, not as a tall one.
TEST(Thumbnailer, ShowsTheHeadersPixelAspect) {
    const e2e::temp_folder folder;
    e2e::write_picture(folder / "lace.iff", pattern_picture(320, 400, 20, 11));
    const e2e::run_result run = e2e::run_program(folder.path(), {"-s", "256", "lace.iff", "lace.png"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const e2e::png_image png = e2e::read_png(folder / "lace.png");
    EXPECT_EQ(png.width, 256);
    // With pixels 20:11 the picture is 320 * 20 / 11 = 581.8 units wide and 400 high, so the width
    // is the longer side. Scaled to 256, the height is 400 * 256 / 581.8 = 176. Without the aspect
    // the height would be the longer side and become 256.
    EXPECT_EQ(png.height, 176);
}

// Dropping pixels would give a picture of one of the two colours; averaging gives grey.
TEST(Thumbnailer, AveragesACheckerboardToGrey) {
    fixture::picture p;
    p.width = 64;
    p.height = 64;
    p.plane_count = 1;
    p.palette = {{0, 0, 0}, {255, 255, 255}};
    p.x_aspect = 1;
    p.y_aspect = 1;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            p.values.push_back((x + y) % 2);
        }
    }
    // 64 / 32 is exactly 2, so an output pixel covers two black and two white pixels. 20 and 7
    // give the ratios 3.2 and about 9.14, where the edges of an output pixel cut through source
    // pixels.
    for (const char* size : {"32", "20", "7"}) {
        const e2e::temp_folder folder;
        e2e::write_picture(folder / "board.iff", p);
        const e2e::run_result run = e2e::run_program(folder.path(), {"-s", size, "board.iff", "board.png"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const e2e::png_image png = e2e::read_png(folder / "board.png");
        ASSERT_TRUE(png.loaded);
        EXPECT_EQ(png.width, std::stoi(size));
        // The extremes are taken over the bytes of all channels together, so a tint in one channel
        // fails as well. An even mix is 127.5. At size 20 the first output pixel spans 3.2 source
        // pixels each way, and weighting by covered area gives about 53% of one colour, so 119.5
        // if that is black, which is within the limits.
        const auto [darkest, lightest] = std::minmax_element(png.pixels.begin(), png.pixels.end());
        // At a ratio that is no whole number an output pixel covers unequal parts of each colour.
        EXPECT_GE(*darkest, 118) << size;
        EXPECT_LE(*lightest, 137) << size;
    }
}

// Runs the same bytes through the library in this process and gives its first error, so the
// expected message is not written out twice. Decoding is tried only if opening succeeds, and its
// picture is dropped because only the notes matter. The result is empty if neither step reports an
// error.
std::string library_error(const fixture::bytes& file) {
    note_list notes;
    const std::optional<opened_picture> opened = open_picture(file, notes);
    if (opened) {
        (void)decode_picture(*opened, notes);
    }
    return first_error(notes);
}

// The usage and the version are answered on standard output, and nothing is read or written.
TEST(Thumbnailer, HelpAndVersionAnswerWithoutReadingAnything) {
    struct option_case {
        std::vector<std::string> args;
        bool version;
    };
    // The longer argument lists are complete conversions of a file that exists. Were the option
    // not to win over them, an out.png would appear and the folder check at the end would fail.
    const option_case cases[] = {
        {{"--help"}, false},
        {{"-h"}, false},
        {{"--help", "-s", "64", "good.iff", "out.png"}, false},
        {{"--version"}, true},
        {{"--version", "-s", "64", "good.iff", "out.png"}, true},
    };
    for (const option_case& c : cases) {
        // The argument count tells apart cases that start with the same option, such as "--help of
        // 1" and "--help of 5".
        const std::string name = c.args.front() + " of " + std::to_string(c.args.size());
        const e2e::temp_folder folder;
        e2e::write_picture(folder / "good.iff", pattern_picture(16, 16, 1, 1));
        const e2e::run_result run = e2e::run_program(folder.path(), c.args);
        EXPECT_EQ(run.exit_code, 0) << name;
        EXPECT_EQ(run.err, "") << name;
        if (c.version) {
            // The version is joined to its neighbours as adjacent string literals, so
            // VEXLORA_VERSION has to be defined as a quoted string.
            EXPECT_EQ(run.out, "vexlora-thumbnailer " VEXLORA_VERSION "\n") << name;
        } else {
            EXPECT_TRUE(run.out.starts_with("usage: vexlora-thumbnailer -s SIZE INPUT OUTPUT\n")) << name << ": "
                                                                                                 << run.out;
            for (const char* option : {"-s SIZE", "-h, --help", "--version"}) {
                EXPECT_NE(run.out.find(option), std::string::npos) << name << ": " << option;
            }
        }
        EXPECT_EQ(folder_names(folder.path()), (std::set<std::string>{"good.iff"})) << name;
    }
}

TEST(Thumbnailer, FailsWithOneLineAndNoOutput) {
    const fixture::bytes garbage = fixture::text("this is no picture at all");
    // A BMHD chunk of 8 bytes, where the ILBM header takes 20: the FORM is recognisable but its
    // header is incomplete.
    fixture::bytes chunks = fixture::chunk("BMHD", fixture::bytes(8, 1));
    const fixture::bytes short_header = fixture::form("ILBM", chunks);
    const std::string garbage_error = library_error(garbage);
    const std::string short_header_error = library_error(short_header);
    // An empty message would mean the library accepted the bytes, and the cases below would then
    // expect a bare line end.
    ASSERT_NE(garbage_error, "");
    ASSERT_NE(short_header_error, "");
    const std::string usage = "usage: vexlora-thumbnailer -s SIZE INPUT OUTPUT (SIZE from 1 to 65535)\n";

    struct failure_case {
        const char* name;
        std::vector<std::string> args;
        // 1 where the command line is valid but the work fails, 2 where the command line itself is
        // wrong. Every case with 2 expects the same usage line.
        int status;
        std::string err;  // empty: any one line
    };
    const failure_case cases[] = {
        {"no picture in the file", {"-s", "64", "garbage.iff", "out.png"}, 1, garbage_error + "\n"},
        {"damaged header", {"-s", "64", "short.iff", "out.png"}, 1, short_header_error + "\n"},
        {"missing input", {"-s", "64", "missing.iff", "out.png"}, 1, ""},
        {"input is a folder", {"-s", "64", "folder", "out.png"}, 1, ""},
        {"output in a missing folder", {"-s", "64", "good.iff", "nowhere/out.png"}, 1, ""},
        {"output is a folder", {"-s", "64", "good.iff", "folder"}, 1, ""},
        {"no arguments", {}, 2, usage},
        {"no size", {"good.iff", "out.png"}, 2, usage},
        {"size 0", {"-s", "0", "good.iff", "out.png"}, 2, usage},
        {"size not a number", {"-s", "12px", "good.iff", "out.png"}, 2, usage},
        {"size too large", {"-s", "65536", "good.iff", "out.png"}, 2, usage},
        {"negative size", {"-s", "-5", "good.iff", "out.png"}, 2, usage},
        {"another option", {"-x", "64", "good.iff", "out.png"}, 2, usage},
        {"an argument too many", {"-s", "64", "good.iff", "out.png", "more"}, 2, usage},
    };
    for (const failure_case& c : cases) {
        const e2e::temp_folder folder;
        e2e::write_bytes(folder / "garbage.iff", garbage);
        e2e::write_bytes(folder / "short.iff", short_header);
        e2e::write_picture(folder / "good.iff", pattern_picture(16, 16, 1, 1));
        e2e::fs::create_directory(folder / "folder");
        // Taken after the inputs are in place and before the run, so any file added, removed or
        // left behind shows as a difference.
        const std::set<std::string> before = folder_names(folder.path());
        const e2e::run_result run = e2e::run_program(folder.path(), c.args);
        EXPECT_EQ(run.exit_code, c.status) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
        if (!c.err.empty()) {
            EXPECT_EQ(run.err, c.err) << c.name;
        }
        // One line end in total, and that at the very end, means exactly one line; the length
        // check below rules out a blank one. This also covers the cases whose text is not
        // compared.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
        EXPECT_TRUE(run.err.ends_with("\n") && run.err.size() > 1) << c.name;
        EXPECT_EQ(folder_names(folder.path()), before) << c.name;
        // The name list does not look inside the subfolder, where the case with a folder as output
        // could have left a file.
        EXPECT_TRUE(e2e::fs::is_empty(folder / "folder")) << c.name;
    }
}

}  // namespace
