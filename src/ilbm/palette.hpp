#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "iff/chunk_index.hpp"
#include "ilbm/bitmap_header.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

struct rgb_entry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

using palette = std::vector<rgb_entry>;

// 2^plane_count entries, but only the first 256 can ever be selected by the
// 8-bit pixel index, so no more are held; 32 planes and more have none.
std::size_t palette_length(const bitmap_header& header);

// One gun of a CMYK entry: (255 - ink)(255 - black) / 255, rounded to nearest.
std::uint8_t cmyk_gun(std::uint8_t ink, std::uint8_t black);

// From CMAP; without one, from CMYK; without either, black and white for one
// plane, or an error.
std::optional<palette> build_palette(const chunk_index& index, const bitmap_header& header, note_list& notes);

// Extra half-bright: entries 32 to 63 are entries 0 to 31 at half intensity,
// whatever CMAP held there.
void make_half_bright(palette& colours);
void halve_upper_entries(std::span<rgb_entry> colours);

}  // namespace vexlora::detail
