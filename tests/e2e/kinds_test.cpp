// Every picture kind through the real program, named with the extensions
// collections use: the console lines of each, and the PNG read back.
#include <string>
#include <vector>

#include "e2e/e2e_common.hpp"
#include "support/kinds_builder.hpp"
#include "support/line_palette_builder.hpp"
#include "support/rgfx_builder.hpp"
#include "support/maya_builder.hpp"

namespace e2e {
namespace {

using fixture::bytes;
using fixture::chunk;
using fixture::joined;

// 0xBBGGRR values as the RGB bytes of a PNG.
std::vector<std::uint8_t> direct(const std::vector<std::uint32_t>& values) {
    // Each value yields its low byte first: 0x1080E0 becomes E0 80 10, which is red, green, blue.
    std::vector<std::uint8_t> rgb;
    for (const std::uint32_t v : values) {
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16)});
    }
    return rgb;
}

// One input file and what its PNG must hold; `pixels` is row by row, three bytes a pixel, so its
// length is width x height x 3.
struct kind_file {
    std::string name;
    bytes content;
    int width;
    int height;
    std::vector<std::uint8_t> pixels;
};

// The test below calls this twice, once to write the files and once to check the PNGs, so the
// result must be the same on each call.
std::vector<kind_file> kind_files() {
    // The table below gives 13 x 5 as literals for the files built from this picture, so its size
    // has to stay in step with them.
    const fixture::picture p = small_picture(1);
    const std::vector<std::uint8_t> indexed = expected_pixels(p);

    std::vector<std::uint32_t> colours;
    // Red changes at every pixel and blue at every fourth, so no two neighbours are equal. Pixel 5
    // gets blue 1 * 0x10, green 0x80 and red 2 * 0x70, which makes 0x1080E0.
    for (std::uint32_t i = 0; i < 13 * 5; ++i) {
        colours.push_back((i / 4 * 0x10) << 16 | 0x80 << 8 | (i % 3 * 0x70));
    }
    fixture::deep_picture deep;
    deep.width = 13;
    deep.height = 5;
    // Pairs of element type and bit width. Their order is the order of the samples within a pixel,
    // so the loop below has to push four samples a pixel in the same order.
    deep.elements = {{17, 8}, {1, 8}, {2, 8}, {3, 8}};
    deep.compression = 1;
    // The first sample fills element 17, the alpha, with full opacity; red, green and blue follow
    // from the low byte up. The expected pixels list only the three colours.
    for (const std::uint32_t c : colours) {
        deep.samples.insert(deep.samples.end(), {0xFF, static_cast<std::uint16_t>(c & 0xFF),
                                                 static_cast<std::uint16_t>(c >> 8 & 0xFF), static_cast<std::uint16_t>(c >> 16)});
    }
    const bytes deep_content = fixture::deep_file(deep);
    fixture::rgfx_picture rgfx;
    rgfx.width = 13;
    rgfx.height = 5;
    rgfx.compression = 2;
    rgfx.pixels = direct(colours);
    // 16-bit RGBA in tiles of runs: the PNG holds the high bytes, without alpha.
    fixture::maya_picture maya = fixture::maya_gradient(29, 19, true, true);
    // Neither side divides evenly: 29 x 19 in tiles of 16 x 8 leaves a last column 13 pixels wide
    // and a last row of tiles 3 lines high, so partial tiles are decoded too.
    maya.tile_width = 16;
    maya.tile_height = 8;

    return {
        {"frames.anim", fixture::anim_file(p), 13, 5, indexed},
        {"dpaint.lbm", fixture::pbm_file(p), 13, 5, indexed},
        {"basic.acbm", fixture::acbm_file(p), 13, 5, indexed},
        {"atari.iff", fixture::vdat_file(p), 13, 5, indexed},
        {"impulse.rgb8", fixture::rgbn_file(13, 5, fixture::runs_of(colours, true), true), 13, 5, direct(colours)},
        {"tvpaint.deep", deep_content, 13, 5, direct(colours)},
        {"sview5.iff", fixture::rgfx_file(rgfx), 13, 5, direct(colours)},
        {"render.iff", fixture::maya_file(maya), 29, 19, fixture::maya_expected(maya)},
        {"wrapped.iff", fixture::group("LIST", "ILBM", joined({fixture::group("PROP", "ILBM", chunk("CMAP", fixture::cmap(p.palette))),
                                                               fixture::ilbm_file([&] {
                                                                   // The inner form is built from a copy without
                                                                   // colours, so the palette in the PROP ahead of it is
                                                                   // the one the picture has to use. Matching `indexed`
                                                                   // shows that the shared CMAP reached it.
                                                                   fixture::picture bare = p;
                                                                   bare.palette.clear();
                                                                   return bare;
                                                               }())})),
         13, 5, indexed},
    };
}

