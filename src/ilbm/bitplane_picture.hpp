#pragma once
// What every kind of indexed pictures shares once its pixels are read: palette,
// display mode and per-line palettes, and for bit-plane kinds (ILBM, ACBM) the
// planes to RGB.
#include <optional>
#include <span>

#include "iff/picture_form.hpp"
#include "ilbm/bitmap_header.hpp"
#include "ilbm/line_palettes.hpp"
#include "ilbm/plane_buffers.hpp"
#include "image/rgb_image.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// The chunks the readers every indexed kind shares look for through the index: BMHD,
// CAMG, the palette (CMAP, or CMYK in its place) and the line palettes.
inline constexpr auto indexed_picture_chunk_ids =
    joined_ids(std::array{ids::bmhd, ids::camg, ids::cmap, ids::cmyk}, line_palette_chunk_ids);

// Fills the planes from the picture's image chunk, or fails with a note.
using plane_filler = bool (*)(const chunk_index&, const bitmap_header&, plane_buffers&, note_list&);

// Working memory of a bit-plane picture beside its pixels: the planes and the line palettes' state.
std::uint64_t bitplane_working_bytes(const chunk_index& index, const bitmap_header& bitmap);

// The per-line palettes of an indexed picture with `registers` palette entries, if it has any.
std::optional<line_palettes> picture_line_palettes(const picture_form& form, const bitmap_header& bitmap,
                                                   std::size_t registers);

// With alpha bytes to fill, the alpha planes are kept too.
bool bitplane_picture(const picture_form& form, const bitmap_header& bitmap, plane_filler fill,
                      const pixel_target& out, note_list& notes);

}  // namespace vexlora::detail
