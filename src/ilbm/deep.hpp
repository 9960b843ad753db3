#pragma once
// FORM DEEP and FORM TVPP (TVPaint): chunky pixels of typed elements (red,
// green, blue, alpha...) of 8 or 16 bits, raw, in pixel runs or TVDC deltas.
#include <optional>

#include "console/console.hpp"
#include "iff/picture_form.hpp"
#include "ilbm/picture_header.hpp"
#include "image/rgb_image.hpp"

std::optional<picture_header> read_deep_header(const picture_form& form, console_log& log);
std::optional<rgb_image> decode_deep(const picture_form& form, const picture_header& header, console_log& log);
