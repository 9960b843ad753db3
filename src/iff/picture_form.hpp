#pragma once
// Finding the picture inside a file: the FORM group that holds it, and its chunks.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "iff/chunk_index.hpp"
#include "notes/notes.hpp"

struct picture_form {
    fourcc type = 0;               // the FORM's type: ILBM, PBM, DEEP...
    std::size_t chunks_start = 0;  // just after the type
    chunk_index chunks;            // the FORM's own chunks over the defaults of its LISTs' PROPs
    // The file's bytes; for a picture in Maya's groups (FOR4 CIMG), up to the group's end.
    std::span<const std::uint8_t> file;
};

// Which group types are pictures: the chunk that holds a type's pixels (BODY, ABIT,
// DBOD...) in a group of `group` (FORM, or Maya's FOR4), or 0 for a type that is no
// picture there. The table of kinds answers it.
using image_chunk_lookup = fourcc (*)(fourcc group, fourcc form_type);

// A file beginning with LIST or CAT is walked from its first byte. Otherwise the
// first "FORM" at any offset is the group: the picture itself when its type is a
// picture kind, or else walked (an ANIM, a publisher's wrapper) for the first
// picture FORM that holds an image chunk. A file with no "FORM" at all is looked
// at in the same way for Maya's groups: CAT4 or LIS4 at its start, or else its
// first "FOR4". Notes an error when none is found.
std::optional<picture_form> find_picture_form(std::span<const std::uint8_t> file, image_chunk_lookup image_chunk_of,
                                              note_list& notes);
