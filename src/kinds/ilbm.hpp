#pragma once
// FORM ILBM: interleaved bit planes, raw, ByteRun1 or Atari ST columns.
#include <optional>

#include "iff/picture_form.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "notes/notes.hpp"

// The header of a bit-plane picture (ILBM, ACBM): its planes are the working memory.
picture_header bitplane_header(const chunk_index& index, const bitmap_header& bitmap);

std::optional<picture_header> read_ilbm_header(const picture_form& form, note_list& notes);
bool decode_ilbm(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes);
