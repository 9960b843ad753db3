#pragma once
// CD-i FORM IMAG (Philips CD-i pictures): registers of a colour table one byte or
// nibble a pixel (CLUT8, CLUT7, CLUT4), run-length registers (RL7), or luminance
// and chroma deltas a pixel pair (DYUV).
#include <optional>

#include "iff/picture_form.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "notes/notes.hpp"

std::optional<picture_header> read_cdi_image_header(const picture_form& form, note_list& notes);
bool decode_cdi_image(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes);
