// FORM RGFX: every pixel type to its 8-bit RGB and alpha, plain and zlib bodies,
// SView5's short FORM length, and the messages of damaged and unsupported files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "convert/prepare_picture.hpp"
#include "support/rgfx_builder.hpp"
#include "support/unit_support.hpp"

using namespace vexlora::detail;

namespace {

using fixture::bytes;
using fixture::rgfx_picture;
namespace type = fixture::rgfx_type;

// Dark yellow is the colour of damage warnings here. The grey warning for a missing chunk is a
// different piece, built by unit::missing_chunk_piece.
console_piece warning_piece(const std::string& text) {
    return {console_stream::err, colors::dark_yellow, "[WARN] " + text + "\n"};
}
console_piece error_piece(const std::string& text) { return unit::error_piece("[ER] " + text + "\n"); }

// Three by two, so that rows end inside a block of whole pixels.
constexpr std::uint32_t width = 3;
constexpr std::uint32_t height = 2;
// One colour for each of the 3 * 2 pixels, paired by position with alphas. Adding or removing one
// changes the picture's size and the byte counts worked out in body_cases.
const std::vector<fixture::colour> colours = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}, {200, 100, 50}, {1, 2, 128},
};
// Both extremes, their neighbours 1 and 254, and two middle values, so that a rounding slip or a
// mixed-up inversion shows.
const std::vector<std::uint8_t> alphas = {0, 255, 128, 1, 254, 77};

bytes rgb_of(const std::vector<fixture::colour>& cs) {
    bytes out;
    for (const fixture::colour& c : cs) {
        out.insert(out.end(), {c.red, c.green, c.blue});
    }
    return out;
}

// The colours stored as `bitmap_type` pixels; wide channels carry noise in their low bytes.
bytes stored(std::uint32_t bitmap_type) {
    bytes out;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const fixture::colour c = colours[i];
        const std::uint8_t a = alphas[i];
        // The mask keeps the bits below the alpha_valid flag, which must be a single bit for this
        // to work. So rgb24 | alpha_valid stores the same bytes as plain rgb24.
        switch (bitmap_type & (type::alpha_valid - 1)) {
            // Indices 0, 40, 80, 120, 160 and 200; index_palette puts the colours at these same
            // places, and both must keep the same step.
            case type::chunky: out.push_back(static_cast<std::uint8_t>(i * 40)); break;
            case type::rgb24: out.insert(out.end(), {c.red, c.green, c.blue}); break;
            case type::argb32: out.insert(out.end(), {a, c.red, c.green, c.blue}); break;
            // Alpha goes first as its own 16-bit channel, 0x5A being the noise, and the colour
            // channels follow from the rgb48 case. The real value sits in the high byte, so a
            // decoder that read the low one would return noise.
            case type::argb64: out.insert(out.end(), {a, 0x5A});
                [[fallthrough]];
            case type::rgb48: out.insert(out.end(), {c.red, 0xA5, c.green, 0x0F, c.blue, 0xF0}); break;
            // Dividing by 255 gives a float that must round back to the same byte, so these
            // pictures share the expected colours and alphas of the integer types.
            case type::argb128: fixture::append_be_float(out, a / 255.0F);
                [[fallthrough]];
            case type::rgb96:
                for (const std::uint8_t v : {c.red, c.green, c.blue}) {
                    fixture::append_be_float(out, v / 255.0F);
                }
                break;
            // Types not listed get no pixels. The rgb15 and argb16 tests supply their own words,
            // and the planar, unknown and combined types are expected to be refused whatever the
            // body holds.
            default: break;
        }
    }
    return out;
}

rgfx_picture picture_of(std::uint32_t bitmap_type, std::uint32_t compression = 0) {
    rgfx_picture p;
    p.width = width;
    p.height = height;
    p.bitmap_type = bitmap_type;
    p.compression = compression;
    p.pixels = stored(bitmap_type);
    return p;
}

