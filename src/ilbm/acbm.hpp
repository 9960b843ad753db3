#pragma once
// FORM ACBM (AmigaBASIC): whole bit planes one after the other in ABIT, uncompressed.
#include <optional>

#include "console/console.hpp"
#include "iff/picture_form.hpp"
#include "ilbm/picture_header.hpp"
#include "ilbm/plane_buffers.hpp"
#include "image/rgb_image.hpp"

bool read_abit_planes(const chunk_index& index, const bitmap_header& header, plane_buffers& planes, console_log& log);

std::optional<picture_header> read_acbm_header(const picture_form& form, console_log& log);
std::optional<rgb_image> decode_acbm(const picture_form& form, const picture_header& header, console_log& log);
