#pragma once
// The BODY, decompressed into one buffer per bit plane.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/console.hpp"
#include "ilbm/bitmap_header.hpp"
#include "iff/chunk_index.hpp"
#include "image/picture_allocator.hpp"

// Row y of a plane starts at y * row_bytes; the most significant bit is the leftmost pixel.
using plane_buffers = std::vector<byte_buffer>;

// Only the planes that can reach a pixel are kept: all 24 of a true-colour picture,
// otherwise the first 8 (the index is formed from them). Later planes are still
// decoded, since they move through the body, but are not stored.
std::size_t stored_plane_count(const bitmap_header& header);

plane_buffers create_plane_buffers(const bitmap_header& header);

bool decode_body(const chunk_index& index, const bitmap_header& header, plane_buffers& planes, console_log& log);
