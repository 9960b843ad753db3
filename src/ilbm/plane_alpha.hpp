#pragma once
// Alpha of the bit-plane and chunky kinds, read beside their colours: from the
// fourth channel of 32 or 64 planes, a mask plane, or the transparent colour's index.
#include <cstdint>
#include <span>

#include "ilbm/bitmap_header.hpp"
#include "ilbm/plane_buffers.hpp"
#include "memory/picture_allocator.hpp"

namespace vexlora::detail {

// Whether the header gives alpha: a transparent colour means nothing to true colour.
bool bitmap_has_alpha(const bitmap_header& header);

// Width x height alpha bytes from planes made with their alpha planes
// (create_plane_buffers with alpha), or from the index the first 8 planes form.
void planes_to_alpha(const plane_buffers& planes, const bitmap_header& header, std::span<std::uint8_t> alpha);

// One row of chunky pixel values: 0 where the value is the transparent colour, 255 elsewhere.
void transparent_colour_alpha(std::span<const std::uint8_t> values, std::uint16_t transparent,
                              std::span<std::uint8_t> out);

}  // namespace vexlora::detail
