#pragma once
// The one table of picture kinds: for each, its name, the FORM type that marks it and
// the group it lives in, the chunk that holds its pixels, how its header and pixels are
// read, how it shows colour cycling and ANIM frames, and the chunks it reads. The
// container walk asks it which FORMs are pictures, the chunk index which chunks to
// keep; decoding asks it how to read one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "iff/picture_form.hpp"
#include "ilbm/bitmap_header.hpp"
#include "ilbm/bitplane_picture.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// A kind is the position of its row in the table (picture_kinds.cpp), and names no
// kind of its own: a list of kinds beside the rows could hold one they lack, and a
// switch over such a list could hide it behind a default. Everything said of a kind
// is said in its row.
enum class picture_kind : std::uint8_t {};

using header_reader = std::optional<picture_header> (*)(const picture_form&, note_list&);
// Writes the picture into `out`, or fails with an error note.
using picture_decoder = bool (*)(const picture_form&, const picture_header&, const pixel_target& out, note_list&);
// The plane filler of a bit-plane picture with this BMHD.
using plane_filler_of = plane_filler (*)(const bitmap_header&);

// How a still of the kind shows the colour cycling of its ranges (CRNG, CCRT, DRNG).
enum class cycling_source : std::uint8_t {
    none,
    bit_planes,  // its planes filled once, through the row's cycling_planes, and turned
    chunky,      // its pixel values decoded again through each frame's palette
};

// When the chunk index keeps the kind's image chunk cut by the file's end.
enum class cut_image : std::uint8_t {
    when_asked,  // for a viewer that asks for it (keep_cut_image); otherwise the chunk is missing
    always,      // the kind decodes what is there
};

struct picture_kind_row {
    const char* name = "";  // as the face reports it: "ILBM", "CD-i IMAG"...
    fourcc form_type = 0;
    fourcc group = ids::form;  // FORM, or FOR4 for Maya's 4-byte aligned groups
    fourcc image_chunk = 0;
    header_reader read_header = nullptr;
    picture_decoder decode = nullptr;
    // Its decoder writes the pixels in any layout a target asks for (pixel_target), every byte
    // of every pixel; the others are given packed RGB, zero, and their callers spread it out.
    bool any_layout = false;
    cycling_source cycling = cycling_source::none;
    plane_filler_of cycling_planes = nullptr;  // for cycling_source::bit_planes
    bool anim_frames = false;                  // an ANIM of its FORMs gives every frame
    // What it reads through the chunk index, which only FORM groups have: its image
    // chunk among them. The index keeps what the rows list, and nothing else.
    std::span<const fourcc> chunk_ids{};
    cut_image cut = cut_image::when_asked;
};

// Every row, the kind being its position.
std::span<const picture_kind_row> picture_kind_rows();

const picture_kind_row& kind_row(picture_kind kind);

// The kind a FORM type marks, if it marks one.
std::optional<picture_kind> kind_of_form(fourcc form_type);

// The chunk holding the pixels of a type in a group of `group` (FORM, FOR4), 0 when
// the type is no picture there.
fourcc image_chunk_of(fourcc group, fourcc form_type);

}  // namespace vexlora::detail
