#pragma once
// The picture every decoder ends in and the output takes: the one type both sides know.
#include <cstdint>

#include "image/picture_allocator.hpp"

// width x height x 3 bytes: rows top to bottom, pixels left to right, red green blue.
using rgb_pixels = byte_buffer;

struct rgb_image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    rgb_pixels pixels;
    // width x height bytes in the pixels' order, 0 transparent to 255 opaque: only
    // when decoding was asked for alpha and the picture has some; empty otherwise.
    byte_buffer alpha{};
};
