#include "ilbm/decode_picture.hpp"

#include <new>
#include <string>

#include "ilbm/bitmap_header.hpp"
#include "ilbm/chunk_index.hpp"
#include "ilbm/display_mode.hpp"
#include "ilbm/palette.hpp"
#include "ilbm/pixels.hpp"
#include "ilbm/plane_buffers.hpp"
#include "png_output/png_output.hpp"

namespace {

// Refuses what the encoder cannot take and what memory cannot hold, before any big buffer exists.
bool check_size(const bitmap_header& header, int scale, std::uint64_t file_size, memory_budget& budget,
                memory_reservation& reservation, console_log& log) {
    const std::uint64_t output_height = std::uint64_t{header.height} * static_cast<std::uint64_t>(scale);
    if (!png_fits_encoder(header.width, output_height)) {
        say_err(log,
                "[ER] Image too large for PNG: " + std::to_string(header.width) + " x " +
                    std::to_string(output_height) + ".\n",
                colors::bright_red);
        return false;
    }
    const std::uint64_t need = conversion_memory_need(header, scale, file_size);
    if (!reserve_memory(budget, need)) {
        throw std::bad_alloc();
    }
    reservation.budget = &budget;
    reservation.amount = need;
    return true;
}

}  // namespace

std::optional<decoded_picture> decode_picture(std::span<const std::uint8_t> file, int scale, memory_budget& budget,
                                              memory_reservation& reservation, console_log& log) {
    const std::optional<std::size_t> chunks_start = find_ilbm_form(file, log);
    if (!chunks_start) {
        return std::nullopt;
    }
    const chunk_index index = build_chunk_index(file, *chunks_start);

    const std::optional<bitmap_header> header = read_bitmap_header(index, log);
    if (!header || !check_size(*header, scale, file.size(), budget, reservation, log)) {
        return std::nullopt;
    }
    plane_buffers planes = create_plane_buffers(*header);
    const display_mode mode = read_display_mode(index, *header);

    palette colours;
    if (header->plane_count != 24) {
        std::optional<palette> built = build_palette(index, *header, log);
        if (!built) {
            return std::nullopt;
        }
        colours = std::move(*built);
        if (mode == display_mode::half_bright) {
            make_half_bright(colours);
        }
    }

    if (!decode_body(index, *header, planes, log)) {
        return std::nullopt;
    }

    decoded_picture picture;
    picture.width = header->width;
    picture.height = header->height;
    picture.pixels = planes_to_rgb(planes, *header, colours, mode);
    planes.clear();
    if (scale == 2) {
        picture.pixels = double_rows(picture.pixels, *header);
        picture.height *= 2;
    }
    return picture;
}
