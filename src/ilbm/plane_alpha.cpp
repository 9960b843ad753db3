/*
 * Makes one opacity byte a pixel, 0 for transparent and 255 for opaque, from stored alpha planes
 * or by comparing palette indices with the transparent colour. planes_to_alpha starts from planar
 * rows and has planes_to_bytes assemble each byte in the output buffer itself, then maps it in
 * place. transparent_colour_alpha does the same comparison for pixel values that are already
 * bytes.
 */
#include "ilbm/plane_alpha.hpp"

#include <algorithm>

namespace vexlora::detail {

namespace {

// Pixel 10 is in byte 1, shifted right by 5, as the leftmost pixel is the top bit.
unsigned plane_bit(const std::uint8_t* row, std::size_t x) {
    return (row[x / 8] >> (7 - x % 8)) & 1U;
}

// Planes from `first` on, least significant first, form one byte a pixel: the
// alpha channel's high byte, or a palette index.
void planes_to_bytes(const plane_buffers& planes, std::size_t first, std::size_t count, const bitmap_header& header,
                     std::span<std::uint8_t> out) {
    const std::size_t width = header.width;
    for (std::size_t y = 0; y < header.height; ++y) {
        // Output rows are packed at `width` bytes, while plane rows are `row_bytes` apart.
        std::uint8_t* row_out = out.data() + y * width;
        for (std::size_t p = 0; p < count; ++p) {
            const std::uint8_t* row = planes[first + p].data() + y * header.row_bytes;
            for (std::size_t x = 0; x < width; ++x) {
                // Bits are ORed in, so `out` must start zeroed; a plane with p of 8 or more falls
                // off in the cast.
                row_out[x] = static_cast<std::uint8_t>(row_out[x] | plane_bit(row, x) << p);
            }
        }
    }
}

}  // namespace

bool bitmap_has_alpha(const bitmap_header& header) {
    if (alpha_plane_count(header) > 0) {
        return true;
    }
    // A true-colour pixel has no palette index to compare.
    return header.masking == transparent_colour_mask && !is_true_colour(header);
}

void planes_to_alpha(const plane_buffers& planes, const bitmap_header& header, std::span<std::uint8_t> alpha) {
    const std::size_t stored = stored_plane_count(header);
    const std::size_t alpha_planes = alpha_plane_count(header);
    std::fill(alpha.begin(), alpha.end(), 0);
    // Alpha planes follow the stored colour planes; the size is checked because planes_to_bytes
    // indexes `planes` unchecked.
    if (alpha_planes == 8 && planes.size() >= stored + 8) {
        planes_to_bytes(planes, stored, 8, header, alpha);
    } else if (alpha_planes == 1 && planes.size() > stored) {
        planes_to_bytes(planes, stored, 1, header, alpha);
        std::transform(alpha.begin(), alpha.end(), alpha.begin(), [](std::uint8_t bit) { return bit * 255; });
    } else {
        // The index before hold-and-modify or half-bright colours it.
        planes_to_bytes(planes, 0, std::min(stored, planes.size()), header, alpha);
        // Kept at 16 bits: a transparent colour above 255 matches no index, leaving every pixel
        // opaque.
        const std::uint16_t transparent = header.transparent_colour;
        std::transform(alpha.begin(), alpha.end(), alpha.begin(),
                       [transparent](std::uint8_t index) { return index == transparent ? 0 : 255; });
    }
}

void transparent_colour_alpha(std::span<const std::uint8_t> values, std::uint16_t transparent,
                              std::span<std::uint8_t> out) {
    // `out` must be at least as long as `values`.
    std::transform(values.begin(), values.end(), out.begin(),
                   [transparent](std::uint8_t value) { return value == transparent ? 0 : 255; });
}

}  // namespace vexlora::detail
