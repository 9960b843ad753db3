#include "ilbm/vdat.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "iff/image_chunk.hpp"

namespace vexlora::detail {

namespace {

// The plane as a sequence of big-endian words, column after column. The place is
// kept as a row and column: working it out from the word's number took a division a word.
struct column_writer {
    std::span<std::uint8_t> plane;
    std::size_t row_bytes;
    std::size_t height;
    std::size_t total;  // words in the plane
    std::size_t next = 0;
    std::size_t row = 0;
    std::size_t column = 0;
    std::size_t at = 0;  // row * row_bytes + 2 * column

    bool full() const { return next == total; }
    void put(std::uint16_t word) {
        plane[at] = static_cast<std::uint8_t>(word >> 8);
        plane[at + 1] = static_cast<std::uint8_t>(word);
        ++next;
        if (++row < height) {
            at += row_bytes;
        } else {
            row = 0;
            at = 2 * ++column;
        }
    }
};

struct word_reader {
    std::span<const std::uint8_t> data;
    std::size_t at = 0;

    bool next(std::uint16_t& word) {
        if (data.size() - at < 2) {
            return false;
        }
        word = read_be16(data.data() + at);
        at += 2;
        return true;
    }
    bool more() const { return data.size() - at >= 2; }
};

bool vdat_at(const chunk_ref& body, std::size_t at) {
    return at <= body.size && body.size - at >= 8 && read_be32(body.data + at) == ids::vdat;
}

// Where a chunk that starts at `at` and claims `size` bytes ends, pad included.
std::uint64_t chunk_end(std::size_t at, std::uint64_t size) {
    return std::uint64_t{at} + 8 + size + size % 2;
}

// A VDAT id inside a chunk's data is taken for the next chunk only when it is
// plainly one: at an even distance from the chunk's start, as every chunk is;
// its count word inside its own claimed size; and that size ending on the BODY's
// end or on yet another VDAT id. Words of plane data rarely spell the id, and
// almost never with a header that leads on to the next one.
bool plausible_vdat(const chunk_ref& body, std::size_t at) {
    if (!vdat_at(body, at)) {
        return false;
    }
    const std::uint64_t size = read_be32(body.data + at + 4);
    if (size < 2 || size > body.size - at - 8 || read_be16(body.data + at + 8) > size) {
        return false;
    }
    const std::uint64_t end = chunk_end(at, size);
    return end >= body.size || vdat_at(body, static_cast<std::size_t>(end));
}

// The start of the next VDAT inside a chunk's claimed data, when the chunk claims
// more than it holds: its claimed end is not where the next VDAT or the BODY's end
// stands. 0 when there is none.
std::size_t next_vdat_inside(const chunk_ref& body, std::size_t at, std::uint64_t size) {
    const std::uint64_t end = chunk_end(at, size);
    if (end == body.size || end == std::uint64_t{body.size} + 1 || vdat_at(body, static_cast<std::size_t>(std::min<std::uint64_t>(end, body.size)))) {
        return 0;
    }
    const std::size_t data = at + 8;
    const auto last = static_cast<std::size_t>(std::min<std::uint64_t>(data + size, body.size));
    for (std::size_t q = data + 2; q < last && body.size - q >= 8; q += 2) {
        if (plausible_vdat(body, q)) {
            return q;
        }
    }
    return 0;
}

// The size of a VDAT whose data runs from `data` to the next VDAT at `next`. After
// an odd number of command bytes one byte is not data: a zero before the words
// (an even chunk, all of what it holds) or the pad after them (an odd chunk, one
// byte less). Only a non-zero byte after the commands with a zero last byte says
// the second; otherwise the chunk is all it holds, as it would be read whole.
std::uint64_t held_size(const chunk_ref& body, std::size_t data, std::size_t next) {
    const std::size_t held = next - data;
    if (held < 2) {
        return held;
    }
    const std::size_t commands_end = std::clamp<std::size_t>(read_be16(body.data + data), 2, held);
    const bool odd_gap = (held - commands_end) % 2 != 0;
    const bool pad_after_words = commands_end < held && body.data[data + commands_end] != 0 && body.data[next - 1] == 0;
    return odd_gap && pad_after_words ? held - 1 : held;
}

// Where one plane's VDAT data stands in the BODY.
struct vdat_piece {
    std::size_t data;
    std::size_t size;
};

struct vdat_layout {
    std::vector<vdat_piece> pieces;  // one a plane, in plane order
    std::size_t cut_plane = SIZE_MAX;  // the first VDAT cut where the next one's id stands
};

// Each VDAT found by its chunk size: where the previous plane's data ended says nothing.
vdat_layout by_chunk_sizes(const chunk_ref& body, std::size_t plane_count) {
    vdat_layout layout;
    std::size_t p = 0;
    while (layout.pieces.size() < plane_count && body.size - p >= 8) {
        const fourcc id = read_be32(body.data + p);
        std::uint64_t size = read_be32(body.data + p + 4);
        const std::size_t data = p + 8;
        const std::size_t plane = layout.pieces.size();
        // A damaged writer's VDAT may claim more than it holds and run over the next one.
        const std::size_t next = id == ids::vdat && plane + 1 < plane_count ? next_vdat_inside(body, p, size) : 0;
        if (next != 0) {
            size = held_size(body, data, next);
            layout.cut_plane = std::min(layout.cut_plane, plane);
        }
        const auto available = static_cast<std::size_t>(std::min<std::uint64_t>(size, body.size - data));
        p = next != 0 ? next : static_cast<std::size_t>(std::min<std::uint64_t>(data + size + size % 2, body.size));
        if (id == ids::vdat) {
            layout.pieces.push_back({data, available});
        }
    }
    return layout;
}

// The first VDAT id at an even distance from `from` on; the BODY's size when there is none.
std::size_t next_vdat_id(const chunk_ref& body, std::size_t from) {
    for (std::size_t q = from; q < body.size && body.size - q >= 8; q += 2) {
        if (vdat_at(body, q)) {
            return q;
        }
    }
    return body.size;
}

// For a body whose sizes do not lead from one VDAT to the next: each VDAT from its id
// to the next VDAT id, or the BODY's end. A size that does end on a VDAT id is still
// followed, since plane data may hold the header of a stale VDAT.
std::vector<vdat_piece> between_ids(const chunk_ref& body, std::size_t plane_count) {
    std::vector<vdat_piece> pieces;
    std::size_t p = next_vdat_id(body, 0);
    while (pieces.size() < plane_count && p < body.size) {
        const std::size_t data = p + 8;
        const std::uint64_t size = read_be32(body.data + p + 4);
        const std::uint64_t end = chunk_end(p, size);
        const std::size_t next = next_vdat_id(body, data + 2);
        const bool ends_on_an_id = end < body.size && vdat_at(body, static_cast<std::size_t>(end));
        const bool ends_on_the_end = next == body.size && (end == body.size || end == std::uint64_t{body.size} + 1);
        if (ends_on_an_id || ends_on_the_end) {
            pieces.push_back({data, static_cast<std::size_t>(std::min<std::uint64_t>(size, body.size - data))});
            p = static_cast<std::size_t>(std::min<std::uint64_t>(end, body.size));
        } else {
            pieces.push_back({data, static_cast<std::size_t>(held_size(body, data, next))});
            p = next;
        }
    }
    return pieces;
}

}  // namespace

vdat_fill unpack_vdat(std::span<const std::uint8_t> vdat, std::span<std::uint8_t> plane, std::size_t row_bytes,
                      std::size_t height) {
    const std::size_t total = height == 0 ? 0 : row_bytes / 2 * height;
    column_writer out{plane, row_bytes, height, plane.empty() ? 0 : total};
    if (vdat.size() < 2) {
        return out.full() ? vdat_fill::full : vdat_fill::short_of_plane;
    }
    // The count includes its own two bytes; the data words follow the commands.
    const std::size_t command_end = std::max<std::size_t>(2, std::min<std::size_t>(read_be16(vdat.data()), vdat.size()));
    // Words start at an even distance from the chunk's end: one pad byte follows an odd number of commands.
    const std::size_t data_start = command_end + (vdat.size() - command_end) % 2;
    word_reader words{vdat.subspan(data_start)};
    // Surplus commands after a full plane are common and harmless; a run cut by the plane's end is damage.
    bool cut = false;
    for (std::size_t c = 2; c < command_end && !out.full(); ++c) {
        const auto command = static_cast<std::int8_t>(vdat[c]);
        std::uint16_t count = 0;
        std::uint16_t word = 0;
        if (command == 0 || command == 1) {
            if (!words.next(count)) {
                break;
            }
        } else {
            count = static_cast<std::uint16_t>(command < 0 ? -command : command);
        }
        std::uint16_t put = 0;
        if (command == 0 || command < 0) {  // literal words
            for (; put < count && !out.full() && words.next(word); ++put) {
                out.put(word);
            }
            cut = put < count && out.full() && words.more();
        } else if (words.next(word)) {  // one word repeated
            for (; put < count && !out.full(); ++put) {
                out.put(word);
            }
            cut = put < count;
        }
    }
    if (!out.full()) {
        return vdat_fill::short_of_plane;
    }
    return cut ? vdat_fill::past_plane : vdat_fill::full;
}

bool decode_vdat_body(const chunk_index& index, const bitmap_header& header, plane_buffers& planes, note_list& notes) {
    const chunk_ref body = find_image_chunk(index, ids::body, notes);
    if (body.size == 0) {
        return false;
    }
    const std::size_t plane_count = header.plane_count;  // a mask plane's VDAT may follow; it is not needed
    vdat_layout layout = by_chunk_sizes(body, plane_count);
    // Only where the sizes lose VDATs that stand in the body: a body they lead through stays as it is read.
    if (layout.pieces.size() < plane_count) {
        std::vector<vdat_piece> found = between_ids(body, plane_count);
        if (found.size() > layout.pieces.size()) {
            layout = {std::move(found)};
            note_warning(notes, "VDAT chunk sizes do not lead from one VDAT to the next: each is read up to the next "
                                "VDAT id.");
        }
    }
    for (std::size_t plane = 0; plane < layout.pieces.size(); ++plane) {
        if (plane == layout.cut_plane) {
            note_warning(notes, "VDAT chunk of plane " + std::to_string(plane) +
                                    " claims more bytes than it holds: it ends where the next VDAT begins.");
        }
        const vdat_piece piece = layout.pieces[plane];
        const std::size_t slot = plane_slot(header, plane);
        const std::span<std::uint8_t> target = slot < planes.size() ? std::span(planes[slot]) : std::span<std::uint8_t>();
        const vdat_fill fill = unpack_vdat({body.data + piece.data, piece.size}, target, header.row_bytes, header.height);
        if (fill == vdat_fill::short_of_plane && !target.empty()) {
            note_warning(notes, "VDAT chunk of plane " + std::to_string(plane) + " ends early.");
        } else if (fill == vdat_fill::past_plane && !target.empty()) {
            note_warning(notes, "VDAT chunk of plane " + std::to_string(plane) +
                                    " runs past its plane: read as far as the plane goes.");
        }
    }
    if (layout.pieces.size() < plane_count) {
        note_warning(notes, "BODY holds " + std::to_string(layout.pieces.size()) + " VDAT chunks for " +
                                std::to_string(plane_count) + " planes.");
    }
    return true;
}

}  // namespace vexlora::detail
