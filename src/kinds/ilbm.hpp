#pragma once
// FORM ILBM: interleaved bit planes, raw, ByteRun1 or Atari ST columns.
#include <array>
#include <optional>

#include "iff/picture_form.hpp"
#include "ilbm/bitplane_picture.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// The chunks it reads through the index, and those the frames of an ANIM (FORM ILBMs) carry.
inline constexpr auto ilbm_chunk_ids =
    joined_ids(indexed_picture_chunk_ids, std::array{ids::body, ids::anhd, ids::dlta, ids::dpan});

// How its BODY fills the planes: rows raw or in ByteRun1, or the Atari ST's VDAT columns.
plane_filler ilbm_plane_filler(const bitmap_header& bitmap);

// The header of a bit-plane picture (ILBM, ACBM): its planes are the working memory.
picture_header bitplane_header(const chunk_index& index, const bitmap_header& bitmap);

std::optional<picture_header> read_ilbm_header(const picture_form& form, note_list& notes);
bool decode_ilbm(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes);

}  // namespace vexlora::detail
