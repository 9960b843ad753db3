#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/console.hpp"
#include "iff/chunk_index.hpp"

struct bitmap_header {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t plane_count = 0;
    std::uint8_t masking = 0;      // 1: a mask row follows the plane rows of every row
    std::uint8_t compression = 1;  // 0: raw rows, 1: ByteRun1
    // Bytes per row of one plane: whole 16-bit words, as ILBM lays planes out.
    std::size_t row_bytes = 0;
};

constexpr std::uint8_t mask_plane = 1;
constexpr std::uint8_t uncompressed = 0;
constexpr std::uint8_t byterun1_compression = 1;

std::size_t row_bytes_for(std::uint16_t width);

std::optional<bitmap_header> read_bitmap_header(const chunk_index& index, console_log& log);
