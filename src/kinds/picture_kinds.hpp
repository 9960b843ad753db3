#pragma once
// The one table of picture kinds: for each, the FORM type that marks it, the chunk
// that holds its pixels, how its header and pixels are read, and the flavour of
// group it lives in. The container walk asks it which FORMs are pictures;
// decoding asks it how to read one.
#include <array>
#include <cstdint>
#include <optional>

#include "iff/picture_form.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "notes/notes.hpp"

enum class picture_kind : std::uint8_t { ilbm, pbm, acbm, rgbn, rgb8, deep, tvpp, rgfx, cdi_image, maya };

// Every kind, in the order the table lists them.
inline constexpr std::array every_picture_kind = {picture_kind::ilbm, picture_kind::pbm,  picture_kind::acbm,
                                           picture_kind::rgbn, picture_kind::rgb8, picture_kind::deep,
                                           picture_kind::tvpp, picture_kind::rgfx, picture_kind::cdi_image,
                                           picture_kind::maya};

using header_reader = std::optional<picture_header> (*)(const picture_form&, note_list&);
// Writes the picture into `out`, or fails with an error note.
using picture_decoder = bool (*)(const picture_form&, const picture_header&, const pixel_target& out, note_list&);

struct picture_kind_row {
    fourcc form_type = 0;
    fourcc image_chunk = 0;
    header_reader read_header = nullptr;
    picture_decoder decode = nullptr;
    fourcc group = ids::form;  // FORM, or FOR4 for Maya's 4-byte aligned groups
};

picture_kind_row kind_row(picture_kind kind);

// The kind a FORM type marks, if it marks one.
std::optional<picture_kind> kind_of_form(fourcc form_type);

// The chunk holding the pixels of a type in a group of `group` (FORM, FOR4), 0 when
// the type is no picture there.
fourcc image_chunk_of(fourcc group, fourcc form_type);
