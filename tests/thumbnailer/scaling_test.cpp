// The thumbnail's size from the picture's sides and pixel aspect, and the box filter, on pixels in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "library/picture_library.hpp"
#include "support/alpha_builder.hpp"
#include "support/ilbm_builder.hpp"
#include "thumbnailer/box_filter.hpp"
#include "thumbnailer/make_thumbnail.hpp"
#include "thumbnailer/thumbnail_size.hpp"

using namespace vexlora::detail;

namespace {

// One row of the table below: the picture's sides and pixel aspect, the limit on the thumbnail's
// longer side, and the size expected back. The name appears in the failure message, so each row
// needs one that tells it from the others.
struct size_case {
    const char* name;
    std::uint32_t width, height;
    std::uint16_t x_aspect, y_aspect;
    std::uint32_t longest;
    std::uint32_t want_width, want_height;
};

// The expected sizes come from correcting the aspect first, by shortening one side and not by
// stretching the other, and then scaling to the limit. For 320 x 400 at 20:11 the height becomes
// 400 * 11 / 20 = 220, and fitting 320 to 256 gives 220 * 256 / 320 = 176. At 5:11 the width of
// 640 shrinks to about 290.9 instead, and 200 again ends as 176. Sides round to the nearest pixel
// (204.8 becomes 205), but 3 * 100 / 2000 = 0.15 is held at 1 so that a thin picture does not
// vanish.
TEST(ThumbnailSize, FitsTheLongerSideAndKeepsTheShownAspect) {
    const size_case cases[] = {
        {"square pixels", 320, 200, 1, 1, 128, 128, 80},
        {"no aspect is square", 320, 400, 0, 0, 256, 205, 256},
        {"low-res interlaced: wide pixels shorten the height", 320, 400, 20, 11, 256, 256, 176},
        {"high-res: narrow pixels shorten the width", 640, 200, 5, 11, 256, 256, 176},
        {"never larger than the picture", 320, 200, 1, 1, 512, 320, 200},
        {"aspect alone when the size is larger", 320, 400, 20, 11, 1024, 320, 220},
        {"size 1", 320, 200, 1, 1, 1, 1, 1},
        {"a thin picture keeps one pixel across", 2000, 3, 1, 1, 100, 100, 1},
        {"an aspect past 8:1 is damage, taken as square", 300, 100, 200, 1, 150, 150, 50},
        {"one aspect side 0 is square too", 300, 100, 0, 7, 150, 150, 50},
        {"no pixels", 0, 200, 1, 1, 128, 0, 0},
    };
    for (const size_case& c : cases) {
        const thumbnail_size size = fit_thumbnail(c.width, c.height, c.x_aspect, c.y_aspect, c.longest);
        EXPECT_EQ(size.width, c.want_width) << c.name;
        EXPECT_EQ(size.height, c.want_height) << c.name;
    }
}

// Writes each value three times, as equal red, green and blue, row by row without padding. Nothing
// checks the count, so the caller must pass exactly width * height values.
thumbnail_pixels grey_picture(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& values) {
    thumbnail_pixels picture;
    picture.width = width;
    picture.height = height;
    for (const std::uint8_t value : values) {
        picture.pixels.insert(picture.pixels.end(), {value, value, value});
    }
    return picture;
}

// Steps three bytes at a time, so it fits only tightly packed RGB pictures. For a grey picture the
// one channel is enough to compare with the values it was built from.
std::vector<std::uint8_t> first_channel(const thumbnail_pixels& picture) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < picture.pixels.size(); i += 3) {
        out.push_back(picture.pixels[i]);
    }
    return out;
}

