#include "ilbm/decode_picture.hpp"

#include "ilbm/display_mode.hpp"
#include "ilbm/palette.hpp"
#include "ilbm/pixels.hpp"
#include "ilbm/plane_buffers.hpp"

std::optional<picture_header> read_picture_header(const picture_form& form, console_log& log) {
    const std::optional<bitmap_header> bitmap = read_bitmap_header(form.chunks, log);
    if (!bitmap) {
        return std::nullopt;
    }
    picture_header header;
    header.width = bitmap->width;
    header.height = bitmap->height;
    header.working_bytes = std::uint64_t{stored_plane_count(*bitmap)} * bitmap->row_bytes * bitmap->height;
    header.bitmap = *bitmap;
    return header;
}

std::optional<rgb_image> decode_picture(const picture_form& form, const picture_header& header, console_log& log) {
    const chunk_index& index = form.chunks;
    const bitmap_header& bitmap = header.bitmap;
    plane_buffers planes = create_plane_buffers(bitmap);
    const display_mode mode = read_display_mode(index, bitmap);

    palette colours;
    if (bitmap.plane_count != 24) {
        std::optional<palette> built = build_palette(index, bitmap, log);
        if (!built) {
            return std::nullopt;
        }
        colours = std::move(*built);
        if (mode == display_mode::half_bright) {
            make_half_bright(colours);
        }
    }

    if (!decode_body(index, bitmap, planes, log)) {
        return std::nullopt;
    }
    return rgb_image{bitmap.width, bitmap.height, planes_to_rgb(planes, bitmap, colours, mode)};
}
