#include "ilbm/chunk_index.hpp"

#include <algorithm>
#include <cstring>

std::uint32_t read_be32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

std::uint16_t read_be16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

std::optional<std::size_t> find_ilbm_form(std::span<const std::uint8_t> file, console_log& log) {
    static constexpr std::uint8_t form[] = {'F', 'O', 'R', 'M'};
    // Leading data of any kind is skipped: the first FORM at any offset wins.
    const auto found = std::search(file.begin(), file.end(), std::begin(form), std::end(form));
    if (found == file.end()) {
        say_err(log, "[ER] FORM signature not found.\n", colors::bright_red);
        return std::nullopt;
    }
    const auto pos = static_cast<std::size_t>(found - file.begin());
    // A group too short to hold its length and type has no ILBM type either.
    if (file.size() - pos < 12 || std::memcmp(file.data() + pos + 8, "ILBM", 4) != 0) {
        say_err(log, "[ER] Expected ILBM type after FORM.\n", colors::bright_red);
        return std::nullopt;
    }
    return pos + 12;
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
