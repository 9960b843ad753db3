/*
 * Reads the one chunk at a position, with all bounds held to `end`; passing `next` back as the
 * position steps through a group.
 */
#include "iff/chunk_walk.hpp"

#include <algorithm>

namespace vexlora::detail {

std::optional<chunk_at> chunk_at_position(std::span<const std::uint8_t> file, std::size_t position, std::size_t end) {
    end = std::min(end, file.size());
    if (position > end || end - position < 8) {
        return std::nullopt;
    }
    // 64-bit sums keep a huge claimed size from wrapping.
    const std::uint64_t data = position + 8;
    const std::uint64_t size = read_be32(file.data() + position + 4);
    const std::uint64_t data_end = std::min<std::uint64_t>(data + size, end);
    // Size 5 at position 0: data ends at 13, next is 14.
    const std::uint64_t next = std::min<std::uint64_t>(data + size + size % 2, end);
    return chunk_at{read_be32(file.data() + position),
                    chunk_ref{file.data() + data, static_cast<std::uint32_t>(data_end - data)},
                    static_cast<std::size_t>(next)};
}

}  // namespace vexlora::detail
