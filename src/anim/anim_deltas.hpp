#pragma once
// The DLTA chunks of ANIM frames: each changes a copy of an earlier frame's
// planes into the next frame's.
#include <cstdint>
#include <span>

#include "ilbm/bitmap_header.hpp"
#include "ilbm/plane_buffers.hpp"

namespace vexlora::detail {

// Operations of ANHD that change planes through a DLTA.
constexpr std::uint8_t long_delta = 2;
constexpr std::uint8_t short_delta = 3;
constexpr std::uint8_t general_delta = 4;
constexpr std::uint8_t byte_vertical_delta = 5;
constexpr std::uint8_t stereo_delta = 6;
constexpr std::uint8_t short_long_vertical_delta = 7;
constexpr std::uint8_t word_vertical_delta = 8;
constexpr std::uint8_t sculpt_delta = 74;         // 'J'
constexpr std::uint8_t word_column_delta = 108;  // 'l'

// Writers leave garbage in ANHD's bits: a value with a bit the operation does
// not define reads as 0.
std::uint32_t counted_bits(std::uint8_t operation, std::uint32_t bits);

// Whether apply_delta reads the operation with these bits (of operation 4 only
// its run-length lists down the columns, in words).
bool is_delta_operation(std::uint8_t operation, std::uint32_t bits);

// Applies the DLTA to `planes` (laid out as plane_buffers keeps them). Writes
// down a column past the picture's last row are dropped; false when the data
// runs out, or points outside the chunk or the planes, with what was applied
// before kept.
bool apply_delta(std::uint8_t operation, std::uint32_t bits, std::span<const std::uint8_t> dlta,
                 const bitmap_header& bitmap, plane_buffers& planes);

}  // namespace vexlora::detail
