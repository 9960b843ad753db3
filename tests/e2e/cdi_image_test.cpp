// CD-i FORM IMAG through the real program: each model read back from its PNG,
// and the messages of files that are not read or are cut short.
#include <string>
#include <vector>

#include "e2e/e2e_common.hpp"
#include "support/cdi_builder.hpp"

namespace e2e {
namespace {

using fixture::bytes;
using fixture::cdi_picture;
namespace model = fixture::cdi_model;

// Five entries, matching the indices 0 to 4 that stripes() produces; through_palette() subscripts
// it unchecked, so a new index needs a new entry here.
const std::vector<fixture::colour> colours = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {250, 250, 250}};

std::vector<std::uint8_t> through_palette(const std::vector<std::uint32_t>& values) {
    std::vector<std::uint8_t> rgb;
    for (const std::uint32_t v : values) {
        rgb.insert(rgb.end(), {colours[v].red, colours[v].green, colours[v].blue});
    }
    return rgb;
}

// Expects 21 values, row by row. Tests then overwrite single fields of the result, which leaves
// the already encoded idat as it was.
cdi_picture indexed(std::uint16_t model_number, const std::vector<std::uint32_t>& values) {
    cdi_picture p;
    p.width = 7;
    p.height = 3;
    p.model = model_number;
    p.palette = colours;
    // RL7 rows go through their own run-length encoder, while the other models are packed at the
    // depth of the model.
    p.idat = model_number == model::rl7 ? fixture::rl7_rows(7, 3, values)
                                        : fixture::clut_rows(7, 3, fixture::cdi_depth(model_number), values);
    return p;
}

// Three equal pixels open each row, giving a run-length coder something to join, and the rest
// alternate. Row 0 is 4 4 4 1 0 1 0 and row 2 is 4 4 4 3 2 3 2, so all five colours occur and the
// values fit a shallow model as well as a deep one.
std::vector<std::uint32_t> stripes() {
    std::vector<std::uint32_t> values;
    for (std::uint32_t i = 0; i < 7 * 3; ++i) {
        values.push_back(i % 7 < 3 ? 4 : i / 7 + (i % 2));
    }
    return values;
}

TEST(CdiImage, EveryModelConvertsNamedWithItsExtension) {
    temp_folder dir;
    const std::vector<std::uint32_t> values = stripes();
    // Each row's start value is its colour: grey, and a colour checked by hand.
    cdi_picture dyuv;
    dyuv.width = 3;
    dyuv.height = 2;
    dyuv.model = model::dyuv;
    dyuv.dyuv_kind = 1;
    dyuv.row_starts = {{128, 128, 128}, {249, 137, 206}};
    // Zero deltas keep the start value along the whole row, so each row comes out in one flat
    // colour.
    dyuv.idat = bytes(8, 0);
    const std::vector<std::string> names = {"clut8.img", "clut4.iff", "runs.rl7", "testcard.dyuv"};
    write_bytes(dir / names[0], fixture::cdi_file(indexed(model::clut8, values)));
    write_bytes(dir / names[1], fixture::cdi_file(indexed(model::clut4, values)));
    write_bytes(dir / names[2], fixture::cdi_file(indexed(model::rl7, values)));
    write_bytes(dir / names[3], fixture::cdi_file(dyuv));
    console_script expected;
    expected.banner();
    for (const std::string& name : names) {
        expected.progress(name).converted(true, 1);
    }
    expect_run(run_program(dir.path(), names), expected.summary(names.size(), 0), 0);
    // These three files hold the same values in different encodings, so one pixel array serves for
    // all of them.
    for (const char* stem : {"clut8", "clut4", "runs"}) {
        EXPECT_TRUE(png_is(dir / ("decode_png/" + std::string(stem) + ".png"), 7, 3, through_palette(values))) << stem;
    }
    // In the second row red and blue pass 255 in the conversion from YUV and are held at 255;
    // green comes to 191.
    EXPECT_TRUE(png_is(dir / "decode_png/testcard.png", 3, 2,
                       {128, 128, 128, 128, 128, 128, 128, 128, 128, 255, 191, 255, 255, 191, 255, 255, 191, 255}));
}

// Two files fail and two convert, which gives summary(2, 2) and exit code 1. The good file comes
// last to show that the earlier failures do not stop the run.
TEST(CdiImage, UnreadModelsHugeHeadersAndCutFilesGetTheirMessages) {
    temp_folder dir;
    cdi_picture rgb555 = indexed(model::clut8, stripes());
    rgb555.model = model::rgb555;
    rgb555.depth = 16;
    // Just the header claims this size; the pixel data is still that of a 7 x 3 picture.
    cdi_picture huge = indexed(model::clut8, stripes());
    huge.width = 65535;
    huge.height = 65535;
    cdi_picture cut = indexed(model::clut8, stripes());
    // A row of 7 pixels takes 8 bytes here, so this keeps row 0 and the first three pixels of row
    // 1.
    cut.idat.resize(8 + 3);
    write_bytes(dir / "rgb555.iff", fixture::cdi_file(rgb555));
    write_bytes(dir / "huge.iff", fixture::cdi_file(huge));
    write_bytes(dir / "cut.iff", fixture::cdi_file(cut));
    write_bytes(dir / "fine.iff", fixture::cdi_file(indexed(model::clut7, stripes())));
    const std::vector<std::string> names = {"rgb555.iff", "huge.iff", "cut.iff", "fine.iff"};
    console_script expected;
    expected.banner();
    expected.progress("rgb555.iff").error("[ER] Unsupported CD-i image model: RGB555.\n");
    expected.progress("huge.iff").error("[ER] Image too large for PNG: 65535 x 65535.\n");
    expected.progress("cut.iff").err("[WARN] IDAT chunk ends early: 1 of 3 rows decoded.\n", colour::dark_yellow);
    expected.converted(true, 1);
    expected.progress("fine.iff").converted(true, 1);
    expect_run(run_program(dir.path(), names), expected.summary(2, 2), 1);
    EXPECT_FALSE(fs::exists(dir / "decode_png/rgb555.png"));
    EXPECT_FALSE(fs::exists(dir / "decode_png/huge.png"));
    std::vector<std::uint32_t> kept = stripes();
    std::vector<std::uint8_t> cut_pixels = through_palette(kept);
    // The three pixels of the unfinished row survive although the warning counts one row. Black
    // therefore starts at pixel 7 + 3, which is byte 30 of 63.
    std::fill(cut_pixels.begin() + 3 * (7 + 3), cut_pixels.end(), std::uint8_t{0});
    EXPECT_TRUE(png_is(dir / "decode_png/cut.png", 7, 3, cut_pixels));
    EXPECT_TRUE(png_is(dir / "decode_png/fine.png", 7, 3, through_palette(kept)));
}

}  // namespace
}  // namespace e2e
