#pragma once
// The Amiga display mode of CAMG, for the modes that change how pixels are coloured.
#include <cstdint>

#include "ilbm/bitmap_header.hpp"
#include "iff/chunk_index.hpp"

namespace vexlora::detail {

enum class display_mode : std::uint8_t { indexed, ham6, ham8, half_bright };

constexpr std::uint32_t camg_ham = 0x800;
constexpr std::uint32_t camg_half_bright = 0x80;
constexpr std::uint32_t camg_lace = 0x4;

// CAMG's mode, 0 when there is none.
std::uint32_t read_camg(const chunk_index& index);

// Looked up without a warning: most pictures have no CAMG and need none.
display_mode read_display_mode(const chunk_index& index, const bitmap_header& header);

}  // namespace vexlora::detail
