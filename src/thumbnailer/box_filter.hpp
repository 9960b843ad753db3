#pragma once
#include <cstdint>

#include "image/rgb_image.hpp"

// The picture reduced to width x height by area averaging: each output pixel is the mean of the
// source area it covers, source pixels on its edges counted by the fraction of them inside,
// rounded to the nearest value. A side larger than the picture's is taken as the picture's; an
// empty picture, or a side of 0, gives an empty picture.
rgb_image box_filter(const rgb_image& picture, std::uint32_t width, std::uint32_t height);
