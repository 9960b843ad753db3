#pragma once
// Bit planes to 24-bit RGB, and the optional vertical doubling.
#include "ilbm/bitmap_header.hpp"
#include "ilbm/image_types.hpp"
#include "ilbm/palette.hpp"
#include "ilbm/plane_buffers.hpp"

// 24 planes are true colour (planes 0-7 red, 8-15 green, 16-23 blue, least
// significant bit first); any other count indexes the palette with planes 0-7.
rgb_pixels planes_to_rgb(const plane_buffers& planes, const bitmap_header& header, const palette& colours);

// Every row repeated once: twice the height, the same width.
rgb_pixels double_rows(const rgb_pixels& pixels, const bitmap_header& header);