// All files go through one run and are named on the command line, so a kind that upset the ones
// after it would show in their lines or PNGs.
TEST(Kinds, NamedFilesOfEveryKindConvert) {
    temp_folder dir;
    std::vector<std::string> names;
    console_script expected;
    expected.banner();
    for (const kind_file& f : kind_files()) {
        write_bytes(dir / f.name, f.content);
        // The names and the expected console lines grow in the same loop, because the program is
        // expected to report files in the order they were given.
        names.push_back(f.name);
        expected.progress(f.name).converted(true, 1);
    }
    const run_result run = run_program(dir.path(), names);
    expect_run(run, expected.summary(names.size(), 0), 0);
    for (const kind_file& f : kind_files()) {
        // Cuts at the first dot, which equals the stem only while the names in the table have a
        // single dot.
        const std::string stem = f.name.substr(0, f.name.find('.'));
        EXPECT_TRUE(png_is(dir / ("decode_png/" + stem + ".png"), f.width, f.height, f.pixels)) << f.name;
    }
}

// A damaged file of a new kind fails or converts with its message; the batch goes on.
TEST(Kinds, DamagedFilesOfNewKindsGetTheirMessages) {
    temp_folder dir;
    const fixture::picture p = small_picture(2);
    // DGBL gives 4 x 4 pixels and compression 3, and DPEL three elements of 8 bits. The body has
    // the full 4 * 4 * 3 = 48 bytes, so the compression is the reason for the refusal and not a
    // short body.
    const bytes unknown = fixture::form("DEEP", joined({chunk("DGBL", bytes{0, 4, 0, 4, 0, 3, 1, 1}),
                                                        chunk("DPEL", bytes{0, 0, 0, 3, 0, 1, 0, 8, 0, 2, 0, 8, 0, 3, 0, 8}),
                                                        chunk("DBOD", bytes(48, 1))}));
    bytes abit = fixture::abit(p);
    // A third of the three planes plus one byte leaves the first plane whole and the second barely
    // begun, hence "1 of 3 planes" in the warning.
    abit.resize(abit.size() / 3 + 1);
    const bytes cut = fixture::form("ACBM", joined({chunk("BMHD", fixture::bmhd({13, 5, 3, 0, 0})),
                                                    chunk("CMAP", fixture::cmap(p.palette)), chunk("ABIT", abit)}));
    fixture::maya_picture maya = fixture::maya_gradient(9, 4, false, false);
    // Set after the gradient is made, so only the compression field asks for the kind that the
    // message calls QRL.
    maya.compression = 2;
    write_bytes(dir / "huffman.deep", unknown);
    write_bytes(dir / "quantised.iff", fixture::maya_file(maya));
    write_bytes(dir / "cut.acbm", cut);
    write_bytes(dir / "fine.lbm", fixture::pbm_file(p));
    // The sound picture comes last, so its PNG shows that two refusals and a warning did not stop
    // the batch.
    const run_result run = run_program(dir.path(), {"huffman.deep", "quantised.iff", "cut.acbm", "fine.lbm"});
    console_script expected;
    expected.banner();
    expected.progress("huffman.deep").error("[ER] Unsupported DEEP compression: 3.\n");
    expected.progress("quantised.iff").error("[ER] Unsupported Maya IFF compression: QRL.\n");
    // This is a warning and not an error: the file still gets its converted line and counts as a
    // success.
    expected.progress("cut.acbm").err("[WARN] ABIT chunk ends early: 1 of 3 planes decoded.\n", colour::dark_yellow);
    expected.converted(true, 1);
    expected.progress("fine.lbm").converted(true, 1);
    // Two converted (cut.acbm and fine.lbm) and two failed; a failure in the batch makes the exit
    // code 1.
    expect_run(run, expected.summary(2, 2), 1);
    EXPECT_FALSE(fs::exists(dir / "decode_png/huffman.png"));
    EXPECT_FALSE(fs::exists(dir / "decode_png/quantised.png"));
    EXPECT_TRUE(png_shows(dir / "decode_png/fine.png", p));
}

