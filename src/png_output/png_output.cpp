#include "png_output/png_output.hpp"

#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif


namespace {

// The encoder's filtered image: one filter byte per row, then the row.
std::uint64_t filtered_bytes(std::uint64_t width, std::uint64_t height) {
    return (3 * width + 1) * height;
}

// Its fixed-Huffman deflate spends at most 9 bits per input byte, plus the
// zlib header, block header, end code and checksum.
std::uint64_t worst_deflate_bytes(std::uint64_t input) {
    return (9 * input + 7) / 8 + 16;
}

// Its output buffer grows from 2 bytes as capacity = 2 * capacity + 1, computed in int.
std::uint64_t grown_capacity(std::uint64_t needed) {
    std::uint64_t capacity = 2;
    while (capacity <= needed) {
        capacity = 2 * capacity + 1;
    }
    return capacity;
}

struct file_sink {
    std::FILE* file = nullptr;
    bool ok = true;
};

void write_to_file(void* context, void* data, int size) {
    auto* sink = static_cast<file_sink*>(context);
    const auto length = static_cast<std::size_t>(size);
    if (std::fwrite(data, 1, length, sink->file) != length) {
        sink->ok = false;
    }
}

void append_to_vector(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->assign(bytes, bytes + size);
}

std::FILE* open_for_writing(const std::filesystem::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

int process_id() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

// Outputs always end in ".png", so this name never clashes with one.
std::filesystem::path temporary_path(const std::filesystem::path& output_dir) {
    static std::atomic<unsigned> counter{0};
    return output_dir /
           (".vexlora-" + std::to_string(process_id()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp");
}

// The one place the encoder is called: default settings, RGB, rows packed.
bool encode_to(stbi_write_func* sink, void* context, const rgb_rows& picture) {
    return stbi_write_png_to_func(sink, context, static_cast<int>(picture.width), static_cast<int>(picture.height), 3,
                                  picture.pixels, static_cast<int>(picture.stride)) != 0;
}

bool write_temporary(const std::filesystem::path& temporary, const rgb_rows& picture) {
    file_sink sink{open_for_writing(temporary)};
    if (sink.file == nullptr) {
        return false;
    }
    const bool encoded = encode_to(write_to_file, &sink, picture);
    const bool flushed = std::fflush(sink.file) == 0;
    const bool closed = std::fclose(sink.file) == 0;
    return encoded && sink.ok && flushed && closed;
}

}  // namespace

bool png_fits_encoder(std::uint64_t width, std::uint64_t height) {
    // Sides of 32 bits would overflow the product; either past INT_MAX is too large anyway.
    if (width > INT_MAX || height > INT_MAX) {
        return false;
    }
    const std::uint64_t filtered = filtered_bytes(width, height);
    return filtered <= INT_MAX && grown_capacity(worst_deflate_bytes(filtered)) <= INT_MAX - 64;
}

std::uint64_t png_encoder_peak_bytes(std::uint64_t width, std::uint64_t height) {
    const std::uint64_t filtered = filtered_bytes(width, height);
    const std::uint64_t deflated = worst_deflate_bytes(filtered);
    const std::uint64_t buffer = grown_capacity(deflated);
    // The filtered rows live beside the deflate buffer, then the final file beside that buffer.
    return std::max(filtered + buffer, buffer + deflated + 64);
}

std::vector<std::uint8_t> encode_png(const rgb_rows& picture) {
    std::vector<std::uint8_t> png;
    encode_to(append_to_vector, &png, picture);
    return png;
}

std::filesystem::path output_path_for(const std::filesystem::path& stem, const std::filesystem::path& output_dir) {
    std::filesystem::path name = stem;
    name += ".png";
    return output_dir / name;
}

png_write_result write_png_file(const std::filesystem::path& path, const rgb_rows& picture) {
    const std::filesystem::path output_dir = path.parent_path();
    if (!output_dir.empty()) {
        std::filesystem::create_directories(output_dir);
    }
    // PNG has no empty pictures.
    if (picture.width == 0 || picture.height == 0) {
        return png_write_result::no_pixels;
    }
    const std::filesystem::path temporary = temporary_path(output_dir);
    bool written = write_temporary(temporary, picture);
    if (written) {
        std::error_code error;
        std::filesystem::rename(temporary, path, error);
        written = !error;
    }
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return png_write_result::failed;
    }
    return png_write_result::written;
}
