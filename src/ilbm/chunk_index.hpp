#pragma once
// The IFF container: find the FORM group of type ILBM and index its chunks.
#include <cstddef>
#include <cstdint>
#include <optional>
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

// Returns the position just after the ILBM type, or fails with a message.
std::optional<std::size_t> find_ilbm_form(std::span<const std::uint8_t> file, console_log& log);

chunk_index build_chunk_index(std::span<const std::uint8_t> file, std::size_t start);

// Warns in gray when the chunk is absent and returns the empty chunk_ref.
chunk_ref find_chunk(const chunk_index& index, std::string_view id, console_log& log);
