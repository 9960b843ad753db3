#include "ilbm/line_palettes_pchg_stream.hpp"

#include <cstddef>

#include "iff/chunk_index.hpp"

namespace vexlora::detail {

namespace {

std::int16_t tree_word(const change_stream& s, std::size_t node) {
    return static_cast<std::int16_t>(read_be16(s.tree.data() + 2 * node));
}

}  // namespace

bool change_stream::next(std::uint8_t& byte) {
    if (left == 0) {
        return false;
    }
    if (tree.empty()) {
        if (position >= data.size()) {
            return false;
        }
        byte = data[static_cast<std::size_t>(position++)];
        --left;
        return true;
    }
    // A node's 1-branch is its own word: a leaf value, or a backward offset to the
    // next node. Its 0-branch is the word before it: a leaf when flagged 0x100.
    const std::size_t last = tree.size() / 2 - 1;
    std::size_t node = last;
    while (position < std::uint64_t{data.size()} * 8) {
        const bool one = (data[static_cast<std::size_t>(position / 8)] >> (7 - position % 8) & 1U) != 0;
        ++position;
        if (one) {
            const std::int16_t word = tree_word(*this, node);
            if (word >= 0) {
                byte = static_cast<std::uint8_t>(word);
                --left;
                return true;
            }
            const std::size_t back = static_cast<std::size_t>(-(word / 2));
            if (back > node) {
                return false;
            }
            node -= back;
        } else {
            if (node == 0) {
                return false;
            }
            --node;
            const std::int16_t word = tree_word(*this, node);
            if (word >= 0 && (word & 0x100) != 0) {
                byte = static_cast<std::uint8_t>(word);
                --left;
                return true;
            }
        }
    }
    return false;
}

}  // namespace vexlora::detail
