#pragma once
// The IFF container's chunks, shared by every picture kind.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "console/console.hpp"

// One chunk's data inside the file bytes (no header, no pad byte).
// The empty chunk_ref (no data, size 0) stands for a missing chunk.
struct chunk_ref {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

// Keyed by the identifier's four bytes, unchanged; a later chunk replaces an earlier one.
using chunk_index = std::unordered_map<std::string, chunk_ref>;

std::uint32_t read_be32(const std::uint8_t* bytes);
std::uint16_t read_be16(const std::uint8_t* bytes);

chunk_index build_chunk_index(std::span<const std::uint8_t> file, std::size_t start);

// Warns in gray when the chunk is absent and returns the empty chunk_ref.
chunk_ref find_chunk(const chunk_index& index, std::string_view id, console_log& log);
