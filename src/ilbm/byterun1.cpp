/*
 * Unpacks ByteRun1 rows, or skips them to learn how much source they take. unpack_row and skip_row
 * follow the same control bytes and must advance alike; the functions around them report the reach
 * either clipped to the row or as it is. These two keep no state between calls, whereas
 * next_stream_row stores the rest of a run or literal that crosses a row's end and resumes it in
 * the next row.
 */
#include "ilbm/byterun1.hpp"

#include <algorithm>
#include <cstring>

namespace vexlora::detail {

namespace {

unpack_reach unpack_row(std::span<const std::uint8_t> source, std::span<std::uint8_t> row) {
    constexpr std::size_t block = 16;
    std::size_t in = 0;
    std::size_t out = 0;
    std::size_t written = 0;  // bytes past `out` written ahead of time
    std::size_t wanted_end = 0;  // where the last run or literal would have ended
    while (in < source.size() && out < row.size()) {
        // Read as signed, 0 to 127 copies that many bytes plus one, -1 to -127 repeats the next
        // byte 1 - control times, and -128 does nothing. So 0xFE is -2 and gives three copies.
        const auto control = static_cast<std::int8_t>(source[in++]);
        if (control >= 0) {
            // A literal cut short by the row leaves its remaining bytes for the next call.
            const std::size_t available = std::min(std::size_t(control) + 1, source.size() - in);
            // Taken before clipping to the row, so it can pass the row's end: at `out` 6 in a row
            // of 8, a literal of 5 gives 11 while only 2 bytes are copied.
            wanted_end = out + available;
            const std::size_t count = std::min(available, row.size() - out);
            // Whole blocks beat a call of any length, where the row and the source have the room.
            const std::size_t blocks = (count + block - 1) / block * block;
            // A literal of 5 is copied as 16 bytes when both sides have room. The 11 surplus bytes
            // lie past `out`, where later steps overwrite them or the clearing after the loop
            // removes them.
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
            // A run without its value byte writes nothing, but its control byte still counts as
            // consumed.
            if (in == source.size()) {
                break;
            }
            const std::uint8_t value = source[in++];
            wanted_end = out + std::size_t(1 - control);
            const std::size_t count = std::min(std::size_t(1 - control), row.size() - out);
            const std::size_t blocks = (count + block - 1) / block * block;
            // Only the row needs room here, since the value byte has already been read.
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
        // Bytes beyond `written` keep what the caller had there, so a row that should end in zeros
        // must arrive zeroed.
        std::memset(row.data() + out, 0, written - out);
    }
    return {wanted_end, in};
}

unpack_reach skip_row(std::span<const std::uint8_t> source, std::size_t row_length) {
    std::size_t in = 0;
    std::size_t out = 0;
    std::size_t wanted_end = 0;
    while (in < source.size() && out < row_length) {
        const auto control = static_cast<std::int8_t>(source[in++]);
        if (control >= 0) {
            const std::size_t available = std::min(std::size_t(control) + 1, source.size() - in);
            wanted_end = out + available;
            const std::size_t count = std::min(available, row_length - out);
            in += count;
            out += count;
        } else if (control != -128) {
            if (in == source.size()) {
                break;
            }
            // A run takes both its bytes from the source even when the row cuts it short, and the
            // rest of it is dropped.
            ++in;
            wanted_end = out + std::size_t(1 - control);
            out += std::min(std::size_t(1 - control), row_length - out);
        }
    }
    return {wanted_end, in};
}

}  // namespace

unpack_counts unpack_byterun1_into(std::span<const std::uint8_t> source, std::span<std::uint8_t> row) {
    const unpack_reach r = unpack_row(source, row);
    // The clipped reach equals the bytes written, because a run or literal passes the row's end
    // only when it has filled the row.
    return {std::min(r.reach, row.size()), r.consumed};
}

unpack_reach unpack_byterun1_reach(std::span<const std::uint8_t> source, std::span<std::uint8_t> row) {
    return unpack_row(source, row);
}

unpack_counts skip_byterun1(std::span<const std::uint8_t> source, std::size_t row_length) {
    const unpack_reach r = skip_row(source, row_length);
    return {std::min(r.reach, row_length), r.consumed};
}

unpack_reach skip_byterun1_reach(std::span<const std::uint8_t> source, std::size_t row_length) {
    return skip_row(source, row_length);
}

// Produces up to `length` bytes and returns how many it managed; fewer means the source ran out.
// An empty `row` advances the stream in the same way without writing, and any other must hold
// `length` bytes. With a literal of 10 and rows of 4, the first call leaves literal_left at 6 and
// the second at 2.
std::size_t next_stream_row(byterun1_stream& stream, std::span<std::uint8_t> row, std::size_t length) {
    const std::span<const std::uint8_t> source = stream.source;
    std::size_t& in = stream.consumed;
    std::size_t out = 0;
    while (out < length) {
        if (stream.literal_left > 0) {
            const std::size_t count = std::min({stream.literal_left, source.size() - in, length - out});
            // Both other limits are above 0 here, so a count of 0 means the source is exhausted,
            // and going on would loop forever.
            if (count == 0) {
                break;
            }
            if (!row.empty()) {
                std::memcpy(row.data() + out, source.data() + in, count);
            }
            in += count;
            out += count;
            stream.literal_left -= count;
            continue;
        }
        if (stream.run_left > 0) {
            const std::size_t count = std::min(stream.run_left, length - out);
            if (!row.empty()) {
                std::memset(row.data() + out, stream.run_value, count);
            }
            out += count;
            stream.run_left -= count;
            continue;
        }
        if (in == source.size()) {
            break;
        }
        // Reached only when nothing is left of an earlier run or literal, so this byte is a
        // control byte and not data.
        const auto control = static_cast<std::int8_t>(source[in++]);
        if (control >= 0) {
            stream.literal_left = std::size_t(control) + 1;
        } else if (control != -128) {
            if (in == source.size()) {
                break;
            }
            stream.run_value = source[in++];
            stream.run_left = std::size_t(1 - control);
        }
    }
    return out;
}

unpack_result unpack_byterun1(const std::uint8_t* source, std::size_t source_length, std::size_t requested_length) {
    unpack_result result;
    // Zeroed first, so the bytes keep the requested length and read as 0 wherever the source falls
    // short.
    result.bytes.assign(requested_length, 0);
    const unpack_counts counts = unpack_byterun1_into({source, source_length}, result.bytes);
    result.produced = counts.produced;
    result.consumed = counts.consumed;
    return result;
}

}  // namespace vexlora::detail
