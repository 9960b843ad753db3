// Where the PNGs go, how they are named, and what happens to files already there.
#include <string>
#include <vector>

#include "e2e/e2e_common.hpp"

namespace e2e {
namespace {

// Two runs share one folder and one input name. The second picture has another size and content,
// so a PNG left from the first run, or only partly overwritten, does not match.
TEST(PngOutput, ConvertingAgainReplacesThePng) {
    temp_folder dir;
    const fixture::picture first = small_picture(1);
    fixture::picture second = small_picture(6);
    second.width = 21;
    second.height = 3;
    // One value per pixel of the new size; the old values would no longer fit the width and
    // height.
    second.values.assign(21 * 3, 5);
    for (const fixture::picture* picture : std::vector<const fixture::picture*>{&first, &second}) {
        write_picture(dir / "pic.ilbm", *picture);
        const run_result run = run_program(dir.path(), {"pic.ilbm"});
        // The same text for both passes: replacing a PNG from an earlier run draws no notice.
        console_script expected;
        expected.banner().progress("pic.ilbm").converted(true, 1).summary(1, 0);
        expect_run(run, expected, 0);
        EXPECT_TRUE(png_shows(dir / "decode_png/pic.png", *picture));
    }
}

TEST(PngOutput, DoublingWritesTwiceTheRows) {
    fixture::picture big;
    big.width = 320;
    big.height = 200;
    big.plane_count = 5;
    for (std::uint32_t i = 0; i < 32; ++i) {
        big.palette.push_back({static_cast<std::uint8_t>(i * 8), static_cast<std::uint8_t>(255 - i * 8),
                               static_cast<std::uint8_t>(i * 3)});
    }
    for (std::uint32_t y = 0; y < big.height; ++y) {
        for (std::uint32_t x = 0; x < big.width; ++x) {
            // A gradient with a square in it, so rows differ from each other.
            const bool square = x >= 100 && x < 180 && y >= 60 && y < 140;
            // The gradient stays within 0 to 30, so colour 31 belongs to the square alone and its
            // edges show any row that is misplaced.
            big.values.push_back(square ? 31 : (x / 10 + y / 7) % 31);
        }
    }
    temp_folder dir;
    write_picture(dir / "big.ilbm", big);
    const run_result run = run_program(dir.path(), {"-y", "big.ilbm"});
    console_script expected;
    expected.banner().progress("big.ilbm").converted(true, 2).summary(1, 0);
    expect_run(run, expected, 0);
    EXPECT_TRUE(png_shows(dir / "decode_png/big.png", big, 2));
    // The size is also read directly, apart from the scale given to png_shows: 200 rows become 400
    // and the width stays 320.
    const png_image png = read_png(dir / "decode_png/big.png");
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 400);
}

TEST(PngOutput, FolderInPlaceOfThePngFailsTheFile) {
    temp_folder dir;
    write_picture(dir / "pic.ilbm", small_picture());
    // Made before the run, so the PNG's name is already taken by a folder when the program comes
    // to write it.
    fs::create_directories(dir / "decode_png" / "pic.png");
    const run_result run = run_program(dir.path(), {"pic.ilbm"});
    console_script expected;
    expected.banner()
        .progress("pic.ilbm")
        .error("[ER] Failed to write PNG: " + quoted_path(dir / "decode_png" / "pic.png") + "\n")
        .summary(0, 1);
    expect_run(run, expected, 1);
    // The folder must outlast the failure, with no partly written file left inside it or beside
    // it.
    EXPECT_TRUE(fs::is_directory(dir / "decode_png" / "pic.png"));
    EXPECT_EQ(folder_names(dir / "decode_png"), std::set<std::string>{"pic.png"});
    EXPECT_TRUE(fs::is_empty(dir / "decode_png" / "pic.png"));
}

// A file name given to the program and the name its PNG must get in decode_png.
struct naming_case {
    const char* input;
    const char* output;
};

// Only the last extension is dropped, whatever its case, and a name without one is kept whole. A
// leading dot starts no extension, so .iff keeps its full name.
TEST(PngOutput, OutputIsNamedAfterTheStem) {
    const std::vector<naming_case> cases = {
        {".iff", ".iff.png"},
        {"a.b.iff", "a.b.png"},
        {"sky", "sky.png"},
        {"Mixed.IFF", "Mixed.png"},
        {"with space.ilbm", "with space.png"},
    };
    for (const naming_case& c : cases) {
        SCOPED_TRACE(c.input);
        // A fresh folder for each case, so the listing below can hold nothing but this case's PNG.
        temp_folder dir;
        const fixture::picture picture = small_picture(2);
        write_picture(dir / c.input, picture);
        const run_result run = run_program(dir.path(), {c.input});
        console_script expected;
        expected.banner().progress(c.input).converted(true, 1).summary(1, 0);
        expect_run(run, expected, 0);
        EXPECT_EQ(folder_names(dir / "decode_png"), std::set<std::string>{c.output});
        EXPECT_TRUE(png_shows(dir / "decode_png" / c.output, picture));
    }
}

TEST(PngOutput, InputsSharingAStemLeaveTheLastOne) {
    const fixture::picture ilbm = small_picture(3);
    const fixture::picture iff = small_picture(4);
    // Both orders are run, so neither the extension nor the alphabet can decide which picture
    // stays.
    for (const bool iff_last : {true, false}) {
        SCOPED_TRACE(iff_last ? "sky.iff last" : "sky.ilbm last");
        temp_folder dir;
        write_picture(dir / "sky.ilbm", ilbm);
        write_picture(dir / "sky.iff", iff);
        const std::vector<std::string> order = iff_last ? std::vector<std::string>{"sky.ilbm", "sky.iff"}
                                                        : std::vector<std::string>{"sky.iff", "sky.ilbm"};
        const run_result run = run_program(dir.path(), order);
        console_script expected;
        expected.banner().progress(order[0]).converted(true, 1).progress(order[1]);
        // The notice comes with the second file, before its result. Both inputs count as converted
        // although one PNG remains.
        expected.same_output("PNG", quoted_path(dir.path() / "decode_png/sky.png")).converted(true, 1).summary(2, 0);
        expect_run(run, expected, 0);
        EXPECT_EQ(folder_names(dir / "decode_png"), std::set<std::string>{"sky.png"});
        EXPECT_TRUE(png_shows(dir / "decode_png/sky.png", iff_last ? iff : ilbm));
    }
}

}  // namespace
}  // namespace e2e
