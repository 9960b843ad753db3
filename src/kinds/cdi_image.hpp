#pragma once
// CD-i FORM IMAG (Philips Green Book): registers of a colour table one byte or
// nibble a pixel (CLUT8, CLUT7, CLUT4), run-length registers (RL7), or luminance
// and chroma deltas a pixel pair (DYUV).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "iff/picture_form.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "notes/notes.hpp"

std::optional<picture_header> read_cdi_image_header(const picture_form& form, note_list& notes);
std::optional<rgb_image> decode_cdi_image(const picture_form& form, const picture_header& header,
                                          const decode_options& options, note_list& notes);

// DYUV's colours of `count` pixels from their Y, U and V, in double precision,
// each channel rounded half up and clamped; nothing past them is written. The
// arrays must not overlap.
void dyuv_colours(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::size_t count,
                  std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue);
