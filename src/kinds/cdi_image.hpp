#pragma once
// CD-i FORM IMAG (Philips CD-i pictures): registers of a colour table one byte or
// nibble a pixel (CLUT8, CLUT7, CLUT4), run-length registers (RL7), or luminance
// and chroma deltas a pixel pair (DYUV).
#include <array>
#include <cstdint>
#include <optional>

#include "iff/picture_form.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// How a CD-i IMAG's pixels are coded and laid out.
struct cdi_layout {
    std::uint16_t model = 0;        // the IHDR's model number: CLUT8, CLUT7, CLUT4, RL7 or DYUV
    std::uint64_t row_stride = 0;   // bytes from one stored row to the next (not RL7)
    bool start_per_row = false;     // DYUV: each row's start values in YUVS
    std::uint8_t start_y = 0;       // DYUV: the start values of every row without its own
    std::uint8_t start_u = 0;
    std::uint8_t start_v = 0;
};

// The chunks it reads through the index.
inline constexpr std::array<fourcc, 5> cdi_image_chunk_ids = {ids::ihdr, ids::ipar, ids::plte, ids::yuvs, ids::idat};

std::optional<picture_header> read_cdi_image_header(const picture_form& form, note_list& notes);
bool decode_cdi_image(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes);

}  // namespace vexlora::detail
