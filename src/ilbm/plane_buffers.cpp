#include "ilbm/plane_buffers.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "ilbm/byterun1.hpp"
#include "ilbm/image_chunk.hpp"

namespace {

// An uncompressed row takes what is left of the body, at most a whole row.
unpack_counts copy_raw_row(std::span<const std::uint8_t> rest, std::span<std::uint8_t> row) {
    const std::size_t count = std::min(rest.size(), row.size());
    std::copy_n(rest.begin(), count, row.begin());
    return {count, count};
}

unpack_counts skip_raw_row(std::span<const std::uint8_t> rest, std::size_t row_length) {
    const std::size_t count = std::min(rest.size(), row_length);
    return {count, count};
}

// A truncated body warns for every row and plane left: keep each warning cheap.
void warn_empty_row(std::size_t y, std::size_t plane, console_log& log) {
    std::string text = "[WARN] Row ";
    text.reserve(64);
    text += std::to_string(y);
    text += ", plane ";
    text += std::to_string(plane);
    text += ": RLE returned 0 bytes.\n";
    say_err(log, std::move(text), colors::dark_yellow);
}

}  // namespace

std::size_t stored_plane_count(const bitmap_header& header) {
    return is_true_colour(header) ? 24 : std::min<std::size_t>(header.plane_count, 8);
}

std::size_t body_plane_count(const bitmap_header& header) {
    return std::size_t{header.plane_count} + (header.masking == mask_plane ? 1 : 0);
}

std::size_t plane_slot(const bitmap_header& header, std::size_t plane) {
    if (plane >= header.plane_count) {
        return no_slot;  // the mask
    }
    if (header.plane_count == 48 || header.plane_count == 64) {
        const std::size_t channel = plane / 16;
        const std::size_t bit = plane % 16;
        return channel < 3 && bit < 8 ? 8 * channel + bit : no_slot;
    }
    return plane < stored_plane_count(header) ? plane : no_slot;
}

plane_buffers create_plane_buffers(const bitmap_header& header) {
    const std::size_t plane_size = header.row_bytes * header.height;
    // Each made zero in place: copying a zeroed prototype reads as much again.
    plane_buffers planes;
    planes.reserve(stored_plane_count(header));
    for (std::size_t i = 0; i < stored_plane_count(header); ++i) {
        planes.emplace_back(plane_size);
    }
    return planes;
}

bool decode_body(const chunk_index& index, const bitmap_header& header, plane_buffers& planes, console_log& log) {
    const chunk_ref body = find_image_chunk(index, "BODY", log);
    if (body.size == 0) {
        return false;
    }
    std::span<const std::uint8_t> rest(body.data, body.size);
    // Rows of planes that reach no pixel, and mask rows, are only stepped over.
    const std::size_t rows_per_line = body_plane_count(header);
    std::vector<std::size_t> slots(rows_per_line);
    for (std::size_t plane = 0; plane < rows_per_line; ++plane) {
        slots[plane] = plane_slot(header, plane);
    }
    for (std::size_t y = 0; y < header.height; ++y) {
        // A kept log that overflowed is thrown away and the file converted again in its turn.
        if (log.overflowed) {
            return false;
        }
        for (std::size_t plane = 0; plane < rows_per_line; ++plane) {
            unpack_counts counts;
            if (slots[plane] < planes.size()) {
                const std::span<std::uint8_t> row =
                    std::span(planes[slots[plane]]).subspan(y * header.row_bytes, header.row_bytes);
                counts = header.compression == uncompressed ? copy_raw_row(rest, row) : unpack_byterun1_into(rest, row);
            } else {
                counts = header.compression == uncompressed ? skip_raw_row(rest, header.row_bytes)
                                                            : skip_byterun1(rest, header.row_bytes);
            }
            if (counts.produced == 0) {
                warn_empty_row(y, plane, log);
            }
            rest = rest.subspan(counts.consumed);
        }
    }
    return true;
}
