#pragma once
// FORM PBM (DPaint PC): chunky, one byte a pixel, each row padded to an even width.
#include <optional>

#include "console/console.hpp"
#include "iff/picture_form.hpp"
#include "ilbm/picture_header.hpp"
#include "image/rgb_image.hpp"

std::optional<picture_header> read_pbm_header(const picture_form& form, console_log& log);
std::optional<rgb_image> decode_pbm(const picture_form& form, const picture_header& header, console_log& log);
