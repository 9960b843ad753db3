/*
 * Checks that double_rows writes each source row twice with no gap between rows, whatever the
 * source stride, and that a picture without width or height gives an empty buffer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "convert/double_rows.hpp"

namespace {

TEST(double_rows, EveryRowTwiceFromAnyStride) {
    // Two rows of three pixels, four bytes of padding after each.
    const std::vector<std::uint8_t> padded = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0, 0,
                                              11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0, 0};
    const std::vector<std::uint8_t> a = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<std::uint8_t> b = {11, 12, 13, 14, 15, 16, 17, 18, 19};
    byte_buffer expected;
    for (const std::vector<std::uint8_t>* row : {&a, &a, &b, &b}) {
        expected.insert(expected.end(), row->begin(), row->end());
    }
    // The stride of 13 is 9 pixel bytes plus 4 of padding, none of which may reach the result.
    EXPECT_EQ(double_rows({padded.data(), 3, 2, 13}), expected);
}

TEST(double_rows, EmptyPicturesStayEmpty) {
    EXPECT_TRUE(double_rows({nullptr, 0, 4, 0}).empty());
    EXPECT_TRUE(double_rows({nullptr, 4, 0, 12}).empty());
}

}  // namespace