TEST(BoxFilter, AveragesTheAreaEachOutputPixelCovers) {
    struct filter_case {
        const char* name;
        std::uint32_t width, height;
        std::vector<std::uint8_t> values;
        std::uint32_t out_width, out_height;
        std::vector<std::uint8_t> want;
    };
    // Each expected value can be worked out by hand from the overlap. In the last case 7 rows
    // become 3, so an output row covers 7/3 source rows. The middle one takes 2/3 of a row of 7,
    // one whole row of 70 and 2/3 of another: (4.67 + 70 + 46.67) / 2.33 = 52.
    const filter_case cases[] = {
        // 127.5 rounds up: a checkerboard is grey, not one of its colours.
        {"checkerboard", 4, 4, {0, 255, 0, 255, 255, 0, 255, 0, 0, 255, 0, 255, 255, 0, 255, 0}, 2, 2,
         {128, 128, 128, 128}},
        // 1.5 source pixels each: the middle one is split between both.
        {"fractional columns", 3, 1, {0, 90, 180}, 2, 1, {30, 150}},
        {"fractional rows", 1, 3, {0, 90, 180}, 1, 2, {30, 150}},
        {"same size keeps every pixel", 3, 2, {1, 2, 3, 4, 5, 6}, 3, 2, {1, 2, 3, 4, 5, 6}},
        {"all to one", 3, 2, {10, 20, 30, 40, 50, 60}, 1, 1, {35}},
        {"rows in several output rows", 1, 7, {7, 7, 7, 70, 70, 70, 70}, 1, 3, {7, 52, 70}},
    };
    for (const filter_case& c : cases) {
        // The temporary picture lives until the end of this full expression, so its pixels are
        // still there while box_filter reads them.
        const thumbnail_pixels out = box_filter(rows_of(grey_picture(c.width, c.height, c.values)), c.out_width, c.out_height);
        EXPECT_EQ(out.width, c.out_width) << c.name;
        EXPECT_EQ(out.height, c.out_height) << c.name;
        EXPECT_EQ(first_channel(out), c.want) << c.name;
    }
}

// Weights that do not add up to the area show as a plain picture that changes its value.
TEST(BoxFilter, KeepsAPlainPictureAtEveryRatio) {
    // The divided sizes below round up, so a side of 1 stays 1 and no output size is 0. They also
    // give uneven ratios: 7 becomes 4, 333 becomes 167 and 97 becomes 33, where source pixels are
    // split between neighbours and a wrong weight would move the value away from 201.
    for (const std::uint32_t width : {1U, 7U, 64U, 333U}) {
        for (const std::uint32_t height : {1U, 5U, 97U}) {
            const thumbnail_pixels picture = grey_picture(width, height, std::vector<std::uint8_t>(std::size_t{width} * height, 201));
            for (const std::uint32_t out_width : {1U, (width + 1) / 2, width}) {
                for (const std::uint32_t out_height : {1U, (height + 2) / 3, height}) {
                    const thumbnail_pixels out = box_filter(rows_of(picture), out_width, out_height);
                    ASSERT_EQ(out.pixels.size(), std::size_t{out_width} * out_height * 3);
                    EXPECT_EQ(first_channel(out), std::vector<std::uint8_t>(std::size_t{out_width} * out_height, 201))
                        << width << "x" << height << " to " << out_width << "x" << out_height;
                }
            }
        }
    }
}

// Asking for 9 columns from 3 gives 3, while the two rows are still averaged into one: (1 + 4) / 2
// = 2.5 becomes 3, and likewise 3.5 becomes 4 and 4.5 becomes 5. An output side of 0 or a picture
// without rows gives no pixels at all.
TEST(BoxFilter, NeverEnlargesAndGivesNothingForNothing) {
    const thumbnail_pixels picture = grey_picture(3, 2, {1, 2, 3, 4, 5, 6});
    const thumbnail_pixels wider = box_filter(rows_of(picture), 9, 1);
    EXPECT_EQ(wider.width, 3U);
    EXPECT_EQ(first_channel(wider), (std::vector<std::uint8_t>{3, 4, 5}));
    EXPECT_TRUE(box_filter(rows_of(picture), 0, 2).pixels.empty());
    EXPECT_TRUE(box_filter(rgb_rows{}, 4, 4).pixels.empty());
}

// The grey pictures above would hide a mix-up of channels, so here each has its own average: (200
// + 100) / 2 = 150, (0 + 50) / 2 = 25 and (10 + 30) / 2 = 20.
TEST(BoxFilter, KeepsChannelsApart) {
    thumbnail_pixels picture;
    picture.width = 2;
    picture.height = 1;
    picture.pixels = {200, 0, 10, 100, 50, 30};
    const thumbnail_pixels out = box_filter(rows_of(picture), 1, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(out.pixels.begin(), out.pixels.end()), (std::vector<std::uint8_t>{150, 25, 20}));
}

