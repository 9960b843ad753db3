#pragma once
// The chunk that holds a picture's pixels, and the notes every kind gives about it.
#include <cstddef>
#include <string_view>

#include "iff/chunk_index.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// Notes its absence, and an error when absent or empty: without it there is no picture.
chunk_ref find_image_chunk(const chunk_index& index, fourcc id, note_list& notes);

// A chunk too short for the picture it describes: what it held is kept, the rest stays 0.
void note_ends_early(fourcc id, std::size_t done, std::size_t total, std::string_view what, note_list& notes);

}  // namespace vexlora::detail
