#pragma once
#include <cstdint>

#include "memory/picture_allocator.hpp"
#include "png_output/png_output.hpp"

// The thumbnailer's own RGB pixels, rows packed.
struct thumbnail_pixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    byte_buffer pixels;
};

inline rgb_rows rows_of(const thumbnail_pixels& picture) {
    return packed_rgb(picture.pixels.data(), picture.width, picture.height);
}

// The picture reduced to width x height by area averaging: each output pixel is the mean of the
// source area it covers, source pixels on its edges counted by the fraction of them inside,
// rounded to the nearest value. A side larger than the picture's is taken as the picture's; an
// empty picture, or a side of 0, gives an empty picture.
thumbnail_pixels box_filter(const rgb_rows& picture, std::uint32_t width, std::uint32_t height);
