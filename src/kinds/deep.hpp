#pragma once
// FORM DEEP and FORM TVPP (TVPaint): chunky pixels of typed elements (red,
// green, blue, alpha...) of 8 or 16 bits, raw, in pixel runs or TVDC deltas.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "iff/picture_form.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "notes/notes.hpp"

std::optional<picture_header> read_deep_header(const picture_form& form, note_list& notes);
bool decode_deep(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes);
