#include "ilbm/plane_buffers.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "iff/image_chunk.hpp"
#include "ilbm/byterun1.hpp"

namespace vexlora::detail {

namespace {

// An uncompressed row takes what is left of the body, at most a whole row.
unpack_reach copy_raw_row(std::span<const std::uint8_t> rest, std::span<std::uint8_t> row) {
    const std::size_t count = std::min(rest.size(), row.size());
    std::copy_n(rest.begin(), count, row.begin());
    return {count, count};
}

unpack_reach skip_raw_row(std::span<const std::uint8_t> rest, std::size_t row_length) {
    const std::size_t count = std::min(rest.size(), row_length);
    return {count, count};
}

note empty_rows_note(std::size_t y, std::size_t plane, const bitmap_header& header, std::size_t rows_per_line) {
    note empty{note_severity::warning, note_code::empty_rows, empty_row_text(y, plane), {}};
    empty.rows = {static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(plane), header.height,
                  static_cast<std::uint32_t>(rows_per_line)};
    return empty;
}

// Some writers pack a whole BODY as one ByteRun1 stream. Read a row at a time it
// is noise, so it is read as a stream only where the row rule plainly fails and
// the stream plainly fits: most rows that gave bytes had their last code cut by
// the row's end, and the stream fills every row of every plane exactly, its last
// code included, and ends at the body's end. A damaged row-packed body whose
// rows lose their way for a while and run out can happen to fit as a stream
// too: a few cut rows are not enough.
bool packed_as_one_stream(std::span<const std::uint8_t> body, const bitmap_header& header, std::size_t rows_per_line,
                          std::size_t rows_with_data, std::size_t cut_rows) {
    if (cut_rows * 2 <= rows_with_data) {
        return false;
    }
    const std::uint64_t total = std::uint64_t{header.row_bytes} * header.height * rows_per_line;
    if (total > SIZE_MAX) {
        return false;
    }
    const unpack_reach stream = skip_byterun1_reach(body, static_cast<std::size_t>(total));
    return stream.reach == total && stream.consumed == body.size();
}

void decode_stream(std::span<const std::uint8_t> body, const bitmap_header& header, const std::vector<std::size_t>& slots,
                   plane_buffers& planes) {
    for (byte_buffer& plane : planes) {
        std::fill(plane.begin(), plane.end(), std::uint8_t{0});
    }
    byterun1_stream stream{body};
    for (std::size_t y = 0; y < header.height; ++y) {
        for (const std::size_t slot : slots) {
            const std::span<std::uint8_t> row = slot < planes.size()
                                                    ? std::span(planes[slot]).subspan(y * header.row_bytes, header.row_bytes)
                                                    : std::span<std::uint8_t>();
            next_stream_row(stream, row, header.row_bytes);
        }
    }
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
    std::optional<note> empty;
    std::size_t rows_with_data = 0;
    std::size_t cut_rows = 0;
    for (std::size_t y = 0; y < header.height && !empty; ++y) {
        for (std::size_t plane = 0; plane < rows_per_line; ++plane) {
            unpack_reach counts;
            if (slots[plane] < planes.size()) {
                const std::span<std::uint8_t> row =
                    std::span(planes[slots[plane]]).subspan(y * header.row_bytes, header.row_bytes);
                counts = header.compression == uncompressed ? copy_raw_row(rest, row) : unpack_byterun1_reach(rest, row);
            } else {
                counts = header.compression == uncompressed ? skip_raw_row(rest, header.row_bytes)
                                                            : skip_byterun1_reach(rest, header.row_bytes);
            }
            if (counts.reach == 0) {
                empty = empty_rows_note(y, plane, header, rows_per_line);
                break;
            }
            ++rows_with_data;
            cut_rows += counts.reach > header.row_bytes ? 1 : 0;
            rest = rest.subspan(counts.consumed);
        }
    }
    const std::span<const std::uint8_t> whole(body.data, body.size);
    if (header.compression == byterun1_compression &&
        packed_as_one_stream(whole, header, rows_per_line, rows_with_data, cut_rows)) {
        decode_stream(whole, header, slots, planes);
        note_warning(notes, "BODY runs its ByteRun1 codes on across row ends: read as one stream.");
        return true;
    }
    if (empty) {
        notes.push_back(std::move(*empty));
    }
    return true;
}

}  // namespace vexlora::detail
