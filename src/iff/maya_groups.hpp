#pragma once
// Maya's flavour of the container: groups FOR4, CAT4, LIS4 and PRO4, inside which
// every chunk starts at a multiple of 4 (0-3 pad bytes that no size counts).
#include <cstddef>
#include <cstdint>
#include <span>

#include "iff/chunk_index.hpp"

namespace vexlora::detail {

// Group nesting deeper than this is walked over, so hostile nesting cannot exhaust the stack.
constexpr int max_maya_depth = 32;

bool is_maya_group(fourcc id);

// Calls visit(id, data_offset, data_size) for each chunk between `begin` and `end`, groups
// included, until it returns false. A chunk that claims more than `end` ends there.
template <typename Visit>
void for_each_maya_chunk(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end, Visit&& visit) {
    end = end < file.size() ? end : file.size();
    std::size_t p = begin;
    while (p <= end && end - p >= 8) {
        const fourcc id = read_be32(file.data() + p);
        const std::uint64_t size = read_be32(file.data() + p + 4);
        const std::size_t data = p + 8;
        const std::size_t kept = static_cast<std::size_t>(size < end - data ? size : end - data);
        if (!visit(id, data, kept)) {
            return;
        }
        const std::uint64_t next = std::uint64_t{data} + size + (4 - size % 4) % 4;
        if (next >= end) {
            return;
        }
        p = static_cast<std::size_t>(next);
    }
}

// As for_each_maya_chunk, descending into FOR4, CAT4 and LIS4 groups (past their type)
// instead of visiting them, and skipping PRO4. Returns false when `visit` stopped the walk.
template <typename Visit>
bool for_each_maya_leaf(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end, Visit&& visit,
                        int depth = 0) {
    bool going = true;
    for_each_maya_chunk(file, begin, end, [&](fourcc id, std::size_t data, std::size_t size) {
        if (is_maya_group(id)) {
            if (id != ids::pro4 && size >= 4 && depth < max_maya_depth) {
                going = for_each_maya_leaf(file, data + 4, data + size, visit, depth + 1);
            }
        } else {
            going = visit(id, data, size);
        }
        return going;
    });
    return going;
}

}  // namespace vexlora::detail
