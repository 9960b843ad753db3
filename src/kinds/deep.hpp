#pragma once
// FORM DEEP and FORM TVPP (TVPaint): chunky pixels of typed elements (red,
// green, blue, alpha...) of 8 or 16 bits, raw, in pixel runs or TVDC deltas.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "iff/picture_form.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// How a DEEP pixel is laid out: which bytes carry red, green and blue.
struct deep_layout {
    std::uint16_t compression = 0;  // 0 none, 1 pixel runs, 5 TVDC deltas
    bool wide_elements = false;     // any element of 16 bits
    bool has_alpha = false;         // an alpha element (type 4 or 17), at alpha_at
    std::size_t element_count = 0;
    std::size_t pixel_bytes = 0;
    std::size_t red_at = 0;         // byte offsets within a pixel: the high byte of a 16-bit element
    std::size_t green_at = 0;
    std::size_t blue_at = 0;
    std::size_t alpha_at = 0;
};

// The chunks it reads through the index.
inline constexpr std::array<fourcc, 5> deep_chunk_ids = {ids::dgbl, ids::dpel, ids::dloc, ids::tvdc, ids::dbod};

std::optional<picture_header> read_deep_header(const picture_form& form, note_list& notes);
bool decode_deep(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes);

}  // namespace vexlora::detail
