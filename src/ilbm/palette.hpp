#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "console/console.hpp"
#include "ilbm/bitmap_header.hpp"
#include "ilbm/chunk_index.hpp"
#include "ilbm/image_types.hpp"

using palette = std::vector<rgb_entry>;

// 2^plane_count entries, but only the first 256 can ever be selected by the
// 8-bit pixel index, so no more are held; 32 planes and more have none.
std::size_t palette_length(const bitmap_header& header);

std::optional<palette> build_palette(const chunk_index& index, const bitmap_header& header, console_log& log);

// Extra half-bright: entries 32 to 63 are entries 0 to 31 at half intensity,
// whatever CMAP held there.
void make_half_bright(palette& colours);
