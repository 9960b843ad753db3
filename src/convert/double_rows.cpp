/*
 * Copies each source row, found through the stride, to two neighbouring packed rows: at width 2 a
 * row is 6 bytes, so row 1 goes to offsets 12 and 18.
 */
#include "convert/double_rows.hpp"

#include <cstring>

byte_buffer double_rows(const rgb_rows& picture) {
    const std::size_t row_size = std::size_t{picture.width} * 3;
    byte_buffer doubled(row_size * picture.height * 2);
    // At width 0 the buffer is empty and its data may be null, which memcpy must not be given.
    if (row_size == 0) {
        return doubled;
    }
    for (std::size_t y = 0; y < picture.height; ++y) {
        const std::uint8_t* source = picture.pixels + y * picture.stride;
        std::memcpy(doubled.data() + 2 * y * row_size, source, row_size);
        std::memcpy(doubled.data() + (2 * y + 1) * row_size, source, row_size);
    }
    return doubled;
}
