/*
 * Turns file bytes into pixels ready for encoding, with the memory claimed before decoding starts.
 * prepare_picture opens the picture, lets check_size test its header and fill the caller's
 * reservation, then decodes and doubles the rows at scale 2. Notes are printed after each stage,
 * so messages come out in the order things happened.
 */
#include "convert/prepare_picture.hpp"

#include <new>
#include <string>

#include "convert/double_rows.hpp"
#include "convert/render_notes.hpp"
#include "library/picture_library.hpp"
#include "png_output/png_output.hpp"

namespace {

// Refuses what the encoder cannot take and what memory cannot hold, before any big buffer exists.
bool check_size(const opened_picture& picture, int scale, std::uint64_t file_size, memory_budget& budget,
                memory_reservation& reservation, console_log& log) {
    const picture_header& header = picture.header;
    // Widened before multiplying, so that doubling a large height cannot wrap.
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
    // Filled in only once the memory is granted, because the destructor releases whatever amount
    // is set here.
    reservation.budget = &budget;
    reservation.amount = need;
    return true;
}

std::optional<rgb_image> decode_with_notes(const opened_picture& picture, console_log& log) {
    note_list notes;
    std::optional<rgb_image> pixels;
    try {
        pixels = decode_picture(picture, notes);
    } catch (...) {
        // What was noticed before the failure is printed before it.
        render_notes(notes, log);
        // Passed on so that the caller still reports the exception itself.
        throw;
    }
    render_notes(notes, log);
    return pixels;
}

}  // namespace

std::optional<rgb_image> prepare_picture(std::span<const std::uint8_t> file, int scale, memory_budget& budget,
                                         memory_reservation& reservation, console_log& log) {
    note_list notes;
    const std::optional<opened_picture> picture = open_picture(file, notes);
    // Printed now, so that notes from opening come before a size error from check_size.
    flush_notes(notes, log);
    if (!picture || !check_size(*picture, scale, file.size(), budget, reservation, log)) {
        return std::nullopt;
    }
    std::optional<rgb_image> pixels = decode_with_notes(*picture, log);
    if (pixels && scale == 2) {
        *pixels = double_rows(*pixels);
    }
    return pixels;
}
