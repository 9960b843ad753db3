#pragma once
#include "image/rgb_image.hpp"

// Every row repeated once: twice the height, the same width.
rgb_image double_rows(const rgb_image& picture);
