#pragma once
// The picture every decoder ends in and the output takes: the one type both sides know.
#include <cstddef>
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

// How a picture's pixels lie in their bytes: each `pixel_bytes` long, 3 (red, green, blue)
// or 4 (the same and a fourth byte, 255 from the decoder: the caller puts alpha there), rows
// `stride` bytes apart (0: packed, width x pixel_bytes).
struct pixel_layout {
    std::size_t pixel_bytes = 3;
    std::size_t stride = 0;
};

inline std::size_t row_stride(std::size_t width, const pixel_layout& layout) {
    return layout.stride != 0 ? layout.stride : width * layout.pixel_bytes;
}

// Where a decoder writes a picture: width x height pixels in `rgb`, from the first pixel to
// the end of the last row's, as `layout` lays them out. A decoder whose kind's row says it takes
// any layout writes every byte of every pixel, whatever the bytes held; the others are given
// packed RGB only, zero before decoding. When `alpha` is not empty, width x height alpha bytes,
// packed, every one of which the decoder writes. The bytes may be the caller's own, so that no
// picture is copied a second time.
struct pixel_target {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<std::uint8_t> rgb;
    std::span<std::uint8_t> alpha;
    pixel_layout layout{};
};

inline pixel_target target_of(rgb_image& image) { return {image.width, image.height, image.pixels, image.alpha}; }

}  // namespace vexlora::detail
