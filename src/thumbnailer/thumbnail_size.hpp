#pragma once
#include <cstdint>

struct thumbnail_size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Pixel aspects further from square than this are taken as damage, not as a display: the
// narrowest the Amiga had (super-hires, not interlaced) is about 1:4.4.
inline constexpr std::uint32_t widest_pixel_aspect = 8;

// The picture as the machine showed it, its pixels x_aspect wide to y_aspect tall (0 for
// square), shrunk along one side rather than stretched along the other, so that neither side
// outgrows the picture; then scaled down until its longer side is at most `longest`. Each
// side is at least 1 for a picture that has pixels, 0 x 0 for one that has none.
thumbnail_size fit_thumbnail(std::uint32_t width, std::uint32_t height, std::uint16_t x_aspect,
                             std::uint16_t y_aspect, std::uint32_t longest);
