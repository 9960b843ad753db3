#pragma once
// One picture's whole decoding, on the file's bytes in memory.
#include <cstdint>
#include <optional>
#include <span>

#include "console/console.hpp"
#include "ilbm/image_types.hpp"

struct decoded_picture {
    rgb_pixels pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;  // the output height: the header's height times the scale
};

// Prints its own messages and returns nothing on failure. May throw the
// standard library's exceptions (memory); the caller reports them.
std::optional<decoded_picture> decode_picture(std::span<const std::uint8_t> file, int scale, console_log& log);
