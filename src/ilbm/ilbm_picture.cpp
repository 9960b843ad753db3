/*
 * Turns pictures stored as bit planes into RGB. The header step reports size and memory needs; the
 * decoding step builds the palette, lets a plane_filler fill the planes, reads the per-line
 * palettes and converts everything at once. bitplane_picture leaves the image chunk to the filler
 * it is given, so it does not depend on how the planes are stored.
 */
#include "ilbm/ilbm_picture.hpp"

#include "ilbm/display_mode.hpp"
#include "ilbm/line_palettes.hpp"
#include "ilbm/palette.hpp"
#include "ilbm/pixels.hpp"
#include "ilbm/vdat.hpp"

picture_header bitplane_header(const chunk_index& index, const bitmap_header& bitmap) {
    picture_header header;
    header.width = bitmap.width;
    header.height = bitmap.height;
    // Widened to 64 bits first, so the product is not cut to the width of the header's fields.
    header.working_bytes = std::uint64_t{stored_plane_count(bitmap)} * bitmap.row_bytes * bitmap.height +
                           line_palette_bytes(index);
    header.bitmap = bitmap;
    return header;
}

namespace {

// What follows an odd-sized BODY: an Atari ST writer may have put RAST there without a pad byte.
std::span<const std::uint8_t> after_odd_body(const picture_form& form) {
    const auto body = form.chunks.find("BODY");
    if (body == form.chunks.end() || body->second.size % 2 == 0 || form.file.empty()) {
        return {};
    }
    // Chunk data points into the file's bytes, so this is the place of the pad byte: after a BODY
    // of 101 bytes, the span starts at offset 101 from its data, and it is empty if the file ends
    // there.
    const std::uint8_t* end = body->second.data + body->second.size;
    const std::uint8_t* file_end = form.file.data() + form.file.size();
    return end < file_end ? std::span(end, file_end) : std::span<const std::uint8_t>();
}

}  // namespace

std::optional<rgb_image> bitplane_picture(const picture_form& form, const bitmap_header& bitmap, plane_filler fill,
                                          console_log& log) {
    const chunk_index& index = form.chunks;
    plane_buffers planes = create_plane_buffers(bitmap);
    const display_mode mode = read_display_mode(index, bitmap);

    palette colours;
    // True-colour pixels carry their own colours, so a missing palette must not make such a
    // picture fail.
    if (!is_true_colour(bitmap)) {
        std::optional<palette> built = build_palette(index, bitmap, log);
        if (!built) {
            return std::nullopt;
        }
        colours = std::move(*built);
        // Has to come before the per-line palettes are read, since they are given the size of the
        // finished palette.
        if (mode == display_mode::half_bright) {
            make_half_bright(colours);
        }
    }

    if (!fill(index, bitmap, planes, log)) {
        return std::nullopt;
    }
    std::optional<line_palettes> lines;
    if (!is_true_colour(bitmap)) {
        const bool lace = (read_camg(index) & camg_lace) != 0;
        lines = read_line_palettes(index, bitmap.height, colours.size(), lace, after_odd_body(form));
    }
    // A null pointer tells the conversion that one palette serves the whole picture.
    rgb_image picture{bitmap.width, bitmap.height,
                      planes_to_rgb(planes, bitmap, colours, mode, lines ? &*lines : nullptr)};
    if (lines) {
        if (const std::optional<std::string> warning = line_palette_warning(*lines)) {
            say_err(log, *warning, colors::gray);
        }
    }
    return picture;
}

std::optional<picture_header> read_ilbm_header(const picture_form& form, console_log& log) {
    const std::optional<bitmap_header> bitmap = read_bitmap_header(form.chunks, log);
    if (!bitmap || !accepts_compression(*bitmap, {uncompressed, byterun1_compression, vdat_compression}, log)) {
        return std::nullopt;
    }
    return bitplane_header(form.chunks, *bitmap);
}

std::optional<rgb_image> decode_ilbm(const picture_form& form, const picture_header& header, console_log& log) {
    // Only three compressions pass read_ilbm_header, so decode_body gets the uncompressed and
    // ByteRun1 pictures.
    const plane_filler fill = header.bitmap.compression == vdat_compression ? decode_vdat_body : decode_body;
    return bitplane_picture(form, header.bitmap, fill, log);
}
