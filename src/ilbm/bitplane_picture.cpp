/*
 * Turns a bit-plane picture into RGB and, on request, alpha. The palette is built first, the
 * caller's filler then loads the planes, and line palettes are read just before the conversion;
 * true-colour pictures skip both palette steps. If the palette or the filler fails, the function
 * returns false before it has written to the output.
 */
#include "ilbm/bitplane_picture.hpp"

#include "ilbm/display_mode.hpp"
#include "ilbm/palette.hpp"
#include "ilbm/plane_alpha.hpp"
#include "ilbm/pixels.hpp"

namespace vexlora::detail {

std::uint64_t bitplane_working_bytes(const chunk_index& index, const bitmap_header& bitmap) {
    // The 64-bit first factor keeps the product in 64 bits even where size_t is narrower.
    return std::uint64_t{stored_plane_count(bitmap)} * bitmap.row_bytes * bitmap.height + line_palette_bytes(index, bitmap.height);
}

namespace {

// What follows an odd-sized BODY: an Atari ST writer may have put RAST there without a pad byte.
std::span<const std::uint8_t> after_odd_body(const picture_form& form) {
    const chunk_ref* body = form.chunks.find(ids::body);
    if (body == nullptr || body->size % 2 == 0 || form.file.empty()) {
        return {};
    }
    // This is the byte where a pad would sit, so the returned span includes the pad if there is
    // one. The comparison below relies on the body pointing into form.file.
    const std::uint8_t* end = body->data + body->size;
    const std::uint8_t* file_end = form.file.data() + form.file.size();
    return end < file_end ? std::span(end, file_end) : std::span<const std::uint8_t>();
}

}  // namespace

std::optional<line_palettes> picture_line_palettes(const picture_form& form, const bitmap_header& bitmap,
                                                   std::size_t registers) {
    const bool lace = (read_camg(form.chunks) & camg_lace) != 0;
    return read_line_palettes(form.chunks, bitmap.height, registers, lace, after_odd_body(form));
}

bool bitplane_picture(const picture_form& form, const bitmap_header& bitmap, plane_filler fill,
                      const pixel_target& out, note_list& notes) {
    const chunk_index& index = form.chunks;
    const bool with_alpha = !out.alpha.empty();
    plane_buffers planes = create_plane_buffers(bitmap, with_alpha);
    const display_mode mode = read_display_mode(index, bitmap);

    palette colours;
    if (!is_true_colour(bitmap)) {
        std::optional<palette> built = build_palette(index, bitmap, notes);
        if (!built) {
            return false;
        }
        colours = std::move(*built);
        // Has to come before the line palettes are read, because their register count is taken
        // from the size of `colours`.
        if (mode == display_mode::half_bright) {
            make_half_bright(colours);
        }
    }

    if (!fill(index, bitmap, planes, notes)) {
        return false;
    }
    std::optional<line_palettes> lines;
    if (!is_true_colour(bitmap)) {
        lines = picture_line_palettes(form, bitmap, colours.size());
    }
    // A null pointer tells the conversion that there are no line palettes, as is the case for true
    // colour.
    planes_to_rgb(planes, bitmap, colours, mode, lines ? &*lines : nullptr, out.rgb, out.layout);
    if (lines) {
        note_line_palette_damage(*lines, notes);
    }
    if (with_alpha) {
        planes_to_alpha(planes, bitmap, out.alpha);
    }
    return true;
}

}  // namespace vexlora::detail