std::vector<fixture::colour> index_palette() {
    std::vector<fixture::colour> palette(256);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Only the six entries that the chunky pixels use are set; the last is 5 * 40 = 200,
        // inside the 256.
        palette[i * 40] = colours[i];
    }
    return palette;
}

struct rgfx_case {
    std::string name;
    bytes file;
    bytes pixels;  // empty: the file fails
    std::vector<console_piece> pieces;
    // The :: is needed because the member hides the constant of the same name. Cases of the usual
    // size leave these two fields out; a case with another height must give both.
    std::uint32_t width = ::width;
    std::uint32_t height = ::height;
};

// GoogleTest finds this by argument lookup and prints the case's name on failure; otherwise it
// would dump the struct's raw bytes.
void PrintTo(const rgfx_case& c, std::ostream* os) { *os << c.name; }

class rgfx_table : public testing::TestWithParam<rgfx_case> {};

TEST_P(rgfx_table, DecodesToItsPixelsAndMessages) {
    const rgfx_case& c = GetParam();
    note_list notes;
    const std::optional<rgb_image> picture = unit::decode_file(c.file, notes);
    // Messages are compared before the branch on failure, so a refused file is held to its exact
    // notes too.
    EXPECT_TRUE(unit::pieces_are(notes, c.pieces));
    if (c.pixels.empty()) {
        EXPECT_FALSE(picture.has_value());
        return;
    }
    // ASSERT, not EXPECT: the lines below dereference the picture.
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    EXPECT_EQ(unit::as_bytes(picture->pixels), c.pixels);
}

