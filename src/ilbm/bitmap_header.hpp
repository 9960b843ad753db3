#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "iff/chunk_index.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// BMHD, the header of every kind but DEEP.
struct bitmap_header {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t plane_count = 0;
    std::uint8_t masking = 0;      // 1: a mask row follows the plane rows of every row
    std::uint8_t compression = 1;  // 0: raw rows, 1: ByteRun1, 2: Atari ST columns, 4: RGBN/RGB8 runs
    std::uint16_t transparent_colour = 0;  // the index that is see-through, with masking 2
    std::uint8_t x_aspect = 0;             // the pixel's width to its height; 0 when unknown
    std::uint8_t y_aspect = 0;
    // Bytes per row of one plane: whole 16-bit words, as ILBM lays planes out.
    std::size_t row_bytes = 0;
};

constexpr std::uint8_t mask_plane = 1;
constexpr std::uint8_t transparent_colour_mask = 2;
constexpr std::uint8_t uncompressed = 0;
constexpr std::uint8_t byterun1_compression = 1;
constexpr std::uint8_t vdat_compression = 2;
constexpr std::uint8_t run_length_colour = 4;

std::size_t row_bytes_for(std::uint16_t width);

std::optional<bitmap_header> read_bitmap_header(const chunk_index& index, note_list& notes);

// Fails with a note when the body's compression is none of `accepted`.
bool accepts_compression(const bitmap_header& header, std::initializer_list<std::uint8_t> accepted,
                         note_list& notes);

// Planes that hold red, green and blue directly (an alpha channel and the low
// byte of 16-bit channels aside), rather than a palette index.
bool is_true_colour(const bitmap_header& header);

}  // namespace vexlora::detail
