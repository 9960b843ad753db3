/*
 * Loads a file into memory in one read, after comparing its size with a limit. Failures to open or
 * read are logged and give an empty optional, while an oversized file throws.
 */
#include "convert/file_bytes.hpp"

#include <fstream>
#include <new>

#include "console/text.hpp"

std::optional<byte_buffer> read_file_bytes(const std::filesystem::path& path, std::uint64_t max_bytes,
                                                         console_log& log) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        say_err(log, "[ER] The file could not be opened: " + quoted_path(path) + "\n", colors::bright_red);
        return std::nullopt;
    }
    // Opened at its end, the file gives its size as the position.
    const std::streamoff end = file.tellg();
    if (end < 0) {
        say_err(log, "[ER] File reading error: " + quoted_path(path) + "\n", colors::bright_red);
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(end) > max_bytes) {
        throw std::bad_alloc();
    }
    file.seekg(0);
    byte_buffer bytes(static_cast<std::size_t>(end));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after being measured gives a short read, which fails here.
    if (!file) {
        say_err(log, "[ER] File reading error: " + quoted_path(path) + "\n", colors::bright_red);
        return std::nullopt;
    }
    return bytes;
}
