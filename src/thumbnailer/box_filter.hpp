#pragma once
#include <cstdint>

#include "image/rgb_image.hpp"

// The picture reduced to width x height (each at least 1 and at most the picture's side) by
// area averaging: each output pixel is the mean of the source area it covers, source pixels
// on its edges counted by the fraction of them inside, rounded to the nearest value.
rgb_image box_filter(const rgb_image& picture, std::uint32_t width, std::uint32_t height);