// Alpha is one more channel averaged as the colours are, and the colours do not depend on it.
TEST(BoxFilter, AveragesAlphaAsAChannelOfItsOwn) {
    thumbnail_pixels picture;
    picture.width = 3;
    picture.height = 1;
    picture.channels = 4;
    // The first pixel has alpha 0 yet its red counts in full: (200 + 100 / 2) / 1.5 = 166.7, which
    // rounds to 167. Weighting colours by alpha would give another result. The first alpha is (0 +
    // 255 / 2) / 1.5 = 85.
    picture.pixels = {200, 0, 10, 0, 100, 50, 30, 255, 0, 90, 60, 100};
    const thumbnail_pixels out = box_filter(rows_of(picture), 2, 1);
    EXPECT_EQ(out.channels, 4U);
    // 1.5 source pixels each: (a + b / 2) / 1.5 and (b / 2 + c) / 1.5.
    EXPECT_EQ(std::vector<std::uint8_t>(out.pixels.begin(), out.pixels.end()),
              (std::vector<std::uint8_t>{167, 17, 17, 85, 33, 77, 50, 152}));
}

// The area average as its definition reads, one output pixel at a time: every source pixel's
// value times the overlap of the two pixels' spans in either direction, in units where a source
// pixel is the output's length and an output pixel the source's, rounded once.
std::vector<std::uint8_t> area_average(const pixel_rows& picture, std::uint32_t width, std::uint32_t height) {
    // Both pixel grids are laid on one line of source_count * output_count units, which keeps
    // every edge a whole number. For 3 pixels to 2 the line is 6 long: source pixel 1 spans 2 to 4
    // and output pixel 0 spans 0 to 3, so they share 1 unit, while source pixel 0 shares 2.
    const auto overlap = [](std::uint64_t source, std::uint64_t output, std::uint64_t source_count,
                            std::uint64_t output_count) -> std::uint64_t {
        const std::uint64_t start = std::max(source * output_count, output * source_count);
        const std::uint64_t end = std::min((source + 1) * output_count, (output + 1) * source_count);
        // The values are unsigned, so spans that do not meet must be caught before the
        // subtraction, which would otherwise wrap to a huge weight.
        return end > start ? end - start : 0;
    };
    // Along one direction the overlaps of an output pixel add up to the source count, so the
    // products of both directions add up to this area. The divisor is therefore the same for each
    // output pixel, whatever the output size.
    const std::uint64_t area = std::uint64_t{picture.width} * picture.height;
    std::vector<std::uint8_t> out;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (std::uint32_t c = 0; c < picture.channels; ++c) {
                std::uint64_t sum = 0;
                for (std::uint32_t sy = 0; sy < picture.height; ++sy) {
                    const std::uint64_t across = overlap(sy, y, picture.height, height);
                    // A source row that does not touch the output row has weight 0, and the
                    // condition skips all of its pixels.
                    for (std::uint32_t sx = 0; across != 0 && sx < picture.width; ++sx) {
                        const std::uint8_t value =
                            picture.pixels[std::size_t{sy} * picture.stride + std::size_t{sx} * picture.channels + c];
                        sum += value * across * overlap(sx, x, picture.width, width);
                    }
                }
                // Adding half the area before the division rounds to the nearest value, with
                // halves going up. For the 4 x 4 checkerboard reduced to 2 x 2 the sum is 2040 and
                // the area 16, so (2040 + 8) / 16 = 128.
                out.push_back(static_cast<std::uint8_t>((sum + area / 2) / area));
            }
        }
    }
    return out;
}

