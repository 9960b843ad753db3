#include "iff/chunk_index.hpp"

std::uint32_t read_be32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

std::uint16_t read_be16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

chunk_index build_chunk_index(std::span<const std::uint8_t> file, std::size_t start) {
    chunk_index index;
    const std::size_t size = file.size();
    std::size_t p = start;
    // The FORM length is not trusted: the walk runs to the end of the file.
    while (p <= size && size - p >= 8) {
        std::string id(reinterpret_cast<const char*>(file.data() + p), 4);
        const std::uint32_t length = read_be32(file.data() + p + 4);
        p += 8;
        if (length > size - p) {
            break;
        }
        index[std::move(id)] = chunk_ref{file.data() + p, length};
        p += length;
        if (length % 2 != 0 && p < size) {
            ++p;
        }
    }
    return index;
}

chunk_ref find_chunk(const chunk_index& index, std::string_view id, console_log& log) {
    const auto found = index.find(std::string(id));
    if (found == index.end()) {
        say_err(log, "[WARN] Chunk not found: " + std::string(id) + "\n", colors::gray);
        return {};
    }
    return found->second;
}