std::vector<rgfx_case> pixel_type_cases() {
    const bytes rgb = rgb_of(colours);
    std::vector<rgfx_case> cases;
    // Compression 0 is a plain body and 2 is zlib. Each pixel type runs through both and must give
    // the same RGB, so a difference between two cases points to either the unpacking or the pixel
    // conversion.
    for (const std::uint32_t compression : {0U, 2U}) {
        const std::string how = compression == 0 ? "Plain" : "Zlib";
        for (const auto& [name, bitmap_type] : std::vector<std::pair<std::string, std::uint32_t>>{
                 {"Rgb24", type::rgb24},
                 {"Argb32", type::argb32 | type::alpha_valid},
                 {"Rgb48", type::rgb48},
                 {"Argb64", type::argb64 | type::alpha_valid},
                 {"Rgb96", type::rgb96}}) {
            cases.push_back({how + name, fixture::rgfx_file(picture_of(bitmap_type, compression)), rgb, {}});
        }
        rgfx_picture indexed = picture_of(type::chunky, compression);
        indexed.palette = index_palette();
        cases.push_back({how + "Chunky", fixture::rgfx_file(indexed), rgb, {}});
    }

    // Grey files are chunky; without RCOL the index is the grey level.
    rgfx_picture grey = picture_of(type::chunky);
    bytes grey_rgb;
    for (const std::uint8_t v : grey.pixels) {
        grey_rgb.insert(grey_rgb.end(), {v, v, v});
    }
    cases.push_back({"ChunkyWithoutRcolIsGrey", fixture::rgfx_file(grey), grey_rgb, {unit::missing_chunk_piece("RCOL")}});

    // 5-bit channels widen as c << 3 | c >> 2; bit 15 is no colour.
    rgfx_picture five = picture_of(type::rgb15);
    five.pixels.clear();
    // 0x0421 holds 1 in each channel: 1 << 3 | 1 >> 2 = 8. 0x4210 holds 16: 128 | 4 = 132. A full
    // channel of 31 gives 248 | 7 = 255. 0x8000 has only bit 15 set and must be black, and 0x83E0
    // is pure green despite that bit.
    const std::vector<std::uint16_t> words = {0x7FFF, 0x8000, 0x0421, 0x4210, 0x7C00, 0x83E0};
    for (const std::uint16_t w : words) {
        fixture::append_be16(five.pixels, w);
    }
    const bytes five_rgb = {255, 255, 255, 0, 0, 0, 8, 8, 8, 132, 132, 132, 255, 0, 0, 0, 255, 0};
    cases.push_back({"Rgb15", fixture::rgfx_file(five), five_rgb, {}});
    // The same words and the same expected RGB: with bit 15 now the alpha, a pixel whose alpha is
    // 0 still keeps its colour.
    five.bitmap_type = type::argb16 | type::alpha_valid;
    cases.push_back({"Argb16", fixture::rgfx_file(five), five_rgb, {}});

    // Floats round to nearest, out-of-range and NaN clamp.
    rgfx_picture floats = picture_of(type::rgb96);
    floats.pixels.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each value is scaled by 255 and rounded: 0.5 gives 127.5 and so 128, 0.0019 gives 0.48 and
    // so 0, 0.002 gives 0.51 and so 1, 0.998 gives 254.49 and so 254. 1.5 and infinity clamp to
    // 255; -0.2, minus infinity and NaN become 0.
    for (const float v : {0.5F, 1.5F, -0.2F, nan, 0.0019F, 0.002F, 1.0F, 0.999F, -inf, inf, 0.25F, 0.75F,
                          0.998F, 0.0F, 0.1F, 0.9F, 0.3F, 0.7F}) {
        fixture::append_be_float(floats.pixels, v);
    }
    // 0.9F and 0.7F lie just below 0.9 and 0.7: 229.4999... and 178.4999... round down.
    const bytes float_rgb = {128, 255, 0, 0, 0, 1, 255, 255, 0, 255, 64, 191, 254, 0, 26, 229, 77, 178};
    cases.push_back({"Rgb96Rounding", fixture::rgfx_file(floats), float_rgb, {}});

    // Fully transparent float pixels are black; 32- and 64-bit ARGB keep their colour (above).
    rgfx_picture argb = picture_of(type::argb128 | type::alpha_valid);
    argb.pixels.clear();
    // Alpha 0 and -1 count as transparent, the other four do not. 0.001 would round to an alpha
    // byte of 0 yet keeps its colour, so the test for transparency has to be on the float and not
    // on the rounded byte. NaN keeps its colour as well.
    for (const float a : {0.0F, -1.0F, 0.5F, 1.0F, nan, 0.001F}) {
        for (const float v : {a, 0.2F, 0.4F, 0.6F}) {
            fixture::append_be_float(argb.pixels, v);
        }
    }
    // 0.2, 0.4 and 0.6 times 255.
    const bytes kept = {51, 102, 153};
    // Six zero bytes are the first two pixels, with alpha 0 and -1; the loop appends the four that
    // keep their colour.
    bytes argb_rgb(6, 0);
    for (int i = 0; i < 4; ++i) {
        argb_rgb.insert(argb_rgb.end(), kept.begin(), kept.end());
    }
    cases.push_back({"Argb128TransparentIsBlack", fixture::rgfx_file(argb), argb_rgb, {}});
    // With alpha inverted, a stored 1 is transparent and a stored 0 opaque.
    argb.bitmap_type |= type::alpha_inverted;
    bytes inverted_rgb = argb_rgb;
    std::fill(inverted_rgb.begin(), inverted_rgb.begin() + 6, 51);
    // Pixels 0 and 1, stored with alpha 0 and -1, turn opaque under inversion and regain their
    // colour.
    for (int i = 0; i < 6; i += 3) {
        std::copy(kept.begin(), kept.end(), inverted_rgb.begin() + i);
    }
    // Bytes 9 to 11 are pixel 3, stored with alpha 1 and now transparent. The NaN pixel keeps its
    // colour under either reading.
    std::fill(inverted_rgb.begin() + 9, inverted_rgb.begin() + 12, 0);
    cases.push_back({"Argb128InvertedAlpha", fixture::rgfx_file(argb), inverted_rgb, {}});
    return cases;
}

