#pragma once
// ILBM compression 2, Atari ST DPaint: the BODY holds one VDAT chunk per plane,
// each filling its plane column by column, 16 pixels wide, top to bottom.
#include <cstdint>
#include <span>

#include "iff/chunk_index.hpp"
#include "ilbm/bitmap_header.hpp"
#include "ilbm/plane_buffers.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

enum class vdat_fill : std::uint8_t {
    full,
    short_of_plane,  // the data ends before the plane is full: the rest stays 0
    past_plane,      // a run goes on past the plane's last word: it is cut there
};

// Fills `plane` (row_bytes x height bytes; empty to only walk the data) from one
// VDAT chunk's data. Commands after the one that fills the plane are not carried out.
vdat_fill unpack_vdat(std::span<const std::uint8_t> vdat, std::span<std::uint8_t> plane, std::size_t row_bytes,
                 std::size_t height);

bool decode_vdat_body(const chunk_index& index, const bitmap_header& header, plane_buffers& planes, note_list& notes);

}  // namespace vexlora::detail
