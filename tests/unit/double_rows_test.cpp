#include <gtest/gtest.h>

#include "convert/double_rows.hpp"

namespace {

TEST(double_rows, EveryRowTwice) {
    const rgb_pixels a = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const rgb_pixels b = {11, 12, 13, 14, 15, 16, 17, 18, 19};
    rgb_image picture{3, 2, a};
    picture.pixels.insert(picture.pixels.end(), b.begin(), b.end());
    rgb_pixels expected;
    for (const rgb_pixels* row : {&a, &a, &b, &b}) {
        expected.insert(expected.end(), row->begin(), row->end());
    }
    const rgb_image doubled = double_rows(picture);
    EXPECT_EQ(doubled.width, 3U);
    EXPECT_EQ(doubled.height, 4U);
    EXPECT_EQ(doubled.pixels, expected);
}

TEST(double_rows, EmptyPicturesStayEmpty) {
    EXPECT_TRUE(double_rows(rgb_image{0, 4, {}}).pixels.empty());
    EXPECT_TRUE(double_rows(rgb_image{4, 0, {}}).pixels.empty());
}

}  // namespace
