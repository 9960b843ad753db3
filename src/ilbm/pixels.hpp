#pragma once
// Bit planes to 24-bit RGB.
#include "ilbm/bitmap_header.hpp"
#include "ilbm/display_mode.hpp"
#include "ilbm/palette.hpp"
#include "ilbm/plane_buffers.hpp"
#include "image/rgb_image.hpp"

// 24 planes are true colour (planes 0-7 red, 8-15 green, 16-23 blue, least
// significant bit first); any other count indexes the palette with planes 0-7.
// Hold-and-modify pictures change one component of the colour held from the
// pixel to the left, or load a palette entry.
rgb_pixels planes_to_rgb(const plane_buffers& planes, const bitmap_header& header, const palette& colours,
                         display_mode mode = display_mode::indexed);
