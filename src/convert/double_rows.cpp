/*
 * Doubles an RGB image's height by copying source row y to rows 2y and 2y + 1, so row 3 lands on 6
 * and 7.
 */
#include "convert/double_rows.hpp"

#include <cstring>

rgb_image double_rows(const rgb_image& picture) {
    const std::size_t row_size = std::size_t{picture.width} * 3;
    rgb_image doubled{picture.width, picture.height * 2, rgb_pixels(picture.pixels.size() * 2)};
    // With zero width there are no bytes to copy.
    if (row_size == 0) {
        return doubled;
    }
    for (std::size_t y = 0; y < picture.height; ++y) {
        const std::uint8_t* source = picture.pixels.data() + y * row_size;
        std::memcpy(doubled.pixels.data() + 2 * y * row_size, source, row_size);
        std::memcpy(doubled.pixels.data() + (2 * y + 1) * row_size, source, row_size);
    }
    return doubled;
}
