#pragma once
#include "memory/picture_allocator.hpp"
#include "png_output/png_output.hpp"

// Every row repeated once: twice the height, the same width, rows packed.
byte_buffer double_rows(const rgb_rows& picture);
