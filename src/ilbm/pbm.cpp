/*
 * Decodes pictures stored as one byte a pixel. read_pbm_header checks the compression and fills
 * the header that decode_pbm then works from: palette first, then a table from pixel value to
 * colour, then the rows, each unpacked into one reused buffer and converted to RGB.
 */
#include "ilbm/pbm.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "ilbm/byterun1.hpp"
#include "ilbm/display_mode.hpp"
#include "ilbm/image_chunk.hpp"
#include "ilbm/palette.hpp"
#include "ilbm/pixels.hpp"

namespace {

// Width 5 gives 6, width 6 stays 6.
std::size_t padded_width(const bitmap_header& header) {
    return std::size_t{header.width} + header.width % 2;
}

}  // namespace

std::optional<picture_header> read_pbm_header(const picture_form& form, console_log& log) {
    const std::optional<bitmap_header> bitmap = read_bitmap_header(form.chunks, log);
    if (!bitmap || !accepts_compression(*bitmap, {uncompressed, byterun1_compression}, log)) {
        return std::nullopt;
    }
    picture_header header;
    header.width = bitmap->width;
    header.height = bitmap->height;
    header.working_bytes = padded_width(*bitmap);
    header.bitmap = *bitmap;
    return header;
}

std::optional<rgb_image> decode_pbm(const picture_form& form, const picture_header& header, console_log& log) {
    const chunk_index& index = form.chunks;
    const bitmap_header& bitmap = header.bitmap;
    const display_mode mode = read_display_mode(index, bitmap);
    std::optional<palette> colours = build_palette(index, bitmap, log);
    if (!colours) {
        return std::nullopt;
    }
    // Must come before the value table is made, since that table copies the colours.
    if (mode == display_mode::half_bright) {
        make_half_bright(*colours);
    }
    const chunk_ref body = find_image_chunk(index, "BODY", log);
    if (body.size == 0) {
        return std::nullopt;
    }

    value_colours value_colour;
    // A pixel byte can hold any value whatever the plane count, so all 256 are filled; those past
    // the palette are black.
    make_value_colours(make_lookup(*colours), mode, 256, value_colour);
    const std::size_t width = bitmap.width;
    rgb_image picture{bitmap.width, bitmap.height, rgb_pixels(width * bitmap.height * 3)};
    // Every row is unpacked whole, its pad byte too, so a pad packed as a run of its own stays in its row.
    std::vector<std::uint8_t> row(padded_width(bitmap));
    std::span<const std::uint8_t> rest(body.data, body.size);
    bool complete = true;
    for (std::size_t y = 0; y < bitmap.height; ++y) {
        // Without this, a row cut short would show the previous row's pixels.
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
        // Compared with the width, not the padded width: a missing pad byte loses no pixel. Only
        // the first short row warns, and y is then the number of full rows before it.
        if (complete && counts.produced < width) {
            warn_ends_early("BODY", y, bitmap.height, "rows", log);
            complete = false;
        }
        // The output span runs on past this row, which lets pixels be stored as four-byte words;
        // the next row overwrites the spilled byte.
        values_to_rgb(std::span(row).first(width), value_colour, std::span(picture.pixels).subspan(y * width * 3));
    }
    return picture;
}
