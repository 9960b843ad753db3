#include "ilbm/plane_buffers.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "iff/image_chunk.hpp"
#include "ilbm/byterun1.hpp"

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

void note_empty_rows(std::size_t y, std::size_t plane, const bitmap_header& header, std::size_t rows_per_line,
                     note_list& notes) {
    note empty{note_severity::warning, note_code::empty_rows, empty_row_text(y, plane), {}};
    empty.rows = {static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(plane), header.height,
                  static_cast<std::uint32_t>(rows_per_line)};
    notes.push_back(std::move(empty));
}

}  // namespace


std::size_t stored_plane_count(const bitmap_header& header) {
    return is_true_colour(header) ? 24 : std::min<std::size_t>(header.plane_count, 8);
}

std::size_t body_plane_count(const bitmap_header& header) {
    return std::size_t{header.plane_count} + (header.masking == mask_plane ? 1 : 0);
}

namespace {

bool has_alpha_channel(const bitmap_header& header) {
    return header.plane_count == 32 || header.plane_count == 64;
}

}  // namespace

std::size_t alpha_plane_count(const bitmap_header& header) {
    if (has_alpha_channel(header)) {
        return 8;
    }
    return header.masking == mask_plane ? 1 : 0;
}

std::size_t plane_slot(const bitmap_header& header, std::size_t plane) {
    if (plane >= header.plane_count) {
        // An alpha channel wins over a mask plane.
        return alpha_plane_count(header) == 1 ? stored_plane_count(header) : no_slot;
    }
    if (header.plane_count == 48 || header.plane_count == 64) {
        const std::size_t channel = plane / 16;
        const std::size_t bit = plane % 16;
        return bit < 8 && channel < header.plane_count / 16 ? 8 * channel + bit : no_slot;
    }
    if (header.plane_count == 32) {
        return plane;
    }
    return plane < stored_plane_count(header) ? plane : no_slot;
}

plane_buffers create_plane_buffers(const bitmap_header& header, bool with_alpha) {
    const std::size_t plane_size = header.row_bytes * header.height;
    const std::size_t count = stored_plane_count(header) + (with_alpha ? alpha_plane_count(header) : 0);
    // Each made zero in place: copying a zeroed prototype reads as much again.
    plane_buffers planes;
    planes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        planes.emplace_back(plane_size);
    }
    return planes;
}

bool decode_body(const chunk_index& index, const bitmap_header& header, plane_buffers& planes, note_list& notes) {
    const chunk_ref body = find_image_chunk(index, ids::body, notes);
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
                note_empty_rows(y, plane, header, rows_per_line, notes);
                return true;
            }
            rest = rest.subspan(counts.consumed);
        }
    }
    return true;
}
