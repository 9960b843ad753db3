#pragma once
// FORM RGFX (SView5's RawGfx): chunky pixels of 1 to 16 bytes (indices into RCOL, direct
// colour of 5, 8 or 16 bits a channel, or floats), stored plain or as one zlib stream.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "iff/picture_form.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// How an RGFX pixel is stored.
struct rgfx_layout {
    std::uint32_t pixel_type = 0;  // the low bits of bitmapType: 0x001 chunky ... 0x200 float ARGB
    std::size_t pixel_bytes = 0;
    bool zlib = false;
    bool alpha_inverted = false;   // alpha runs from opaque at 0 to transparent at the top
};

// The chunks it reads through the index.
inline constexpr std::array<fourcc, 3> rgfx_chunk_ids = {ids::rghd, ids::rcol, ids::rbod};

std::optional<picture_header> read_rgfx_header(const picture_form& form, note_list& notes);
bool decode_rgfx(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes);

}  // namespace vexlora::detail
