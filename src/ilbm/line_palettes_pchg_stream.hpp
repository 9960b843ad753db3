#pragma once
// The bytes of PCHG's change data: the chunk's own, or those its Huffman code packs.
#include <cstdint>
#include <span>

namespace vexlora::detail {

struct change_stream {
    std::span<const std::uint8_t> data;  // raw bytes, or the bit stream
    std::span<const std::uint8_t> tree;  // big-endian 16-bit words; empty for raw bytes
    std::uint64_t position = 0;          // in bytes, or in bits of the bit stream
    std::uint64_t left = 0;              // bytes it still yields at most

    // False at the end of the data, or where the code leads outside its tree.
    bool next(std::uint8_t& byte);
};

}  // namespace vexlora::detail