// XPK is refused, a cut zlib body converts as far as it goes, and the batch goes on.
TEST(Kinds, RgfxFilesGetTheirMessages) {
    temp_folder dir;
    std::vector<std::uint8_t> rgb;
    // Green is 0x40 in every pixel and the other two channels change from pixel to pixel, so a
    // decoded row can't be mistaken for a zero-filled one or for another row.
    for (std::uint32_t i = 0; i < 6 * 4; ++i) {
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(i * 10), 0x40, static_cast<std::uint8_t>(255 - i)});
    }
    fixture::rgfx_picture p;
    p.width = 6;
    p.height = 4;
    p.compression = 2;
    p.zlib_level = 0;  // stored: the cut below falls after two rows
    p.pixels = rgb;
    const bytes whole = fixture::rgfx_file(p);
    // A row is 6 * 3 = 18 bytes. The cut takes the size of zlib's 4-byte closing checksum and of
    // two rows; stored data keeps the rows as plain bytes, so the first two survive.
    write_bytes(dir / "cut.iff", bytes(whole.begin(), whole.end() - 4 - 2 * 18));
    // `whole` is already built, so the same picture can be reused for the refused file.
    p.compression = 1;
    write_bytes(dir / "xpk.iff", fixture::rgfx_file(p));
    const run_result run = run_program(dir.path(), {"xpk.iff", "cut.iff"});
    console_script expected;
    expected.banner();
    expected.progress("xpk.iff").error("[ER] Unsupported RGFX compression: XPK.\n");
    expected.progress("cut.iff").err("[WARN] RBOD chunk ends early: 2 of 4 rows decoded.\n", colour::dark_yellow);
    expected.converted(true, 1);
    expect_run(run, expected.summary(1, 1), 1);
    EXPECT_FALSE(fs::exists(dir / "decode_png/xpk.png"));
    // Rows 2 and 3 were lost and are expected as zeros, which is black, while the PNG keeps its
    // full height of 4.
    std::fill(rgb.begin() + 2 * 18, rgb.end(), 0);
    EXPECT_TRUE(png_is(dir / "decode_png/cut.png", 6, 4, rgb));
}

// A per-line palette colours its rows; a damaged one is named in one warning and the picture converts.
TEST(Kinds, LinePalettesColourTheirRows) {
    temp_folder dir;
    fixture::picture p = small_picture(4);
    p.plane_count = 3;
    fixture::pchg_fields f;
    f.line_count = 5;
    f.huffman = true;
    f.lines = {{2, {{1, {0xF0, 0xF0, 0xF0}}, {3, {0x10, 0x20, 0x30}}}}};
    write_bytes(dir / "changes.iff", fixture::ilbm_with(p, chunk("PCHG", fixture::pchg(f))));
    // One palette for five rows: neither a palette a row nor one a pair.
    write_bytes(dir / "short.iff", fixture::ilbm_with(p, chunk("SHAM", bytes(2 + 32, 0x33))));
    const run_result run = run_program(dir.path(), {"changes.iff", "short.iff"});
    console_script expected;
    expected.banner().progress("changes.iff").converted(true, 1).progress("short.iff");
    // One palette covers row 0 alone, so the message counts from row 1. A damaged line palette
    // leaves the file converted, the summary at 2 and 0, and the exit code 0.
    expected.err("[WARN] SHAM chunk is damaged: rows from 1 on keep the palette they had.\n", colour::gray);
    expect_run(run, expected.converted(true, 1).summary(2, 0), 0);

    // From row 2 on, entries 1 and 3 are the changed ones, widened from 12 bits.
    std::vector<std::uint8_t> pixels = expected_pixels(p);
    // Starts at the first pixel of row 2; the two rows above keep the colours of the CMAP.
    for (std::size_t i = 2 * p.width; i < p.values.size(); ++i) {
        const std::uint32_t v = p.values[i];
        if (v == 1 || v == 3) {
            // Twelve bits keep the high four bits of each channel and repeat them: 0xF0 becomes
            // 0xFF, 0x10 becomes 0x11 and 0x30 becomes 0x33.
            const fixture::colour c = v == 1 ? fixture::colour{255, 255, 255} : fixture::colour{0x11, 0x22, 0x33};
            pixels[3 * i] = c.red;
            pixels[3 * i + 1] = c.green;
            pixels[3 * i + 2] = c.blue;
        }
    }
    EXPECT_TRUE(png_is(dir / "decode_png/changes.png", p.width, p.height, pixels));
}

// The folder scan keeps its two extensions, whatever kind a file holds.
TEST(Kinds, FolderScanTakesOnlyIffAndIlbmNames) {
    temp_folder dir;
    const fixture::picture p = small_picture(3);
    write_bytes(dir / "scanned.iff", fixture::anim_file(p));
    write_bytes(dir / "scanned_maya.iff", fixture::maya_file(fixture::maya_gradient(7, 3, true, false)));
    write_bytes(dir / "skipped.anim", fixture::anim_file(p));
    write_bytes(dir / "skipped.lbm", fixture::pbm_file(p));
    // With no names given, the program searches the folder itself.
    const run_result run = run_program(dir.path(), {});
    console_script expected;
    expected.banner().progress("scanned.iff").converted(false, 1).progress("scanned_maya.iff").converted(false, 1);
    // The .anim and .lbm files count neither as converted nor as failed.
    expect_run(run, expected.summary(2, 0), 0);
    // Compares the whole listing, so a PNG made from either skipped file would fail the test.
    EXPECT_EQ(folder_names(dir / "decode_png"), (std::set<std::string>{"scanned.png", "scanned_maya.png"}));
}

}  // namespace
}  // namespace e2e
