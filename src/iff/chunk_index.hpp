#pragma once
// The IFF container's chunks, shared by every picture kind.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "iff/chunk_ids.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// One chunk's data inside the file bytes (no header, no pad byte).
// The empty chunk_ref (no data, size 0) stands for a missing chunk.
struct chunk_ref {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

// The chunks an index keeps: those some kind reads. Others are walked over and
// forgotten, so that no file, however many chunks it holds, makes an index larger than
// its room. The table of kinds derives the lists from its rows and defines them
// (kinds/picture_kinds.cpp): iff/ takes them by this declaration and includes nothing
// of the kinds, and only their room is fixed here, for the index's size.
struct indexed_chunk_lists {
    std::span<const fourcc> kept;  // by slot
    // Image chunks kept, cut at the end of what holds them, when they claim more: their
    // kind decodes what is there. Any other chunk that claims too much ends the
    // walk unread.
    std::span<const fourcc> cut;
    // Image chunks kept so only when asked (keep_cut_image), for a viewer showing a file cut short.
    std::span<const fourcc> cut_when_asked;
};

// The table of kinds checks that its lists fit. An index is copied with every picture
// found, so it stays small: 29 slots keep it within 512 bytes.
inline constexpr std::size_t indexed_chunk_room = 29;
extern const indexed_chunk_lists indexed_chunks;

// The chunks of indexed_chunks.kept found in a group, by slot; a later chunk
// replaces an earlier one of the same identifier.
struct chunk_index {
    std::array<chunk_ref, indexed_chunk_room> chunks{};
    std::array<bool, indexed_chunk_room> present{};
    // The chunk the file's end cut and the index kept, and the size it claimed; 0 when none.
    fourcc cut_id = 0;
    std::uint32_t cut_claimed = 0;

    // The chunk, or nothing when absent or not an indexed identifier.
    const chunk_ref* find(fourcc id) const;
    bool contains(fourcc id) const { return find(id) != nullptr; }
    void set(fourcc id, chunk_ref chunk);
    // Every chunk `other` holds replaces this index's own.
    void take_all(const chunk_index& other);
};

std::uint32_t read_be32(const std::uint8_t* bytes);
std::uint16_t read_be16(const std::uint8_t* bytes);

// From `start` to the end of the file, whatever the enclosing group's length says;
// a chunk that claims more than the file holds ends the walk (one of indexed_chunks.cut
// is kept first, cut at the end, and with `keep_cut_image` one of its cut_when_asked too).
chunk_index build_chunk_index(std::span<const std::uint8_t> file, std::size_t start, bool keep_cut_image = false);

// Notes a missing chunk (a minor warning) and returns the empty chunk_ref.
chunk_ref find_chunk(const chunk_index& index, fourcc id, note_list& notes);

}  // namespace vexlora::detail
