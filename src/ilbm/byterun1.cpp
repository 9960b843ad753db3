#include "ilbm/byterun1.hpp"

#include <algorithm>
#include <cstring>

unpack_counts unpack_byterun1_into(std::span<const std::uint8_t> source, std::span<std::uint8_t> row) {
    constexpr std::size_t block = 16;
    std::size_t in = 0;
    std::size_t out = 0;
    std::size_t written = 0;  // bytes past `out` written ahead of time
    while (in < source.size() && out < row.size()) {
        const auto control = static_cast<std::int8_t>(source[in++]);
        if (control >= 0) {
            // A literal cut short by the row leaves its remaining bytes for the next call.
            const std::size_t count = std::min({std::size_t(control) + 1, source.size() - in, row.size() - out});
            // Whole blocks beat a call of any length, where the row and the source have the room.
            const std::size_t blocks = (count + block - 1) / block * block;
            if (row.size() - out >= blocks && source.size() - in >= blocks) {
                for (std::size_t k = 0; k < blocks; k += block) {
                    std::memcpy(row.data() + out + k, source.data() + in + k, block);
                }
                written = std::max(written, out + blocks);
            } else {
                std::memcpy(row.data() + out, source.data() + in, count);
            }
            in += count;
            out += count;
        } else if (control != -128) {
            if (in == source.size()) {
                break;
            }
            const std::uint8_t value = source[in++];
            const std::size_t count = std::min(std::size_t(1 - control), row.size() - out);
            const std::size_t blocks = (count + block - 1) / block * block;
            if (row.size() - out >= blocks) {
                for (std::size_t k = 0; k < blocks; k += block) {
                    std::memset(row.data() + out + k, value, block);
                }
                written = std::max(written, out + blocks);
            } else {
                std::memset(row.data() + out, value, count);
            }
            out += count;
        }
    }
    // What was written ahead of a row the source left short is taken back.
    if (written > out) {
        std::memset(row.data() + out, 0, written - out);
    }
    return {out, in};
}

unpack_counts skip_byterun1(std::span<const std::uint8_t> source, std::size_t row_length) {
    std::size_t in = 0;
    std::size_t out = 0;
    while (in < source.size() && out < row_length) {
        const auto control = static_cast<std::int8_t>(source[in++]);
        if (control >= 0) {
            const std::size_t count = std::min({std::size_t(control) + 1, source.size() - in, row_length - out});
            in += count;
            out += count;
        } else if (control != -128) {
            if (in == source.size()) {
                break;
            }
            ++in;
            out += std::min(std::size_t(1 - control), row_length - out);
        }
    }
    return {out, in};
}

unpack_result unpack_byterun1(const std::uint8_t* source, std::size_t source_length, std::size_t requested_length) {
    unpack_result result;
    result.bytes.assign(requested_length, 0);
    const unpack_counts counts = unpack_byterun1_into({source, source_length}, result.bytes);
    result.produced = counts.produced;
    result.consumed = counts.consumed;
    return result;
}
