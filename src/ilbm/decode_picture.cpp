#include "ilbm/decode_picture.hpp"

#include "ilbm/bitmap_header.hpp"
#include "ilbm/chunk_index.hpp"
#include "ilbm/palette.hpp"
#include "ilbm/pixels.hpp"
#include "ilbm/plane_buffers.hpp"

std::optional<decoded_picture> decode_picture(std::span<const std::uint8_t> file, int scale, console_log& log) {
    const std::optional<std::size_t> chunks_start = find_ilbm_form(file, log);
    if (!chunks_start) {
        return std::nullopt;
    }
    const chunk_index index = build_chunk_index(file, *chunks_start);

    const std::optional<bitmap_header> header = read_bitmap_header(index, log);
    if (!header) {
        return std::nullopt;
    }
    plane_buffers planes = create_plane_buffers(*header);

    palette colours;
    if (header->plane_count != 24) {
        std::optional<palette> built = build_palette(index, *header, log);
        if (!built) {
            return std::nullopt;
        }
        colours = std::move(*built);
    }

    if (!decode_body(index, *header, planes, log)) {
        return std::nullopt;
    }

    decoded_picture picture;
    picture.width = header->width;
    picture.height = header->height;
    picture.pixels = planes_to_rgb(planes, *header, colours);
    if (scale == 2) {
        picture.pixels = double_rows(picture.pixels, *header);
        picture.height *= 2;
    }
    return picture;
}
