/*
 * Decodes the BMHD chunk into a bitmap_header and answers questions about the result. Only the
 * fields up to the plane count are required. Later ones are read when the chunk is long enough and
 * otherwise keep the struct's defaults, while row_bytes is derived from the width.
 */
#include "ilbm/bitmap_header.hpp"

#include <algorithm>
#include <string>

namespace vexlora::detail {

std::size_t row_bytes_for(std::uint16_t width) {
    // Rounds up to whole bytes, then to an even count: width 17 gives 3 bytes and then 4, width 16
    // stays at 2.
    const std::size_t bytes = (std::size_t{width} + 7) / 8;
    return bytes + bytes % 2;
}

std::optional<bitmap_header> read_bitmap_header(const chunk_index& index, note_list& notes) {
    const chunk_ref chunk = find_chunk(index, ids::bmhd, notes);
    // The plane count sits at offset 8: a shorter header cannot be read and counts as missing.
    if (chunk.size < 9) {
        note_error(notes, "BMHD chunk missing.");
        return std::nullopt;
    }
    bitmap_header header;
    header.width = read_be16(chunk.data);
    header.height = read_be16(chunk.data + 2);
    header.plane_count = chunk.data[8];
    header.row_bytes = row_bytes_for(header.width);
    // Short headers written by old tools end before these fields: no mask, ByteRun1.
    if (chunk.size >= 10) {
        header.masking = chunk.data[9];
    }
    if (chunk.size >= 11) {
        header.compression = chunk.data[10];
    }
    // The index fills offsets 12 and 13, so a chunk of 13 bytes holds only half of it and keeps
    // the default.
    if (chunk.size >= 14) {
        header.transparent_colour = read_be16(chunk.data + 12);
    }
    if (chunk.size >= 16) {
        header.x_aspect = chunk.data[14];
        header.y_aspect = chunk.data[15];
    }
    return header;
}

bool accepts_compression(const bitmap_header& header, std::initializer_list<std::uint8_t> accepted,
                         note_list& notes) {
    if (std::find(accepted.begin(), accepted.end(), header.compression) != accepted.end()) {
        return true;
    }
    note_error(notes, "Unsupported BODY compression: " + std::to_string(header.compression) + ".", note_code::unsupported);
    return false;
}

bool is_true_colour(const bitmap_header& header) {
    const std::uint8_t planes = header.plane_count;
    return planes == 24 || planes == 32 || planes == 48 || planes == 64;
}

}  // namespace vexlora::detail