// The last argument makes the case's name part of the test's name, so names may hold only letters,
// digits and underscores and must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(pixel_types, rgfx_table, testing::ValuesIn(pixel_type_cases()),
                         [](const testing::TestParamInfo<rgfx_case>& info) { return info.param.name; });

// The first `count` of `rgb`'s pixels, the rest black.
bytes first_pixels(bytes rgb, std::size_t count) {
    // The count is in pixels of three bytes and must not exceed those in rgb. The vector came by
    // value, so the caller's copy is unchanged.
    std::fill(rgb.begin() + static_cast<std::ptrdiff_t>(3 * count), rgb.end(), 0);
    return rgb;
}

std::vector<rgfx_case> body_cases() {
    const bytes rgb = rgb_of(colours);
    std::vector<rgfx_case> cases;

    rgfx_picture whole_form = picture_of(type::rgb24);
    whole_form.form_size_as_sview5 = false;
    cases.push_back({"FormLengthCoversAll", fixture::rgfx_file(whole_form), rgb, {}});
    // SView5's FORM ends inside RBOD; one that ends right after RGHD is read the same.
    bytes early_form = fixture::rgfx_file(picture_of(type::argb32, 2));
    // Bytes 4 to 7 are the FORM's big-endian length. With the upper three cleared, the last alone
    // holds 64: 4 for the form type, 8 for the chunk header and 52 for RGHD.
    early_form[4] = early_form[5] = early_form[6] = 0;
    early_form[7] = 4 + 8 + 52;
    cases.push_back({"FormEndsAfterRghd", early_form, rgb, {}});

    // Inside a group the FORM's length is where the next group starts, so RBOD ends with it.
    cases.push_back({"InList", fixture::group("LIST", "RGFX", fixture::rgfx_file(whole_form)), rgb, {}});
    rgfx_picture taller = picture_of(type::argb32);
    taller.height = 4;
    // The pixels are copied before being appended to themselves, since growing the vector may move
    // the bytes being read. Two rows become four, 24 bytes become 48.
    fixture::append(taller.pixels, bytes(taller.pixels));
    const bytes in_cat = fixture::group("CAT ", "    ", fixture::joined({fixture::form("8SVX", {}), fixture::rgfx_file(taller)}));
    bytes taller_rgb = rgb_of(colours);
    fixture::append(taller_rgb, bytes(taller_rgb));
    // 48 bytes of pixels, less the 28 of RFLG and RDIP: five whole pixels.
    cases.push_back({"InCatWithSview5Length", in_cat, first_pixels(taller_rgb, 5),
                     {warning_piece("RBOD chunk ends early: 1 of 4 rows decoded.")}, width, 4});

    // A file cut inside RBOD keeps every whole pixel it holds.
    const bytes plain = fixture::rgfx_file(picture_of(type::argb32));
    // 24 bytes of 4-byte pixels less 10 leave 14: three whole pixels, which is exactly one row,
    // and half a pixel that is dropped.
    cases.push_back({"PlainBodyCut", bytes(plain.begin(), plain.end() - 10), first_pixels(rgb, 3),
                     {warning_piece("RBOD chunk ends early: 1 of 2 rows decoded.")}});

    // Stored zlib blocks: 2 bytes of zlib header, 5 of block header, the pixels, a 4-byte checksum.
    rgfx_picture stored_zlib = picture_of(type::rgb24, 2);
    // Level 0 stores the pixels uncompressed, so that cutting a fixed number of bytes off the end
    // loses a known number of pixel bytes.
    stored_zlib.zlib_level = 0;
    const bytes zlib_file = fixture::rgfx_file(stored_zlib);
    // Less the pad byte, the checksum and 4 bytes of pixels: 14 bytes inflate.
    cases.push_back({"ZlibBodyCut", bytes(zlib_file.begin(), zlib_file.end() - 9), first_pixels(rgb, 4),
                     {warning_piece("RBOD chunk ends early: 1 of 2 rows decoded.")}});
    bytes bad_check = zlib_file;
    // The last byte is the chunk's pad, so the one before it is the end of the checksum. All 18
    // pixel bytes have inflated by then: the picture is complete and only the warning tells of the
    // damage.
    bad_check[bad_check.size() - 2] ^= 0xFF;
    cases.push_back({"ZlibChecksumFails", bad_check, rgb,
                     {warning_piece("RBOD zlib stream is damaged: 2 of 2 rows decoded.")}});
    rgfx_picture garbage = stored_zlib;
    // The body starts with the stated inflated length, 18 in big-endian, and the stream follows.
    // 0x12 0x34 cannot open a zlib stream: the low four bits of the first byte must be 8 for
    // deflate. Nothing inflates, yet the file still yields a black picture and a warning, not a
    // failure.
    garbage.body = bytes{0, 0, 0, 18, 0x12, 0x34, 0x56, 0x78};
    cases.push_back({"ZlibStreamDamaged", fixture::rgfx_file(garbage), bytes(rgb.size(), 0),
                     {warning_piece("RBOD zlib stream is damaged: 0 of 2 rows decoded.")}});

    // The stated length and the stream, each too short and too long.
    rgfx_picture said_less = stored_zlib;
    // The picture needs 3 * 2 * 3 = 18 bytes. The size needed comes from RGHD, so a wrong stated
    // length costs a warning and no pixels.
    said_less.zlib_length = 10;
    cases.push_back({"ZlibLengthTooSmall", fixture::rgfx_file(said_less), rgb,
                     {warning_piece("RBOD says it inflates to 10 bytes; the picture needs 18.")}});
    rgfx_picture said_more = stored_zlib;
    said_more.zlib_length = 0xFFFFFFFF;
    cases.push_back({"ZlibLengthTooLarge", fixture::rgfx_file(said_more), rgb,
                     {warning_piece("RBOD says it inflates to 4294967295 bytes; the picture needs 18.")}});
    rgfx_picture short_stream = stored_zlib;
    short_stream.pixels.resize(4 * 3 + 2);
    // Stating the 18 bytes the picture needs keeps the length warning out, leaving just the one
    // for a stream that ends after 14.
    short_stream.zlib_length = 18;
    cases.push_back({"ZlibStreamTooShort", fixture::rgfx_file(short_stream), first_pixels(rgb, 4),
                     {warning_piece("RBOD chunk ends early: 1 of 2 rows decoded.")}});
    rgfx_picture long_stream = stored_zlib;
    long_stream.zlib_length = 18;
    // The stream inflates to 1018 bytes while the stated length is right; the first 18 make the
    // picture and the 0xEE filler must not show up in it.
    long_stream.pixels.resize(18 + 1000, 0xEE);
    cases.push_back({"ZlibStreamTooLong", fixture::rgfx_file(long_stream), rgb,
                     {warning_piece("RBOD inflates to more than the picture needs: the rest is ignored.")}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(bodies, rgfx_table, testing::ValuesIn(body_cases()),
                         [](const testing::TestParamInfo<rgfx_case>& info) { return info.param.name; });

// These cases leave pixels empty, which the test body takes to mean that no picture may come back.
std::vector<rgfx_case> refused_cases() {
    const auto with = [](std::uint32_t bitmap_type, std::uint32_t compression) {
        return fixture::rgfx_file(picture_of(bitmap_type, compression));
    };
    const auto unsupported = [](const std::string& what) { return error_piece("Unsupported RGFX " + what + "."); };
    // All of RGHD's 52 bytes are required; at 48 the length is reported before any of the zeroed
    // fields.
    bytes short_rghd = fixture::form("RGFX", fixture::joined({fixture::chunk("RGHD", bytes(48, 0)),
                                                             fixture::chunk("RBOD", bytes(18, 0))}));
    bytes no_rghd = fixture::form("RGFX", fixture::chunk("RBOD", bytes(18, 0)));
    rgfx_picture empty_body = picture_of(type::rgb24);
    // An RBOD that is present but empty ends in the same error as one that is absent, but without
    // the missing-chunk warning that NoRbod expects first.
    empty_body.body = bytes{};
    bytes no_body = fixture::form("RGFX", fixture::chunk("RGHD", fixture::rghd(picture_of(type::rgb24))));
    return {
        {"Xpk", with(type::rgb24, 1), {}, {unsupported("compression: XPK")}},
        {"UnknownCompression", with(type::rgb24, 3), {}, {unsupported("compression: 3")}},
        {"Planar", with(type::planar, 0), {}, {unsupported("pixel type: planar")}},
        {"UnknownPixelType", with(0x8 | type::alpha_valid, 0), {}, {unsupported("pixel type: 0x8")}},
        {"TwoPixelTypes", with(type::rgb24 | type::argb32, 2), {}, {unsupported("pixel type: 0x6")}},
        {"ShortRghd", short_rghd, {}, {error_piece("RGHD chunk too short: 48 of 52 bytes.")}},
        {"NoRghd", no_rghd, {}, {unit::missing_chunk_piece("RGHD"), error_piece("RGHD chunk missing.")}},
        {"EmptyRbod", fixture::rgfx_file(empty_body), {}, {error_piece("RBOD chunk missing! Cannot decode image.")}},
        {"NoRbod", no_body, {}, {unit::missing_chunk_piece("RBOD"), error_piece("RBOD chunk missing! Cannot decode image.")}},
    };
}

INSTANTIATE_TEST_SUITE_P(refused, rgfx_table, testing::ValuesIn(refused_cases()),
                         [](const testing::TestParamInfo<rgfx_case>& info) { return info.param.name; });

struct alpha_case {
    std::string name;
    rgfx_picture picture;
    bytes alpha;  // empty: the picture has none
};

TEST(rgfx_alpha, GivesTheStoredAlphaWhereRghdSaysItIsValid) {
    rgfx_picture sixteen = picture_of(type::argb16 | type::alpha_valid);
    sixteen.pixels.clear();
    // Bit 15 alone is the alpha, widened to 0 or 255. The words with it set are 0x8000, 0xC210 and
    // 0x83E0, which gives 0, 255, 0, 255, 0, 255.
    for (const std::uint16_t w : {0x7FFF, 0x8000, 0x0421, 0xC210, 0x7C00, 0x83E0}) {
        fixture::append_be16(sixteen.pixels, static_cast<std::uint16_t>(w));
    }
    // Inversion is 255 - a on the byte, so 77 becomes 178, and it must hold for 64-bit pixels as
    // for 32-bit ones.
    bytes inverted = alphas;
    for (std::uint8_t& a : inverted) {
        a = static_cast<std::uint8_t>(255 - a);
    }
    // The last two cases have one half each of what alpha needs: argb32 stores the channel but
    // RGHD does not mark it valid, and rgb24 is marked valid but has no channel. Both must report
    // no alpha.
    const std::vector<alpha_case> cases = {
        {"Argb32", picture_of(type::argb32 | type::alpha_valid), alphas},
        {"Argb32Inverted", picture_of(type::argb32 | type::alpha_valid | type::alpha_inverted), inverted},
        {"Argb64", picture_of(type::argb64 | type::alpha_valid), alphas},
        {"Argb64Inverted", picture_of(type::argb64 | type::alpha_valid | type::alpha_inverted), inverted},
        {"Argb128", picture_of(type::argb128 | type::alpha_valid, 2), alphas},
        {"Argb16", sixteen, {0, 255, 0, 255, 0, 255}},
        {"Argb32NotValid", picture_of(type::argb32), {}},
        {"Rgb24MarkedValid", picture_of(type::rgb24 | type::alpha_valid), {}},
    };
    for (const alpha_case& c : cases) {
        const bytes file = fixture::rgfx_file(c.picture);
        note_list notes;
        const std::optional<opened_picture> opened = open_picture(file, notes);
        ASSERT_TRUE(opened.has_value()) << c.name;
        EXPECT_EQ(opened->header.has_alpha, !c.alpha.empty()) << c.name;
        // The one opened picture is decoded twice, with alpha asked for and without, so decoding
        // must leave it fit for use again.
        const std::optional<rgb_image> with_alpha = decode_picture(*opened, decode_options{true}, notes);
        ASSERT_TRUE(with_alpha.has_value()) << c.name;
        EXPECT_EQ(unit::as_bytes(with_alpha->alpha), c.alpha) << c.name;
        const std::optional<rgb_image> without = decode_picture(*opened, notes);
        ASSERT_TRUE(without.has_value()) << c.name;
        EXPECT_TRUE(without->alpha.empty()) << c.name;
        // Asking for alpha must not change the colours. The two results are compared with each
        // other and not with the source colours, because a transparent argb128 pixel comes out
        // black in both.
        EXPECT_EQ(unit::as_bytes(without->pixels), unit::as_bytes(with_alpha->pixels)) << c.name;
        // The same list went through the opening and both decodes, so a note from any of them
        // fails the case.
        EXPECT_TRUE(notes.empty()) << c.name << unit::describe(notes);
    }
}

TEST(rgfx_header, AspectKeepsItsRatioInSixteenBits) {
    struct aspect_case {
        std::uint32_t x, y;
        std::uint16_t want_x, want_y;
    };
    // 200000:100000 reduces to 2:1. 100000:99999 has no common factor, so it is scaled to 65535
    // and 99999 * 65535 / 100000 = 65534.3, cut to 65534. In 1:4000000000 the small side would
    // scale to 0 and is held at 1. A zero on one side makes both zero.
    for (const aspect_case& c : std::vector<aspect_case>{
             {10, 11, 10, 11}, {200000, 100000, 2, 1}, {100000, 99999, 65535, 65534}, {1, 4000000000, 1, 65535},
             {0, 5, 0, 0}}) {
        rgfx_picture p = picture_of(type::rgb24);
        p.x_aspect = c.x;
        p.y_aspect = c.y;
        const bytes file = fixture::rgfx_file(p);
        note_list notes;
        const std::optional<opened_picture> opened = open_picture(file, notes);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(opened->header.x_aspect, c.want_x) << c.x << ":" << c.y;
        EXPECT_EQ(opened->header.y_aspect, c.want_y) << c.x << ":" << c.y;
    }
}

// RGHD's sizes are 32 bits: the encoder's check refuses them before any buffer exists.
TEST(rgfx_header, HugeSizesAreRefusedBeforeAnyAllocation) {
    struct size_case {
        std::uint32_t width, height;
        std::string message;
    };
    // 65535 x 65535 is just under 2^32 pixels, so three bytes a pixel no longer fit 32 bits. The
    // largest pair comes close to 2^64 pixels, where the same product overflows 64 bits. The check
    // must refuse both, not be fooled by a wrapped result.
    for (const size_case& c : std::vector<size_case>{
             {65535, 65535, "[ER] Image too large for PNG: 65535 x 65535.\n"},
             {4000000000U, 3, "[ER] Image too large for PNG: 4000000000 x 3.\n"},
             {0xFFFFFFFF, 0xFFFFFFFF, "[ER] Image too large for PNG: 4294967295 x 4294967295.\n"}}) {
        // The body still holds only the six small pixels; the sizes in RGHD alone must lead to the
        // refusal.
        rgfx_picture p = picture_of(type::argb128, 2);
        p.width = c.width;
        p.height = c.height;
        const bytes file = fixture::rgfx_file(p);
        memory_budget budget;
        budget.total = 0;  // any allocation past the size check would throw
        memory_reservation reservation;
        console_log log;
        EXPECT_FALSE(prepare_picture(file, 1, budget, reservation, log).has_value());
        // The refusal must be the log's only piece: no warning about a short body may come with
        // it, since the body is not to be decoded at all.
        EXPECT_TRUE(unit::pieces_are(log, {unit::error_piece(c.message)}));
    }
}

}  // namespace
