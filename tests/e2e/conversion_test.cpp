// One file through the whole program: container, header, palette and body
// cases, seen as the console lines and the PNG they produce.
#include <functional>
#include <string>
#include <vector>

#include "e2e/e2e_common.hpp"

namespace e2e {
namespace {

using fixture::bytes;
using fixture::chunk;

bytes concat(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes& part : parts) {
        fixture::append(out, part);
    }
    return out;
}

// Only size and plane count vary between cases; the last two header values stay the same, so
// bodies from body_of() fit every header made here.
bytes header(std::uint16_t width, std::uint16_t height, std::uint8_t planes) {
    return chunk("BMHD", fixture::bmhd({width, height, planes, 0, 1}));
}

// The BODY of a picture as the fixture encodes it.
bytes body_of(const fixture::picture& p) {
    // Gives the contents without the chunk's id and length, for cases that assemble a file by
    // hand.
    return fixture::body(fixture::planes_from_values(p.width, p.height, p.plane_count, p.values), p.width, p.height);
}

// The callback is asked row by row from the left, so pixel (x, y) lands at index y * width + x. An
// empty colour list means a picture without a palette.
fixture::picture indexed(std::uint16_t width, std::uint16_t height, std::uint8_t planes,
                         std::vector<fixture::colour> colours, std::function<std::uint32_t(int, int)> value) {
    fixture::picture p;
    p.width = width;
    p.height = height;
    p.plane_count = planes;
    p.palette = std::move(colours);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            p.values.push_back(value(x, y));
        }
    }
    return p;
}

// Red and blue wrap past 255, for instance entry 37 has red 262 - 256 = 6, but green falls by one
// each time, so up to 256 entries all differ. Entry 0 is (3, 255, 0), which keeps colour 0
// distinct from the black used for missing entries.
std::vector<fixture::colour> ramp(std::size_t count) {
    std::vector<fixture::colour> colours;
    for (std::size_t i = 0; i < count; ++i) {
        colours.push_back({static_cast<std::uint8_t>(i * 7 + 3), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(i * 13)});
    }
    return colours;
}

std::vector<std::uint8_t> repeat_colour(fixture::colour c, std::size_t count) {
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < count; ++i) {
        rgb.insert(rgb.end(), {c.red, c.green, c.blue});
    }
    return rgb;
}

using messages = std::function<void(console_script&)>;
// A callable that does nothing, because the tests call the member unconditionally and an empty
// std::function would throw.
const messages no_messages = [](console_script&) {};

// The file and the expected pixels are independent, so a case can start from a picture and then
// replace one of them.
struct good_case {
    const char* label;
    bytes file;
    int width;
    int height;
    std::vector<std::uint8_t> pixels;
    messages stderr_lines = no_messages;
};

// Derives both file and pixels from one picture; cases that need a special layout swap the file
// afterwards and keep the pixels.
good_case from_picture(const char* label, const fixture::picture& p, messages lines = no_messages) {
    return {label, fixture::ilbm_file(p), p.width, p.height, expected_pixels(p), std::move(lines)};
}

