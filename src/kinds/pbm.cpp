/*
 * Decodes pictures stored as one palette value a byte, in rows padded to an even width. The header
 * reader checks the BMHD and copies it into the picture_header, and the decoder works from that
 * copy, so it relies on the compression check made there. The decoder builds the palette, then
 * takes the rows in order: each is unpacked into one reused buffer, given its row's colours and
 * written out as RGB, with alpha where the target has room for it. The place in the packed data
 * carries over from row to row, so no row can be skipped or taken out of turn.
 */
#include "kinds/pbm.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "iff/image_chunk.hpp"
#include "ilbm/bitplane_picture.hpp"
#include "ilbm/byterun1.hpp"
#include "ilbm/display_mode.hpp"
#include "ilbm/palette.hpp"
#include "ilbm/pixels.hpp"
#include "ilbm/plane_alpha.hpp"

namespace vexlora::detail {

namespace {

// A width of 5 gives 6, and 6 stays 6.
std::size_t padded_width(const bitmap_header& header) {
    return std::size_t{header.width} + header.width % 2;
}

}  // namespace

std::optional<picture_header> read_pbm_header(const picture_form& form, note_list& notes) {
    const std::optional<bitmap_header> bitmap = read_bitmap_header(form.chunks, notes);
    // Letting only these two compressions through is what allows decode_pbm to take anything not
    // uncompressed as byte runs.
    if (!bitmap || !accepts_compression(*bitmap, {uncompressed, byterun1_compression}, notes)) {
        return std::nullopt;
    }
    picture_header header;
    header.width = bitmap->width;
    header.height = bitmap->height;
    // One padded row is enough, since the decoder reuses its buffer: a width of 321 counts 322
    // bytes, plus what the line palettes take.
    header.working_bytes = padded_width(*bitmap) + line_palette_bytes(form.chunks, bitmap->height);
    header.x_aspect = bitmap->x_aspect;
    header.y_aspect = bitmap->y_aspect;
    header.bitmap = *bitmap;
    // A mask plane has no place in chunky pixels: only the transparent colour gives alpha.
    header.has_alpha = bitmap->masking == transparent_colour_mask;
    return header;
}

// Fails only without a palette or with an empty body. Data that ends early still gives a picture:
// the pixels it lacks keep value 0, and a note is made.
bool decode_pbm(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes) {
    const chunk_index& index = form.chunks;
    const bitmap_header& bitmap = header.bitmap;
    const display_mode mode = read_display_mode(index, bitmap);
    std::optional<palette> colours = build_palette(index, bitmap, notes);
    if (!colours) {
        return false;
    }
    if (mode == display_mode::half_bright) {
        make_half_bright(*colours);
    }
    const chunk_ref body = find_image_chunk(index, ids::body, notes);
    if (body.size == 0) {
        return false;
    }

    std::optional<line_palettes> lines = picture_line_palettes(form, bitmap, colours->size());
    // A byte can hold 256 values, however few colours the palette has. `lines` has to outlive
    // `row_colour`, which is given a pointer to it.
    row_colours row_colour = make_row_colours(*colours, mode, 256, lines ? &*lines : nullptr);
    const std::size_t width = bitmap.width;
    const std::size_t stride = row_stride(width, out.layout);
    // Packed 3-byte rows may take a word's fourth byte from the next row, which then overwrites it.
    const bool packed_rows = stride == width * 3;
    std::fill(out.alpha.begin(), out.alpha.end(), 0);
    // Every row is unpacked whole, its pad byte too, so a pad packed as a run of its own stays in its row.
    std::vector<std::uint8_t> row(padded_width(bitmap));
    std::span<const std::uint8_t> rest(body.data, body.size);
    bool complete = true;
    for (std::size_t y = 0; y < bitmap.height; ++y) {
        // The buffer still holds the row before, which would show through wherever this row's data
        // falls short.
        std::fill(row.begin(), row.end(), 0);
        unpack_counts counts;
        if (bitmap.compression == uncompressed) {
            const std::size_t count = std::min(rest.size(), row.size());
            std::copy_n(rest.begin(), count, row.begin());
            counts = {count, count};
        } else {
            counts = unpack_byterun1_into(rest, row);
        }
        rest = rest.subspan(counts.consumed);
        // Measured against the width, not the padded width: at width 5, a row of 5 bytes lacking
        // only its pad is whole. `complete` limits the note to the first short row.
        if (complete && counts.produced < width) {
            note_ends_early(ids::body, y, bitmap.height, "rows", notes);
            complete = false;
        }
        start_row(row_colour, y);
        // A packed row's span runs on to the end of the picture, leaving room for that fourth
        // byte; any other row is held to its own pixels, so bytes between rows are not touched.
        const std::span<std::uint8_t> row_out =
            packed_rows ? out.rgb.subspan(y * stride) : out.rgb.subspan(y * stride, width * out.layout.pixel_bytes);
        values_to_rgb(std::span(row).first(width), row_colour.values, row_out, out.layout.pixel_bytes);
        // Alpha rows lie `width` bytes apart whatever the RGB stride is.
        if (!out.alpha.empty()) {
            transparent_colour_alpha(std::span(row).first(width), bitmap.transparent_colour,
                                     out.alpha.subspan(y * width, width));
        }
    }
    if (lines) {
        note_line_palette_damage(*lines, notes);
    }
    return true;
}

}  // namespace vexlora::detail
