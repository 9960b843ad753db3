#include "convert/prepare_picture.hpp"

#include <new>
#include <string>

#include "convert/double_rows.hpp"
#include "iff/picture_form.hpp"
#include "ilbm/decode_picture.hpp"
#include "png_output/png_output.hpp"

namespace {

// Refuses what the encoder cannot take and what memory cannot hold, before any big buffer exists.
bool check_size(const picture_header& header, int scale, std::uint64_t file_size, memory_budget& budget,
                memory_reservation& reservation, console_log& log) {
    const std::uint64_t output_height = std::uint64_t{header.height} * static_cast<std::uint64_t>(scale);
    if (!png_fits_encoder(header.width, output_height)) {
        say_err(log,
                "[ER] Image too large for PNG: " + std::to_string(header.width) + " x " +
                    std::to_string(output_height) + ".\n",
                colors::bright_red);
        return false;
    }
    const std::uint64_t need =
        conversion_memory_need(header.width, header.height, header.working_bytes, scale, file_size);
    if (!reserve_memory(budget, need)) {
        throw std::bad_alloc();
    }
    reservation.budget = &budget;
    reservation.amount = need;
    return true;
}

}  // namespace

std::optional<rgb_image> prepare_picture(std::span<const std::uint8_t> file, int scale, memory_budget& budget,
                                         memory_reservation& reservation, console_log& log) {
    const std::optional<picture_form> form = find_picture_form(file, log);
    if (!form) {
        return std::nullopt;
    }
    const std::optional<picture_header> header = read_picture_header(*form, log);
    if (!header || !check_size(*header, scale, file.size(), budget, reservation, log)) {
        return std::nullopt;
    }
    std::optional<rgb_image> picture = decode_picture(*form, *header, log);
    if (picture && scale == 2) {
        *picture = double_rows(*picture);
    }
    return picture;
}
