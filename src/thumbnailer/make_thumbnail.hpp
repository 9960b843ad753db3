#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "png_output/png_output.hpp"
#include "thumbnailer/box_filter.hpp"
#include "vexlora/vexlora.hpp"

// The most a thumbnail may take: the file's bytes and what decoding holds. A file manager
// runs thumbnailers unattended over whole folders, several at once, so one hostile header
// must not take the machine's memory; 512 MiB still holds a 8192 x 8192 true-colour
// picture, twice the largest any real IFF file here needs.
inline constexpr std::uint64_t thumbnail_memory_cap = std::uint64_t{512} << 20;

// Whether a picture's alpha (a mask, a transparent colour, an alpha channel) comes along.
enum class thumbnail_alpha : std::uint8_t { dropped, kept };

struct thumbnail_result {
    vexlora::image_ptr decoded;         // the picture, when it is no larger than the thumbnail
    thumbnail_pixels scaled;            // or the picture averaged down
    std::optional<pixel_rows> picture;  // the thumbnail, in one of the two: RGB, or RGBA when kept alpha there is
    std::string error;                  // one plain line when there is no picture
};

// The file's picture as shown on its machine, its longer side at most `longest`, averaged
// down from the decoded pixels. Decoding is refused before it starts when the file and
// decoding together would pass `memory_cap`. The colours are the same with alpha kept or not.
thumbnail_result make_thumbnail(std::span<const std::uint8_t> file, std::uint32_t longest,
                                std::uint64_t memory_cap = thumbnail_memory_cap,
                                thumbnail_alpha alpha = thumbnail_alpha::dropped);
