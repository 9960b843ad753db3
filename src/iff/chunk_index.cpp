/*
 * Walks a group's chunks once and remembers where the data of the indexed ones lies. An
 * identifier's slot is its position in indexed_chunks.kept, which find and set look up through
 * slot_of. The references point into the file's bytes, so those must outlive the index.
 */
#include "iff/chunk_index.hpp"

#include <algorithm>

namespace vexlora::detail {

namespace {

// Past the kept identifiers' slots for one that is not kept.
std::size_t slot_of(fourcc id) {
    const std::span<const fourcc> kept = indexed_chunks.kept;
    return static_cast<std::size_t>(std::find(kept.begin(), kept.end(), id) - kept.begin());
}

}  // namespace

std::string fourcc_text(fourcc id) {
    return {static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8),
            static_cast<char>(id)};
}

const chunk_ref* chunk_index::find(fourcc id) const {
    const std::size_t slot = slot_of(id);
    // The bound is tested first, because slot_of answers kept.size() for an unknown identifier.
    return slot < indexed_chunks.kept.size() && present[slot] ? &chunks[slot] : nullptr;
}

void chunk_index::set(fourcc id, chunk_ref chunk) {
    const std::size_t slot = slot_of(id);
    // An identifier that is not indexed is dropped silently.
    if (slot < indexed_chunks.kept.size()) {
        chunks[slot] = chunk;
        present[slot] = true;
    }
}

void chunk_index::take_all(const chunk_index& other) {
    for (std::size_t slot = 0; slot < chunks.size(); ++slot) {
        if (other.present[slot]) {
            chunks[slot] = other.chunks[slot];
            present[slot] = true;
        }
    }
    // An `other` without a cut chunk leaves this index's own record alone.
    if (other.cut_id != 0) {
        cut_id = other.cut_id;
        cut_claimed = other.cut_claimed;
    }
}

std::uint32_t read_be32(const std::uint8_t* bytes) {
    // Widened before the shift, as a byte of 128 or more shifted by 24 would not fit a signed int.
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

std::uint16_t read_be16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

namespace {

bool is_one_of(std::span<const fourcc> ids, fourcc id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

chunk_index build_chunk_index(std::span<const std::uint8_t> file, std::size_t start, bool keep_cut_image) {
    chunk_index index;
    const std::size_t size = file.size();
    std::size_t p = start;
    // Testing p first keeps size - p from wrapping when `start` lies past the end.
    while (p <= size && size - p >= 8) {
        const fourcc id = read_be32(file.data() + p);
        const std::uint32_t length = read_be32(file.data() + p + 4);
        p += 8;
        // Compared with what is left, as p + length could overflow.
        if (length > size - p) {
            if (is_one_of(indexed_chunks.cut, id) || (keep_cut_image && is_one_of(indexed_chunks.cut_when_asked, id))) {
                index.set(id, chunk_ref{file.data() + p, static_cast<std::uint32_t>(size - p)});
                index.cut_id = id;
                index.cut_claimed = length;
            }
            break;
        }
        index.set(id, chunk_ref{file.data() + p, length});
        p += length;
        // Data of odd length is followed by a pad byte: 5 bytes take 6. A pad missing at the
        // file's end is accepted.
        if (length % 2 != 0 && p < size) {
            ++p;
        }
    }
    return index;
}

chunk_ref find_chunk(const chunk_index& index, fourcc id, note_list& notes) {
    const chunk_ref* found = index.find(id);
    if (found == nullptr) {
        note_warning(notes, "Chunk not found: " + fourcc_text(id), note_code::missing_chunk);
        return {};
    }
    return *found;
}

}  // namespace vexlora::detail
