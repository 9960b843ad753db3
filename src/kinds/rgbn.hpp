#pragma once
// FORM RGBN and FORM RGB8 (Impulse): true colour as a stream of runs, each a
// colour and a repeat count, flowing across row ends.
#include <array>
#include <optional>

#include "iff/picture_form.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// The chunks it reads through the index.
inline constexpr std::array<fourcc, 2> rgbn_chunk_ids = {ids::bmhd, ids::body};

std::optional<picture_header> read_rgbn_header(const picture_form& form, note_list& notes);
bool decode_rgbn(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes);

}  // namespace vexlora::detail
