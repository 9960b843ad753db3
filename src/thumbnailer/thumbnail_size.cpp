/*
 * Works out a thumbnail's size in two steps: pixel aspect first, then the limit on the longer
 * side. Both steps only shrink, so a small picture keeps its size.
 */
#include "thumbnailer/thumbnail_size.hpp"

#include <algorithm>

namespace {

// value * numerator / denominator to the nearest integer, at least 1; all in 64 bits.
std::uint64_t scaled(std::uint64_t value, std::uint64_t numerator, std::uint64_t denominator) {
    // The floor of 1 keeps thin pictures alive: 2 rows scaled by 128 / 1000 would round to 0.
    return std::max<std::uint64_t>(1, (value * numerator + denominator / 2) / denominator);
}

// A zero or a ratio beyond widest_pixel_aspect fails, and the pixels then count as square.
bool plausible_aspect(std::uint16_t x_aspect, std::uint16_t y_aspect) {
    return x_aspect != 0 && y_aspect != 0 && std::uint32_t{x_aspect} <= widest_pixel_aspect * y_aspect &&
           std::uint32_t{y_aspect} <= widest_pixel_aspect * x_aspect;
}

}  // namespace

thumbnail_size fit_thumbnail(std::uint32_t width, std::uint32_t height, std::uint16_t x_aspect,
                             std::uint16_t y_aspect, std::uint32_t longest) {
    if (width == 0 || height == 0 || longest == 0) {
        return {};
    }
    std::uint64_t shown_width = width;
    std::uint64_t shown_height = height;
    if (plausible_aspect(x_aspect, y_aspect)) {
        if (x_aspect > y_aspect) {
            shown_height = scaled(height, y_aspect, x_aspect);
        } else {
            // For 640 x 200 at aspect 5:11, the width becomes 291; a limit of 128 then gives 128 x
            // 88.
            shown_width = scaled(width, x_aspect, y_aspect);
        }
    }
    const std::uint64_t longer = std::max(shown_width, shown_height);
    if (longer > longest) {
        shown_width = scaled(shown_width, longest, longer);
        shown_height = scaled(shown_height, longest, longer);
    }
    // Both are at most the picture's sides by construction; the casts cannot narrow.
    return {static_cast<std::uint32_t>(shown_width), static_cast<std::uint32_t>(shown_height)};
}
