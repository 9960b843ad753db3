#pragma once
// FORM RGFX (SView5's RawGfx): chunky pixels of 1 to 16 bytes (indices into RCOL, direct
// colour of 5, 8 or 16 bits a channel, or floats), stored plain or as one zlib stream.
#include <optional>

#include "iff/picture_form.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "notes/notes.hpp"

std::optional<picture_header> read_rgfx_header(const picture_form& form, note_list& notes);
bool decode_rgfx(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes);