// Noise through every ratio from a whole one to one just short of the picture, rows padded past
// their pixels, RGB and RGBA: each byte is the exact area average, whatever order the sums take.
TEST(BoxFilter, GivesTheExactAreaAverageOfNoise) {
    std::uint32_t state = 12345;
    // The fixed seed gives the same bytes on every run, so a failure can be repeated. Unsigned
    // arithmetic wraps by definition, and the byte is taken from the high bits because the low
    // bits of such a generator repeat after short periods.
    const auto noise = [&state] {
        state = state * 1103515245U + 12345U;
        return static_cast<std::uint8_t>(state >> 23);
    };
    for (const std::uint32_t channels : {3U, 4U}) {
        for (const auto& [width, height] : {std::pair{37U, 23U}, std::pair{64U, 48U}, std::pair{5U, 130U}}) {
            const std::size_t stride = std::size_t{width} * channels + 5;
            std::vector<std::uint8_t> bytes(stride * height);
            // The five padding bytes of each row get noise too, so a filter that read them as
            // pixels would give a different average.
            for (std::uint8_t& byte : bytes) {
                byte = noise();
            }
            const pixel_rows picture{bytes.data(), width, height, stride, channels};
            // No output size here exceeds its picture, even 3 x 7 for the 5 x 130 one. That
            // matters because box_filter does not enlarge, whereas area_average would compute the
            // larger size. The last pair keeps the width and reduces only the height.
            for (const auto& [out_width, out_height] : {std::pair{width, height}, std::pair{width - 1, height - 1},
                                                        std::pair{width / 2, height / 3}, std::pair{3U, 7U},
                                                        std::pair{1U, 1U}, std::pair{width, 2U}}) {
                const thumbnail_pixels out = box_filter(picture, out_width, out_height);
                ASSERT_EQ(out.channels, channels);
                EXPECT_EQ(std::vector<std::uint8_t>(out.pixels.begin(), out.pixels.end()),
                          area_average(picture, out_width, out_height))
                    << width << "x" << height << "x" << channels << " to " << out_width << "x" << out_height;
            }
        }
    }
}

// A column of 16,843,010 white rows (one row of bytes, stride 0) adds up past 32 bits in every
// output row of its height or less: the sums must not wrap.
TEST(BoxFilter, SumsATallPictureWithoutWrapping) {
    const std::uint8_t white[4] = {255, 255, 255, 255};
    // This is the smallest height whose white sum no longer fits 32 bits: 16,843,010 * 255 =
    // 4,294,967,550, which is 254 past the largest 32-bit value plus one.
    const std::uint32_t tall = 16843010;
    // With a stride of 0 each row is read from the same four bytes, so the tall picture takes no
    // memory of its own.
    const pixel_rows picture{white, 1, tall, 0, 4};
    for (const std::uint32_t out_height : {1U, 3U}) {
        const thumbnail_pixels out = box_filter(picture, 1, out_height);
        EXPECT_EQ(std::vector<std::uint8_t>(out.pixels.begin(), out.pixels.end()),
                  std::vector<std::uint8_t>(std::size_t{out_height} * 4, 255))
            << out_height;
    }
}

// Collects `count` neighbouring channels of each pixel, starting at channel `first`, and leaves
// out row padding. It goes by the picture's own stride and channel count, so RGB and RGBA pictures
// can be compared. `first + count` must not exceed the channel count, or bytes of the next pixel
// are taken.
std::vector<std::uint8_t> channels_of(const pixel_rows& rows, std::size_t first, std::size_t count) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t y = 0; y < rows.height; ++y) {
        const std::uint8_t* row = rows.pixels + std::size_t{y} * rows.stride;
        for (std::uint32_t x = 0; x < rows.width; ++x) {
            out.insert(out.end(), row + std::size_t{x} * rows.channels + first,
                       row + std::size_t{x} * rows.channels + first + count);
        }
    }
    return out;
}

// Every kind with alpha: kept, it is the picture's own averaged down as a grey picture would be,
// and the colours are those of the thumbnail without it.
TEST(MakeThumbnail, KeepsAlphaBesideTheSameColours) {
    for (const fixture::alpha_case& c : fixture::alpha_cases()) {
        for (const std::uint32_t longest : {256U, 7U}) {
            const thumbnail_result plain = make_thumbnail(c.file, longest);
            const thumbnail_result kept = make_thumbnail(c.file, longest, thumbnail_memory_cap, thumbnail_alpha::kept);
            // Both pictures are dereferenced below, so the test has to stop here if either is
            // empty; the errors then say why.
            ASSERT_TRUE(plain.picture && kept.picture) << c.name << ": " << plain.error << kept.error;
            EXPECT_EQ(plain.picture->channels, 3U) << c.name;
            ASSERT_EQ(kept.picture->channels, 4U) << c.name;
            EXPECT_EQ(kept.picture->width, plain.picture->width) << c.name;
            EXPECT_EQ(kept.picture->height, plain.picture->height) << c.name;
            EXPECT_EQ(channels_of(*kept.picture, 0, 3), channels_of(*plain.picture, 0, 3)) << c.name << " at " << longest;
            // The expected alpha goes through box_filter itself, at the size the thumbnail came
            // out with. This checks that alpha is scaled like the colours, and relies on the
            // BoxFilter tests for the averages being right.
            const thumbnail_pixels alpha = box_filter(rows_of(grey_picture(fixture::alpha_width, fixture::alpha_height, c.alpha)),
                                                      kept.picture->width, kept.picture->height);
            EXPECT_EQ(channels_of(*kept.picture, 3, 1), first_channel(alpha)) << c.name << " at " << longest;
        }
    }
}

