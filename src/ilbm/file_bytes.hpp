#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "console/console.hpp"

// Reads the whole file with one read and closes it; all parsing works on the bytes.
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path, console_log& log);
