/*
 * Builds the table of RGB entries that a picture's pixel values index. build_palette sizes the
 * table from the plane count and fills it from one source only, and entries that source doesn't
 * reach stay black. make_half_bright derives the upper entries from the lower ones, so it has to
 * run on a table already filled.
 */
#include "ilbm/palette.hpp"

#include <algorithm>
#include <span>

namespace vexlora::detail {

std::size_t palette_length(const bitmap_header& header) {
    if (header.plane_count >= 32) {
        return 0;
    }
    return header.plane_count >= 8 ? 256 : std::size_t{1} << header.plane_count;
}

std::uint8_t cmyk_gun(std::uint8_t ink, std::uint8_t black) {
    // Adding 127 before the division rounds to nearest: ink 100 and black 50 give 155 * 205 =
    // 31775, then 31902 / 255 = 125, where plain division gives 124.
    return static_cast<std::uint8_t>(((255U - ink) * (255U - black) + 127U) / 255U);
}

std::optional<palette> build_palette(const chunk_index& index, const bitmap_header& header, note_list& notes) {
    palette colours(palette_length(header));
    const chunk_ref* cmyk = index.find(ids::cmyk);
    if (!index.contains(ids::cmap) && cmyk != nullptr && cmyk->size >= 4) {
        // Only in place of a CMAP: beside one, CMYK is the same palette for print.
        const std::size_t copied = std::min(colours.size(), std::size_t{cmyk->size} / 4);
        for (std::size_t i = 0; i < copied; ++i) {
            const std::uint8_t* entry = cmyk->data + 4 * i;
            colours[i] = rgb_entry{cmyk_gun(entry[0], entry[3]), cmyk_gun(entry[1], entry[3]), cmyk_gun(entry[2], entry[3])};
        }
        return colours;
    }
    const chunk_ref cmap = find_chunk(index, ids::cmap, notes);
    if (cmap.size != 0) {
        // 4-bit colour values are used as stored; trailing bytes of a partial triple are ignored.
        const std::size_t copied = std::min(colours.size(), std::size_t{cmap.size} / 3);
        // With 3 planes and a 12-byte CMAP, 4 of the 8 entries are set.
        for (std::size_t i = 0; i < copied; ++i) {
            colours[i] = rgb_entry{cmap.data[3 * i], cmap.data[3 * i + 1], cmap.data[3 * i + 2]};
        }
        return colours;
    }
    // One plane makes a table of exactly two entries, so both writes stay in range.
    if (header.plane_count == 1) {
        colours[0] = rgb_entry{0, 0, 0};
        colours[1] = rgb_entry{255, 255, 255};
        return colours;
    }
    note_error(notes, "Palette mode but no CMAP chunk.");
    return std::nullopt;
}

void make_half_bright(palette& colours) {
    halve_upper_entries(colours);
}

}  // namespace vexlora::detail