// Asking to keep alpha does not add a channel by itself: a picture without any still comes back
// with three.
TEST(MakeThumbnail, AnOpaquePictureStaysRgbWithAlphaKept) {
    fixture::picture p;
    p.width = 9;
    p.height = 4;
    p.plane_count = 2;
    p.palette = {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    p.values.assign(9 * 4, 3);
    const thumbnail_result kept = make_thumbnail(fixture::ilbm_file(p), 256, thumbnail_memory_cap, thumbnail_alpha::kept);
    ASSERT_TRUE(kept.picture) << kept.error;
    EXPECT_EQ(kept.picture->channels, 3U);
}

// Works out the exact cap at which make_thumbnail accepts a file without keeping alpha: the need
// of decoding plus the file's own bytes. The file is opened but not decoded. One that cannot be
// opened gives 0, which the ASSERT_GT checks below turn into a failure.
std::uint64_t memory_need(std::span<const std::uint8_t> file) {
    note_list notes;
    const std::optional<opened_picture> opened = open_picture(file, notes);
    return opened ? decode_memory_need(*opened) + file.size() : 0;
}

// The refusal comes from the header alone: the body here is far too short to decode.
TEST(MakeThumbnail, RefusesAPictureOverTheMemoryCapBeforeDecoding) {
    fixture::bytes chunks = fixture::chunk("BMHD", fixture::bmhd({65535, 65535, 24, 0, 1, 1, 1}));
    fixture::append(chunks, fixture::chunk("BODY", fixture::bytes(16, 0)));
    const fixture::bytes file = fixture::form("ILBM", chunks);
    const std::uint64_t need = memory_need(file);
    // The first factor is widened to 64 bits because the product, 12,884,508,675, does not fit in
    // 32.
    ASSERT_GT(need, std::uint64_t{65535} * 65535 * 3);
    const thumbnail_result result = make_thumbnail(file, 256);
    EXPECT_FALSE(result.picture);
    // The need is rounded up to whole MiB by adding one byte less than a MiB before the shift. The
    // 512 is written out, so it has to match the limit used when a call passes no cap.
    EXPECT_EQ(result.error, "The picture needs " + std::to_string((need + (1U << 20) - 1) >> 20) +
                                " MiB to decode, more than the limit of 512 MiB: 65535 x 65535.");
}

TEST(MakeThumbnail, TheCapCountsTheFileAndTheDecoding) {
    fixture::picture p;
    p.width = 64;
    p.height = 64;
    p.plane_count = 1;
    p.values.assign(64 * 64, 1);
    const fixture::bytes file = fixture::ilbm_file(p);
    const std::uint64_t need = memory_need(file);
    // The need must exceed the file and the 12,288 bytes of RGB pixels together, so that neither
    // has been left out of the count.
    ASSERT_GT(need, file.size() + 64 * 64 * 3);
    // The limit is inclusive: a cap equal to the need passes, and one byte less is refused.
    EXPECT_TRUE(make_thumbnail(file, 16, need).picture);
    const thumbnail_result refused = make_thumbnail(file, 16, need - 1);
    EXPECT_FALSE(refused.picture);
    EXPECT_NE(refused.error.find("more than the limit"), std::string::npos) << refused.error;
}

// Alpha takes a fourth byte a pixel: a cap that holds the colours alone refuses it, with the need in RGBA.
TEST(MakeThumbnail, TheCapCountsAlphaWhenKept) {
    const fixture::bytes file = fixture::alpha_cases().front().file;
    const std::uint64_t rgb_need = memory_need(file);
    // The same cap must first succeed without alpha, so that the refusal below can only come from
    // the extra channel.
    ASSERT_TRUE(make_thumbnail(file, 16, rgb_need).picture);
    const thumbnail_result refused = make_thumbnail(file, 16, rgb_need, thumbnail_alpha::kept);
    EXPECT_FALSE(refused.picture);
    EXPECT_NE(refused.error.find("more than the limit"), std::string::npos) << refused.error;
}

}  // namespace
