/*
 * Turns a picture file held in memory into a thumbnail, or into one line saying why there is none.
 * The file is opened under a memory limit, decoded whole, measured against the wanted size and,
 * where that is smaller, averaged down. Opening and decoding can each be refused for memory, and
 * both refusals are worded alike. The result carries the pixel storage its rows refer to, so it
 * must be kept as long as those rows are used.
 */
#include "thumbnailer/make_thumbnail.hpp"

#include <string>
#include <utility>

#include "thumbnailer/thumbnail_size.hpp"

namespace {

constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;

// Leaves `picture` unset, which is how a caller tells failure, and makes sure `error` is never
// empty.
thumbnail_result failure(std::string text) {
    thumbnail_result result;
    result.error = text.empty() ? "The file holds no picture that can be read." : std::move(text);
    return result;
}

// Rounds up: 1 byte reads as 1 MiB, and a need one byte past a 512 MiB limit as 513, not as the
// limit itself.
std::string mebibytes(std::uint64_t bytes) { return std::to_string((bytes + mebibyte - 1) / mebibyte) + " MiB"; }

std::string too_large(const vexlora_picture* picture, vexlora_layout layout, std::uint64_t file_size,
                      std::uint64_t memory_cap) {
    // The decoding's need saturates for sides no memory holds: adding the file must not wrap it.
    const std::uint64_t decoding = vexlora_memory_need(picture, layout);
    const std::uint64_t need = decoding > memory_cap ? decoding : decoding + file_size;
    return "The picture needs " + mebibytes(need) + " to decode, more than the limit of " + mebibytes(memory_cap) +
           ": " + std::to_string(vexlora_width(picture)) + " x " + std::to_string(vexlora_height(picture)) + ".";
}

}  // namespace

thumbnail_result make_thumbnail(std::span<const std::uint8_t> file, std::uint32_t longest, std::uint64_t memory_cap,
                                thumbnail_alpha alpha) {
    const vexlora::picture_ptr picture = vexlora::make_picture();
    if (!picture) {
        return failure("Out of memory.");
    }
    // The file's bytes count against the cap beside what the library holds.
    const vexlora_limits limits{memory_cap > file.size() ? memory_cap - file.size() : 1, 0};
    const vexlora_status opened =
        vexlora_open(picture.get(), file.data(), file.size(), &limits, 0, VEXLORA_READ_CUT_CHUNKS);
    const vexlora_notes* notes = vexlora_picture_notes(picture.get());
    if (opened == VEXLORA_ERROR_TOO_LARGE) {
        // The layout is not chosen yet, so the message reckons with the smaller one, without
        // alpha.
        return failure(too_large(picture.get(), VEXLORA_RGB8, file.size(), memory_cap));
    }
    if (opened != VEXLORA_OK) {
        return failure(vexlora_notes_first_error(notes));
    }
    const vexlora_layout layout =
        alpha == thumbnail_alpha::kept && vexlora_has_alpha(picture.get()) != 0 ? VEXLORA_RGBA8 : VEXLORA_RGB8;
    thumbnail_result result;
    vexlora_status status = VEXLORA_OK;
    result.decoded = vexlora::decode_image(picture.get(), layout, &status);
    // Tested before the missing image, so that a refusal for memory names the sizes instead of the
    // library's own note.
    if (status == VEXLORA_ERROR_TOO_LARGE) {
        return failure(too_large(picture.get(), layout, file.size(), memory_cap));
    }
    if (!result.decoded) {
        return failure(vexlora_notes_first_error(notes));
    }
    const pixel_rows decoded{vexlora_image_pixels(result.decoded.get()), vexlora_image_width(result.decoded.get()),
                             vexlora_image_height(result.decoded.get()), vexlora_image_stride(result.decoded.get()),
                             layout == VEXLORA_RGBA8 ? 4U : 3U};
    const thumbnail_size size = fit_thumbnail(decoded.width, decoded.height,
                                              static_cast<std::uint16_t>(vexlora_x_aspect(picture.get())),
                                              static_cast<std::uint16_t>(vexlora_y_aspect(picture.get())), longest);
    if (size.width == 0 || size.height == 0) {
        return failure("Image has no pixels (width or height is 0).");
    }
    // Nothing to shrink: the rows point straight into the decoded image, which therefore stays in
    // the result.
    if (size.width == decoded.width && size.height == decoded.height) {
        result.picture = decoded;
        return result;
    }
    // The filter reads the decoded pixels, so they are freed only afterwards; `picture` must then
    // refer to the scaled ones.
    result.scaled = box_filter(decoded, size.width, size.height);
    result.decoded.reset();
    result.picture = rows_of(result.scaled);
    return result;
}
