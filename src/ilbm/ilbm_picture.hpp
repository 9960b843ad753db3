#pragma once
// FORM ILBM: interleaved bit planes (raw, ByteRun1 or Atari ST columns), and
// the part every bit-plane kind shares: palette, display mode, planes to RGB.
#include <optional>

#include "console/console.hpp"
#include "iff/picture_form.hpp"
#include "ilbm/picture_header.hpp"
#include "ilbm/plane_buffers.hpp"
#include "image/rgb_image.hpp"

// Fills the planes from the picture's image chunk, or fails with a message.
using plane_filler = bool (*)(const chunk_index&, const bitmap_header&, plane_buffers&, console_log&);

// The header of a bit-plane picture: its planes are the working memory.
picture_header bitplane_header(const chunk_index& index, const bitmap_header& bitmap);

std::optional<rgb_image> bitplane_picture(const picture_form& form, const bitmap_header& bitmap, plane_filler fill,
                                          console_log& log);

std::optional<picture_header> read_ilbm_header(const picture_form& form, console_log& log);
std::optional<rgb_image> decode_ilbm(const picture_form& form, const picture_header& header, console_log& log);