// Each case isolates one rule of the format, and its label is what a failing test prints.
std::vector<good_case> good_cases() {
    std::vector<good_case> cases;

    // The set bits are 1111 0000 0000 1111, which are the bytes F0 0F written by hand below. Value
    // 1 is expected to come out white.
    fixture::picture one_plane = indexed(16, 1, 1, {}, [](int x, int) { return (x < 4 || x >= 12) ? 1U : 0U; });
    good_case bw = from_picture("1 plane without CMAP is black and white", one_plane,
                                [](console_script& s) { s.chunk_warning("CMAP"); });
    bw.pixels = concat({repeat_colour({255, 255, 255}, 4), repeat_colour({0, 0, 0}, 8),
                        repeat_colour({255, 255, 255}, 4)});
    // The rows as an Amiga paint program would store them: one literal of two bytes.
    bw.file = fixture::form("ILBM", concat({header(16, 1, 1), chunk("BODY", bytes{0x01, 0xF0, 0x0F})}));
    cases.push_back(bw);

    // A width of 20 does not fill its last 16-bit word, so the padding bits at the end of a row
    // must not turn into pixels.
    cases.push_back(from_picture("4 planes, 16 colours, width 20",
                                 indexed(20, 3, 4, ramp(16), [](int x, int y) { return (x + y) % 16U; })));
    // The pixels use indices 0 to 15 while the palette ends at 7, so half of each row has no
    // entry.
    cases.push_back(from_picture("4 planes, 8 colours: the rest are black",
                                 indexed(16, 2, 4, ramp(8), [](int x, int y) { return (x + 8 * y) % 16U; })));
    cases.push_back(from_picture("6 planes, 32 colours: 32 to 63 are black",
                                 indexed(64, 1, 6, ramp(32), [](int x, int) { return static_cast<unsigned>(x); })));
    // 17 is binary 10001, so it comes out right only if the lowest and the highest plane both land
    // in their places. The pixels beside it hold 2.
    cases.push_back(from_picture("5 planes, bits 0 and 4 pick colour 17",
                                 indexed(3, 2, 5, ramp(32), [](int x, int) { return x == 1 ? 17U : 2U; })));
    // 32 x 8 pixels with y * 32 + x use every index from 0 to 255 exactly once.
    cases.push_back(from_picture("8 planes, 256 colours",
                                 indexed(32, 8, 8, ramp(256), [](int x, int y) { return y * 32U + x; })));
    // 0xA00 sets bits 9 and 11, which must be ignored. The low part is at most 8 * 20 + 1 = 161,
    // so it never carries into bit 8.
    cases.push_back(from_picture("12 planes: only planes 0 to 7 form the index",
                                 indexed(9, 2, 12, ramp(256), [](int x, int y) { return 0xA00U + x * 20U + y; })));

    fixture::picture true_colour = indexed(5, 2, 24, {}, [](int x, int y) {
        // Red is the lowest byte: 0x123456 means red 0x56, green 0x34 and blue 0x12.
        const std::uint32_t samples[] = {0x800201, 0x000000, 0xFFFFFF, 0x123456, 0x00FF00};
        return samples[(x + y) % 5];
    });
    // The first sample has bits in planes 0, 9 and 23 only: red 1, green 2, blue 128.
    cases.push_back(from_picture("24 planes need no CMAP", true_colour));

    // At x = 0, y = 0 the sample is 0x11223344: red 0x44, green 0x33, blue 0x22, and 0x11 as the
    // alpha that is dropped. The largest product, at x = 3, still fits 32 bits.
    fixture::picture rgba = indexed(4, 2, 32, ramp(4), [](int x, int y) { return 0x11223344U * (x + 1) + 0x404U * y; });
    cases.push_back(from_picture("32 planes are red, green, blue and alpha: alpha is dropped", rgba));

    // With no planes every index is 0, and entry 0 is the same in a ramp of any length. The BODY
    // still needs some bytes, because an empty one is an error, as bad_cases() shows.
    good_case zero_planes{"0 planes take colour 0",
                          fixture::form("ILBM", concat({header(3, 2, 0), chunk("CMAP", fixture::cmap(ramp(2))),
                                                         chunk("BODY", bytes{0x00, 0x00})})),
                          3, 2, repeat_colour(ramp(1)[0], 6)};
    cases.push_back(zero_planes);

    const fixture::picture base = small_picture(3);
    good_case junk = from_picture("100 bytes before FORM are skipped", base);
    // The bytes 0 to 99 include the letters F, O, R and M, but never side by side, so the search
    // must match the whole signature.
    bytes lead;
    for (int i = 0; i < 100; ++i) {
        lead.push_back(static_cast<std::uint8_t>(i));
    }
    junk.file = concat({lead, fixture::ilbm_file(base)});
    cases.push_back(junk);

    // The pixels are computed with the second palette, so a program that kept the first one would
    // show the wrong colours.
    fixture::picture second_colours = base;
    second_colours.palette = ramp(8);
    good_case two_maps = from_picture("the second CMAP wins", second_colours);
    two_maps.file = fixture::form("ILBM", concat({header(base.width, base.height, base.plane_count),
                                                  chunk("CMAP", fixture::cmap(base.palette)),
                                                  chunk("CMAP", fixture::cmap(ramp(8))),
                                                  chunk("BODY", body_of(base))}));
    cases.push_back(two_maps);

    // "odd" has three bytes. A reader that ignored the pad byte would look for the next chunk one
    // byte early and miss CMAP.
    good_case padded = from_picture("odd chunk is followed by a pad byte", base);
    padded.file = fixture::form("ILBM", concat({header(base.width, base.height, base.plane_count),
                                                chunk("ANNO", fixture::text("odd")),
                                                chunk("CMAP", fixture::cmap(base.palette)),
                                                chunk("BODY", body_of(base))}));
    cases.push_back(padded);

    good_case past_group = from_picture("chunks after the FORM length still count", base);
    // The FORM length here covers just the header; CMAP and BODY are appended after the group has
    // been closed.
    bytes small_group = fixture::form("ILBM", header(base.width, base.height, base.plane_count));
    past_group.file = concat({small_group, chunk("CMAP", fixture::cmap(base.palette)), chunk("BODY", body_of(base))});
    cases.push_back(past_group);

    // Two bytes do not make one full colour entry. As the chunk is present there is no warning and
    // no black and white default, so both index 0 and index 1 turn black.
    fixture::picture one_bit = indexed(8, 1, 1, {}, [](int x, int) { return x % 2U; });
    good_case short_map = from_picture("a 2-byte CMAP counts as present: all black", one_bit);
    short_map.file = fixture::form("ILBM", concat({header(8, 1, 1), chunk("CMAP", bytes{0xFF, 0xFF}),
                                                   chunk("BODY", body_of(one_bit))}));
    short_map.pixels.assign(8 * 3, 0);
    cases.push_back(short_map);

    // Rows 0 and 1 only: the missing rows warn per plane and take colour 0.
    fixture::picture half = indexed(8, 4, 2, {{9, 8, 7}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                    [](int x, int y) { return (x + y) % 3U + 1; });
    // The two upper rows as a picture of their own: 8 * 2 = 16 values. The file's header still
    // claims four rows, but its BODY is encoded from this part.
    fixture::picture top = half;
    top.height = 2;
    top.values.resize(16);
    // Warnings come row by row and, within a row, plane by plane.
    good_case cut = from_picture("BODY ending halfway", half, [](console_script& s) {
        s.row_warning(2, 0).row_warning(2, 1).row_warning(3, 0).row_warning(3, 1);
    });
    cut.file = fixture::form("ILBM", concat({header(8, 4, 2), chunk("CMAP", fixture::cmap(half.palette)),
                                             chunk("BODY", body_of(top))}));
    // The values of this picture run from 1 to 3 and never use 0, so colour 0 in the last 16
    // pixels can only come from the missing rows.
    cut.pixels = concat({expected_pixels(top), repeat_colour({9, 8, 7}, 16)});
    cases.push_back(cut);

    return cases;
}

// A fresh folder for each case keeps a PNG from an earlier case from satisfying the check.
TEST(Conversion, PicturesConvertToTheirPixels) {
    for (const good_case& c : good_cases()) {
        SCOPED_TRACE(c.label);
        temp_folder dir;
        write_bytes(dir / "pic.iff", c.file);
        const run_result run = run_program(dir.path(), {"pic.iff"});
        console_script expected;
        expected.banner().progress("pic.iff");
        // Appended between progress and result, which is where the program writes them. On pipes
        // only their order within stderr is compared.
        c.stderr_lines(expected);
        expected.converted(true, 1).summary(1, 0);
        expect_run(run, expected, 0);
        EXPECT_TRUE(png_is(dir / "decode_png/pic.png", c.width, c.height, c.pixels));
    }
}

// Holds no pixels, since a failing file must leave no PNG behind.
struct bad_case {
    const char* label;
    bytes file;
    messages stderr_lines;
};

// The text is captured by value because the returned function outlives the argument.
messages error_line(const std::string& line) {
    return [line](console_script& s) { s.error(line); };
}

// For a chunk that was not found at all: the search warns first, then the decoder gives up. A
// chunk that is present but unusable draws the error alone.
messages warning_then_error(const std::string& id, const std::string& line) {
    return [id, line](console_script& s) { s.chunk_warning(id).error(line); };
}

// The shared parts are sound, so most cases differ from a good file in one point, and the expected
// message can be traced to it.
std::vector<bad_case> bad_cases() {
    const fixture::picture base = small_picture(1);
    const bytes colours = chunk("CMAP", fixture::cmap(base.palette));
    const bytes body = chunk("BODY", body_of(base));
    const bytes good_header = header(base.width, base.height, base.plane_count);
    const std::string no_form = "[ER] FORM signature not found.\n";
    const std::string not_ilbm = "[ER] Expected ILBM type after FORM.\n";
    const std::string no_bmhd = "[ER] BMHD chunk missing.\n";
    const std::string no_cmap = "[ER] Palette mode but no CMAP chunk.\n";
    const std::string no_body = "[ER] BODY chunk missing! Cannot decode image.\n";
    const std::string no_pixels = "[ER] Image has no pixels (width or height is 0).\n";

    // The chunk claims 500 bytes but only 20 follow. It then counts as not found, so the warning
    // comes before the error.
    bytes truncated_body = concat({good_header, colours, fixture::text("BODY")});
    fixture::append_be32(truncated_body, 500);
    fixture::append(truncated_body, bytes(20, 0x11));

    // Texts with zero bytes inside, which a C string would cut short.
    const auto raw = [](std::initializer_list<std::uint8_t> values) { return bytes(values); };
    // Signature and length make 8 bytes, so the file stops where the type should begin. The next
    // one starts at offset 1 and has 11 bytes from FORM on, one letter short of ILBM.
    const bytes after_eight = concat({fixture::text("FORM"), raw({0, 0, 0, 4})});
    const bytes after_eleven = concat({fixture::text("xFORM"), raw({0, 0, 0, 4}), fixture::text("ILB")});

    // Cut to 8 bytes, the header is found but too short, so the missing-header error is expected
    // without a chunk warning.
    bytes short_bmhd = fixture::bmhd({base.width, base.height, base.plane_count, 0, 1});
    short_bmhd.resize(8);

    // Near the end, width 0 and height 0 share one error but not their warnings: two rows of width
    // 0 warn once each for their single plane, while height 0 has no rows to warn about.
    return {
        {"empty file", {}, error_line(no_form)},
        {"form in lower case", fixture::text("form....ILBM"), error_line(no_form)},
        {"FORM in the last 4 bytes", fixture::text("junk data FORM"), error_line(not_ilbm)},
        {"FORM in the last 7 bytes", concat({fixture::text("junk FORM"), raw({1, 2, 3})}), error_line(not_ilbm)},
        {"file ends 8 bytes after FORM", after_eight, error_line(not_ilbm)},
        {"file ends 11 bytes after FORM", after_eleven, error_line(not_ilbm)},
        {"a FORM of sound, no picture", fixture::form("8SVX", concat({good_header, colours, body})), error_line(not_ilbm)},
        {"BMHD absent", fixture::form("ILBM", concat({colours, body})), warning_then_error("BMHD", no_bmhd)},
        {"bmhd in lower case",
         fixture::form("ILBM", concat({chunk("bmhd", fixture::bmhd({13, 5, 3, 0, 1})), colours, body})),
         warning_then_error("BMHD", no_bmhd)},
        {"BMHD of length 0", fixture::form("ILBM", concat({chunk("BMHD", {}), colours, body})), error_line(no_bmhd)},
        {"BMHD of 8 bytes", fixture::form("ILBM", concat({chunk("BMHD", short_bmhd), colours, body})),
         error_line(no_bmhd)},
        {"8 planes without CMAP", fixture::form("ILBM", concat({header(4, 1, 8), body})),
         warning_then_error("CMAP", no_cmap)},
        {"0 planes without CMAP", fixture::form("ILBM", concat({header(4, 1, 0), body})),
         warning_then_error("CMAP", no_cmap)},
        {"BODY runs past the end of the file", fixture::form("ILBM", truncated_body),
         warning_then_error("BODY", no_body)},
        {"BODY absent", fixture::form("ILBM", concat({good_header, colours})), warning_then_error("BODY", no_body)},
        {"BODY of length 0", fixture::form("ILBM", concat({good_header, colours, chunk("BODY", {})})),
         error_line(no_body)},
        {"width 0", fixture::form("ILBM", concat({header(0, 2, 1), colours, chunk("BODY", bytes{0x00, 0xFF})})),
         [no_pixels](console_script& s) { s.row_warning(0, 0).row_warning(1, 0).error(no_pixels); }},
        {"height 0", fixture::form("ILBM", concat({header(8, 0, 1), colours, chunk("BODY", bytes{0x00, 0xFF})})),
         error_line(no_pixels)},
    };
}

TEST(Conversion, BrokenFilesFailWithTheirMessage) {
    for (const bad_case& c : bad_cases()) {
        SCOPED_TRACE(c.label);
        temp_folder dir;
        write_bytes(dir / "bad.iff", c.file);
        const run_result run = run_program(dir.path(), {"bad.iff"});
        console_script expected;
        expected.banner().progress("bad.iff");
        c.stderr_lines(expected);
        expected.summary(0, 1);
        expect_run(run, expected, 1);
        // The output folder is expected to exist even though nothing was saved; is_empty would
        // throw if it did not.
        EXPECT_TRUE(fs::is_empty(dir / "decode_png"));
    }
}

TEST(Conversion, LongRunsOfWarningsArriveWhole) {
    // Far more than a pipe holds, so both streams must be drained while the program runs.
    constexpr std::uint16_t height = 5000;
    constexpr std::uint8_t planes = 4;
    // The BODY is encoded from this single row while the header claims 5000, so every later row
    // runs out of data.
    fixture::picture first_row = indexed(16, 1, planes, ramp(16), [](int x, int) { return static_cast<unsigned>(x); });
    temp_folder dir;
    write_bytes(dir / "tall.iff", fixture::form("ILBM", concat({header(16, height, planes),
                                                                 chunk("CMAP", fixture::cmap(ramp(16))),
                                                                 chunk("BODY", body_of(first_row))})));
    const run_result run = run_program(dir.path(), {"tall.iff"});
    console_script expected;
    expected.banner().progress("tall.iff");
    // Row 0 decodes, so warnings start at row 1: 4999 rows times 4 planes make 19996 lines.
    for (std::size_t row = 1; row < height; ++row) {
        for (std::size_t plane = 0; plane < planes; ++plane) {
            expected.row_warning(row, plane);
        }
    }
    expected.converted(true, 1).summary(1, 0);
    expect_run(run, expected, 0);
    // A line has at least 45 characters, about 900000 in all, so this bound confirms that the run
    // really produced a large output.
    EXPECT_GT(run.err.size(), 500000U);
    EXPECT_TRUE(png_is(dir / "decode_png/tall.png", 16, height,
                       concat({expected_pixels(first_row), repeat_colour(ramp(1)[0], 16 * (height - 1))})));
}

}  // namespace
}  // namespace e2e
