#pragma once
#include <cstdint>
#include <vector>

struct rgb_entry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// width x height x 3 bytes: rows top to bottom, pixels left to right, red green blue.
using rgb_pixels = std::vector<std::uint8_t>;
