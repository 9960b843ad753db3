#pragma once
#include <cstdint>
#include <filesystem>

#include "console/console.hpp"
#include "ilbm/image_types.hpp"

// decode_png/<stem>.png: the stem is the input's name without its last extension.
std::filesystem::path output_path_for(const std::filesystem::path& stem, const std::filesystem::path& output_dir);

bool write_png_output(const std::filesystem::path& stem, const std::filesystem::path& output_dir,
                      const rgb_pixels& pixels, std::uint32_t width, std::uint32_t height, console_log& log);
