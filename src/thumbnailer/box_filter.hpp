#pragma once
#include <cstddef>
#include <cstdint>

#include "memory/picture_allocator.hpp"
#include "png_output/png_output.hpp"

// Rows of 3 (RGB) or 4 (RGBA, alpha not premultiplied) bytes a pixel, `stride` bytes apart.
struct pixel_rows {
    const std::uint8_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t stride = 0;
    std::uint32_t channels = 3;
};

inline pixel_rows pixel_rows_of(const rgb_rows& rows) { return {rows.pixels, rows.width, rows.height, rows.stride, 3}; }

// The thumbnailer's own pixels, rows packed, `channels` bytes a pixel.
struct thumbnail_pixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 3;
    byte_buffer pixels;
};

inline pixel_rows rows_of(const thumbnail_pixels& picture) {
    return {picture.pixels.data(), picture.width, picture.height, std::size_t{picture.width} * picture.channels,
            picture.channels};
}

// The picture reduced to width x height by area averaging: each output pixel is the mean of the
// source area it covers, source pixels on its edges counted by the fraction of them inside,
// rounded to the nearest value; every channel alone, alpha as the colours. A side larger than the
// picture's is taken as the picture's; an empty picture, or a side of 0, gives an empty picture.
thumbnail_pixels box_filter(const pixel_rows& picture, std::uint32_t width, std::uint32_t height);

inline thumbnail_pixels box_filter(const rgb_rows& picture, std::uint32_t width, std::uint32_t height) {
    return box_filter(pixel_rows_of(picture), width, height);
}
