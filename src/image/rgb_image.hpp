#pragma once
// The picture every decoder ends in and the output takes: the one type both sides know.
#include <cstdint>
#include <span>

#include "memory/picture_allocator.hpp"

namespace vexlora::detail {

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

// Where a decoder writes a picture: width x height x 3 bytes of RGB in the order of
// rgb_pixels, zero before decoding; and, when `alpha` is not empty, width x height
// alpha bytes, every one of which the decoder writes. The bytes may be the caller's
// own, so that no picture is copied a second time.
struct pixel_target {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<std::uint8_t> rgb;
    std::span<std::uint8_t> alpha;
};

inline pixel_target target_of(rgb_image& image) { return {image.width, image.height, image.pixels, image.alpha}; }

}  // namespace vexlora::detail
