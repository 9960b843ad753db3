#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

// RGB rows to encode: width x 3 bytes each, `stride` bytes apart.
struct rgb_rows {
    const std::uint8_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t stride = 0;
};

// Rows packed one after the other, as the encoder's input is most often held.
inline rgb_rows packed_rgb(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height) {
    return {pixels, width, height, std::size_t{width} * 3};
}

// The encoder sizes its buffers in int and checks none of them: refuse any
// picture whose worst-case encoding could overflow one of those sizes.
bool png_fits_encoder(std::uint64_t width, std::uint64_t height);

// Bytes the encoder may hold at once beside the pixels, at worst.
std::uint64_t png_encoder_peak_bytes(std::uint64_t width, std::uint64_t height);

// stb_image_write's PNG with its default settings, in memory.
std::vector<std::uint8_t> encode_png(const rgb_rows& picture);

// decode_png/<stem>.png: the stem is the input's name without its last extension.
std::filesystem::path output_path_for(const std::filesystem::path& stem, const std::filesystem::path& output_dir);

enum class png_write_result : std::uint8_t { written, no_pixels, failed };

// Writes `path` through a temporary file in its folder renamed over it, so a
// failed write never leaves a partial PNG nor touches an existing one.
png_write_result write_png_file(const std::filesystem::path& path, const rgb_rows& picture);
