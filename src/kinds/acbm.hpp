#pragma once
// FORM ACBM (AmigaBASIC): whole bit planes one after the other in ABIT, uncompressed.
#include <array>
#include <optional>

#include "iff/picture_form.hpp"
#include "ilbm/bitplane_picture.hpp"
#include "ilbm/plane_buffers.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// The chunks it reads through the index.
inline constexpr auto acbm_chunk_ids = joined_ids(indexed_picture_chunk_ids, std::array{ids::abit});

bool read_abit_planes(const chunk_index& index, const bitmap_header& header, plane_buffers& planes, note_list& notes);

// Its plane filler, whatever the BMHD: ABIT is never compressed.
plane_filler acbm_plane_filler(const bitmap_header& bitmap);

std::optional<picture_header> read_acbm_header(const picture_form& form, note_list& notes);
bool decode_acbm(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes);

}  // namespace vexlora::detail
