// The C face's RGBA layout, which spreads packed RGB out in place: at the packed stride and at
// a longer odd one, into the caller's bytes and into the library's image, every pixel's colour
// is the RGB layout's and its alpha the one the file gives (255 without alpha), for pictures of
// every kind with alpha and an opaque one, all of an odd width.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/alpha_builder.hpp"
#include "vexlora/vexlora.hpp"

namespace {

std::vector<fixture::alpha_case> layout_cases() {
    std::vector<fixture::alpha_case> cases = fixture::alpha_cases();
    fixture::picture opaque = fixture::alpha_indexed(4);
    cases.push_back({"ilbm_opaque", fixture::ilbm_file(opaque),
                     std::vector<std::uint8_t>(std::size_t{opaque.width} * opaque.height, 255)});
    return cases;
}

class face_layout : public testing::TestWithParam<fixture::alpha_case> {};

TEST_P(face_layout, rgba_at_any_stride_is_the_rgb_beside_the_files_alpha) {
    const fixture::alpha_case& sample = GetParam();
    const vexlora::picture_ptr picture = vexlora::make_picture();
    ASSERT_EQ(vexlora_open(picture.get(), sample.file.data(), sample.file.size(), nullptr, 0, 0), VEXLORA_OK)
        << vexlora_notes_first_error(vexlora_picture_notes(picture.get()));
    const std::size_t width = vexlora_width(picture.get());
    const std::size_t height = vexlora_height(picture.get());
    ASSERT_EQ(width % 2, 1U);
    std::vector<std::uint8_t> rgb(width * height * 3);
    ASSERT_EQ(vexlora_decode(picture.get(), VEXLORA_RGB8, rgb.data(), width * 3, rgb.size()), VEXLORA_OK);

    const auto expect_rgba = [&](const std::uint8_t* pixels, std::size_t stride, const std::string& where) {
        for (std::size_t y = 0; y < height; ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint8_t* pixel = pixels + y * stride + x * 4;
                const std::uint8_t* colour = rgb.data() + (y * width + x) * 3;
                ASSERT_EQ(std::vector<std::uint8_t>(pixel, pixel + 3), std::vector<std::uint8_t>(colour, colour + 3))
                    << where << ", pixel " << x << ", " << y;
                ASSERT_EQ(pixel[3], sample.alpha[y * width + x]) << where << ", pixel " << x << ", " << y;
            }
        }
    };
    for (const std::size_t stride : {width * 4, width * 4 + 3}) {
        std::vector<std::uint8_t> rgba(stride * (height - 1) + width * 4, 0xA5);
        ASSERT_EQ(vexlora_decode(picture.get(), VEXLORA_RGBA8, rgba.data(), stride, rgba.size()), VEXLORA_OK);
        expect_rgba(rgba.data(), stride, "stride " + std::to_string(stride));
    }
    const vexlora::image_ptr image = vexlora::decode_image(picture.get(), VEXLORA_RGBA8);
    ASSERT_TRUE(image);
    ASSERT_EQ(vexlora_image_stride(image.get()), width * 4);
    expect_rgba(vexlora_image_pixels(image.get()), width * 4, "the library's image");
}

INSTANTIATE_TEST_SUITE_P(kinds, face_layout, testing::ValuesIn(layout_cases()),
                         [](const testing::TestParamInfo<fixture::alpha_case>& info) { return info.param.name; });

}  // namespace
