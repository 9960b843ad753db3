/*
 * Opens the file's bytes with the library, checks the picture's size, reserves its memory and
 * decodes it to RGB rows, each one doubled when the scale is 2. The reservation comes between
 * opening and decoding, since the size is known only after the first and the pixel buffers are
 * made in the second. Notes are logged after both steps through one running index, so those from
 * opening are in the log before a refusal or a throw.
 */
#include "convert/prepare_picture.hpp"

#include <cstring>
#include <new>
#include <string>

#include "convert/render_notes.hpp"

namespace {

// Refuses what the encoder cannot take and what memory cannot hold, before any big buffer exists.
bool check_size(const vexlora_picture* picture, int scale, std::uint64_t file_size, memory_budget& budget,
                memory_reservation& reservation, console_log& log) {
    const std::uint32_t width = vexlora_width(picture);
    // Widened before multiplying: a height of 3000000000 at scale 2 gives 6000000000, which 32
    // bits would wrap.
    const std::uint64_t output_height = std::uint64_t{vexlora_height(picture)} * static_cast<std::uint64_t>(scale);
    if (!png_fits_encoder(width, output_height)) {
        say_err(log,
                "[ER] Image too large for PNG: " + std::to_string(width) + " x " + std::to_string(output_height) +
                    ".\n",
                colors::bright_red);
        return false;
    }
    const std::uint64_t need = conversion_memory_need(width, vexlora_height(picture),
                                                      vexlora_memory_need(picture, VEXLORA_RGB8), scale, file_size);
    if (!reserve_memory(budget, need)) {
        throw std::bad_alloc();
    }
    // Set only once the bytes are reserved: the destructor releases whenever a budget is set, and
    // would otherwise give back bytes never taken.
    reservation.budget = &budget;
    reservation.amount = need;
    return true;
}

// Every row decoded at twice the stride, then copied into the row below it.
bool decode_doubled(vexlora_picture* picture, prepared_picture& prepared) {
    const std::uint32_t width = vexlora_width(picture);
    const std::uint32_t height = vexlora_height(picture);
    const std::size_t row = std::size_t{width} * 3;
    prepared.doubled = byte_buffer(row * height * 2);
    // The doubled stride leaves a gap below each row: at width 2 the rows land at 0, 12 and 24,
    // and the loop fills 6, 18 and 30.
    if (vexlora_decode(picture, VEXLORA_RGB8, prepared.doubled.data(), 2 * row, prepared.doubled.size()) !=
        VEXLORA_OK) {
        return false;
    }
    for (std::size_t y = 0; row != 0 && y < height; ++y) {
        std::memcpy(prepared.doubled.data() + (2 * y + 1) * row, prepared.doubled.data() + 2 * y * row, row);
    }
    prepared.pixels = packed_rgb(prepared.doubled.data(), width, height * 2);
    return true;
}

// The rows point into the library's image, so both are kept in the same struct.
bool decode_once(vexlora_picture* picture, prepared_picture& prepared) {
    prepared.image = vexlora::decode_image(picture, VEXLORA_RGB8);
    if (!prepared.image) {
        return false;
    }
    prepared.pixels = packed_rgb(vexlora_image_pixels(prepared.image.get()), vexlora_image_width(prepared.image.get()),
                                 vexlora_image_height(prepared.image.get()));
    return true;
}

}  // namespace

std::optional<prepared_picture> prepare_picture(std::span<const std::uint8_t> file, int scale, memory_budget& budget,
                                                memory_reservation& reservation, console_log& log) {
    // Shared because line sources waiting in the log read the picture's notes after this function
    // has returned.
    const std::shared_ptr<vexlora_picture> picture(vexlora_picture_new(), vexlora_picture_free);
    if (!picture) {
        throw std::bad_alloc();
    }
    // The converter's own budget, which counts the encoder too, is the only limit.
    const vexlora_limits unlimited{0, 0};
    const vexlora_status opened = vexlora_open(picture.get(), file.data(), file.size(), &unlimited, 0, 0);
    const vexlora_notes* notes = vexlora_picture_notes(picture.get());
    std::size_t shown = 0;
    render_notes(notes, shown, picture, log);
    // The order matters: the size is asked for only when opening succeeded.
    if (opened != VEXLORA_OK || !check_size(picture.get(), scale, file.size(), budget, reservation, log)) {
        return std::nullopt;
    }
    prepared_picture prepared;
    const bool decoded = scale == 2 ? decode_doubled(picture.get(), prepared) : decode_once(picture.get(), prepared);
    // Comes before the test of the result, so a failed decode still has its notes logged.
    render_notes(notes, shown, picture, log);
    if (!decoded) {
        return std::nullopt;
    }
    return prepared;
}
