/*
 * Looks up a picture's pixel chunk and words the notes for one that is missing or too short.
 */
#include "iff/image_chunk.hpp"

#include <string>

namespace vexlora::detail {

chunk_ref find_image_chunk(const chunk_index& index, fourcc id, note_list& notes) {
    const chunk_ref chunk = find_chunk(index, id, notes);
    // A chunk that is present with size 0 gets the same error, and callers still have to test the
    // size.
    if (chunk.size == 0) {
        note_error(notes, fourcc_text(id) + " chunk missing! Cannot decode image.");
    }
    return chunk;
}

void note_ends_early(fourcc id, std::size_t done, std::size_t total, std::string_view what, note_list& notes) {
    note_warning(notes, fourcc_text(id) + " chunk ends early: " + std::to_string(done) + " of " +
                            std::to_string(total) + " " + std::string(what) + " decoded.");
}

}  // namespace vexlora::detail
