#pragma once
// Bit planes, from the interleaved ILBM body (raw or ByteRun1 rows).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "iff/chunk_index.hpp"
#include "ilbm/bitmap_header.hpp"
#include "memory/picture_allocator.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// Row y of a plane starts at y * row_bytes; the most significant bit is the leftmost pixel.
using plane_buffers = std::vector<byte_buffer>;

// Only the planes that can reach a pixel are kept: 24 of a true-colour picture
// (8 a channel), otherwise the first 8 (the index is formed from them). Later
// planes are still decoded, since they move through the body, but are not stored.
std::size_t stored_plane_count(const bitmap_header& header);

// The planes the body holds for every row: the colour planes and the mask plane.
std::size_t body_plane_count(const bitmap_header& header);

constexpr std::size_t no_slot = static_cast<std::size_t>(-1);

// The planes alpha is read from, kept after the stored ones when decoding gives
// alpha: 8 for the fourth channel of 32 or 64 planes, else 1 for a mask plane.
std::size_t alpha_plane_count(const bitmap_header& header);

// Where body plane `plane` is kept, or no_slot. 32 planes are RGBA, and 48 or 64
// planes hold 16-bit channels whose first 8 planes carry the high byte. Alpha
// planes have slots past the stored ones, so buffers made without them drop them.
std::size_t plane_slot(const bitmap_header& header, std::size_t plane);

plane_buffers create_plane_buffers(const bitmap_header& header, bool with_alpha = false);

// From the first row and plane that decodes to nothing, every later one does too
// (the body is spent, or rows have no bytes): they are one empty_rows note.
bool decode_body(const chunk_index& index, const bitmap_header& header, plane_buffers& planes, note_list& notes);

}  // namespace vexlora::detail
