#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

#include "console/console.hpp"
#include "memory/picture_allocator.hpp"

// Reads the whole file with one read and closes it; all parsing works on the bytes.
// A file larger than `max_bytes` throws std::bad_alloc before anything is allocated.
std::optional<byte_buffer> read_file_bytes(const std::filesystem::path& path, std::uint64_t max_bytes,
                                                         console_log& log);
