#pragma once
// Finding the picture inside a file: the FORM group that holds it, and its chunks.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "iff/chunk_index.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// A chunk of text found on the way to a picture: in a PROP of its type or in a group around it.
struct text_chunk_ref {
    fourcc id = 0;
    chunk_ref chunk;
};

struct picture_form {
    fourcc type = 0;               // the FORM's type: ILBM, PBM, DEEP...
    std::size_t chunks_start = 0;  // just after the type
    chunk_index chunks;            // the FORM's own chunks over the defaults of its LISTs' PROPs
    // The file's bytes; for a picture in Maya's groups (FOR4 CIMG), up to the group's end.
    std::span<const std::uint8_t> file;
    std::size_t chunks_end = 0;    // where its own chunks end: the file's end for the file's own FORM
    std::vector<text_chunk_ref> inherited_texts;  // PROPs' first, outermost first, then enclosing FORMs'
};

// Which picture of the file is looked for, and how its image chunk is read.
struct picture_query {
    std::uint32_t index = 0;      // in the walk's order: 0 is the picture every front end shows
    bool keep_cut_image = false;  // an image chunk cut by the file's end is kept, cut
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

// Picture `query.index` of the walk: in a LIST or CAT (or Maya's CAT4 or LIS4) each
// FORM of a picture kind that holds its image chunk is one, and any other FORM (an
// ANIM, a DPST, a wrapper) that holds one is one, its first; a file whose own first
// FORM is a picture or a wrapper holds that one alone. Notes an error when there is
// no such picture.
std::optional<picture_form> find_picture_form(std::span<const std::uint8_t> file, image_chunk_lookup image_chunk_of,
                                              const picture_query& query, note_list& notes);

// How many pictures the walk finds: the count of indices find_picture_form takes, with
// `keep_cut_image` as the query has it (a picture whose image chunk the file's end cuts counts then).
std::uint32_t count_pictures(std::span<const std::uint8_t> file, image_chunk_lookup image_chunk_of,
                             bool keep_cut_image = false);

}  // namespace vexlora::detail
