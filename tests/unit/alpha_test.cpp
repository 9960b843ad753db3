// Alpha of every kind that has some, through the library's public entry points:
// the bytes each fixture's mask, transparent colour or channel says, RGB the
// same as without alpha, and the memory need counting them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/picture_library.hpp"
#include "support/alpha_builder.hpp"

using namespace vexlora::detail;

namespace {

// Each parameter brings a complete file, the alpha bytes expected from it and a name for the test.
class alpha_kinds : public testing::TestWithParam<fixture::alpha_case> {};

TEST_P(alpha_kinds, decodes_the_alpha_the_file_gives_beside_unchanged_rgb) {
    const fixture::alpha_case& sample = GetParam();
    note_list notes;
    const std::optional<opened_picture> picture = open_picture(sample.file, notes);
    ASSERT_TRUE(picture) << first_error(notes);
    EXPECT_TRUE(picture->header.has_alpha);
    // Widened before multiplying, so the product is computed in 64 bits. Alpha takes one byte per
    // pixel, hence the least extra memory the next check accepts.
    const std::uint64_t pixels = std::uint64_t{picture->header.width} * picture->header.height;
    EXPECT_GE(decode_memory_need(*picture, {.alpha = true}), decode_memory_need(*picture) + pixels);

    // The same opened picture is decoded twice, without and with alpha. Both runs add to one note
    // list, so the check that it is empty covers opening and both decodes.
    const std::optional<rgb_image> plain = decode_picture(*picture, notes);
    const std::optional<rgb_image> with_alpha = decode_picture(*picture, {.alpha = true}, notes);
    ASSERT_TRUE(plain && with_alpha) << first_error(notes);
    EXPECT_TRUE(notes.empty()) << notes.front().text;
    EXPECT_TRUE(plain->alpha.empty());
    // The form of std::equal with both ends also fails when the lengths differ.
    EXPECT_TRUE(std::equal(plain->pixels.begin(), plain->pixels.end(), with_alpha->pixels.begin(),
                           with_alpha->pixels.end()));
    EXPECT_EQ(std::vector<std::uint8_t>(with_alpha->alpha.begin(), with_alpha->alpha.end()), sample.alpha);
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, so a new
// alpha_case has to be named accordingly.
INSTANTIATE_TEST_SUITE_P(kinds, alpha_kinds, testing::ValuesIn(fixture::alpha_cases()),
                         [](const testing::TestParamInfo<fixture::alpha_case>& info) { return info.param.name; });

// Writes the picture with a chosen masking value and plane count, whether or not the two make
// sense together. The picture is taken by value, so the caller's plane count stays as it was and
// one picture serves several cases.
fixture::bytes with_masking(fixture::picture p, std::uint8_t masking, std::uint8_t planes) {
    p.plane_count = planes;
    fixture::bytes chunks = fixture::property_chunks(p, masking, 1);
    fixture::append(chunks, fixture::chunk("BODY", fixture::body(fixture::planes_from_values(p.width, p.height, planes,
                                                                                              p.values),
                                                                  p.width, p.height)));
    return fixture::form("ILBM", chunks);
}

// Where a header's masking means nothing for the picture, decoding gives no alpha.
TEST(alpha_kinds, none_where_the_picture_has_none) {
    const fixture::picture p = fixture::alpha_indexed(4);
    // Three pixels in one row with three 8-bit elements each, which makes the nine data bytes.
    fixture::deep_picture deep{3, 1, {{1, 8}, {2, 8}, {3, 8}}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    const std::vector<std::pair<std::string, fixture::bytes>> files = {
        {"no masking", with_masking(p, 0, 4)},
        {"a transparent colour in true colour", with_masking(p, 2, 24)},
        {"48 planes", with_masking(p, 0, 48)},
        {"lasso masking", with_masking(p, 3, 4)},
        {"DEEP of red, green and blue", fixture::deep_file(deep)},
    };
    for (const auto& [name, file] : files) {
        note_list notes;
        const std::optional<opened_picture> picture = open_picture(file, notes);
        ASSERT_TRUE(picture) << name << ": " << first_error(notes);
        EXPECT_FALSE(picture->header.has_alpha) << name;
        // Asking for alpha must cost nothing here: the need is equal, not merely close. The decode
        // below still has to succeed, with its alpha left empty.
        EXPECT_EQ(decode_memory_need(*picture, {.alpha = true}), decode_memory_need(*picture)) << name;
        const std::optional<rgb_image> pixels = decode_picture(*picture, {.alpha = true}, notes);
        ASSERT_TRUE(pixels) << name;
        EXPECT_TRUE(pixels->alpha.empty()) << name;
    }
}

}  // namespace
