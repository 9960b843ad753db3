#pragma once
// FORM PBM (DPaint PC): chunky, one byte a pixel, each row padded to an even width.
#include <array>
#include <optional>

#include "iff/picture_form.hpp"
#include "ilbm/bitplane_picture.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// The chunks it reads through the index.
inline constexpr auto pbm_chunk_ids = joined_ids(indexed_picture_chunk_ids, std::array{ids::body});

std::optional<picture_header> read_pbm_header(const picture_form& form, note_list& notes);
bool decode_pbm(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes);

}  // namespace vexlora::detail
