/*
 * Turns a file's bytes into a reduced picture in a fixed order: open, compare the memory need with
 * the cap, decode, fit the size, average down. Each step that fails ends in a result with a
 * message and no picture. The notes gathered while opening and decoding supply the reason.
 */
#include "thumbnailer/make_thumbnail.hpp"

#include <string>
#include <utility>

#include "library/picture_library.hpp"
#include "thumbnailer/box_filter.hpp"
#include "thumbnailer/thumbnail_size.hpp"

namespace {

constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;

// Guarantees a message even when the notes hold no error text.
thumbnail_result failure(std::string text) {
    if (text.empty()) {
        text = "The file holds no picture that can be read.";
    }
    return {std::nullopt, std::move(text)};
}

// Rounds up, so a need one byte over 512 MiB reads as 513 MiB and not as the limit itself.
std::string mebibytes(std::uint64_t bytes) { return std::to_string((bytes + mebibyte - 1) / mebibyte) + " MiB"; }

}  // namespace

thumbnail_result make_thumbnail(std::span<const std::uint8_t> file, std::uint32_t longest, std::uint64_t memory_cap) {
    note_list notes;
    const std::optional<opened_picture> opened = open_picture(file, notes);
    if (!opened) {
        return failure(first_error(notes));
    }
    const picture_header& header = opened->header;
    // The decoding's need saturates for sides no memory holds: adding the file must not wrap it.
    const std::uint64_t decoding = decode_memory_need(*opened);
    const std::uint64_t need = decoding > memory_cap ? decoding : decoding + file.size();
    if (need > memory_cap) {
        return failure("The picture needs " + mebibytes(need) + " to decode, more than the limit of " +
                       mebibytes(memory_cap) + ": " + std::to_string(header.width) + " x " +
                       std::to_string(header.height) + ".");
    }
    std::optional<rgb_image> pixels = decode_picture(*opened, notes);
    if (!pixels) {
        return failure(first_error(notes));
    }
    // Uses the decoded sides, with only the pixel aspect taken from the header.
    const thumbnail_size size = fit_thumbnail(pixels->width, pixels->height, header.x_aspect, header.y_aspect, longest);
    if (size.width == 0 || size.height == 0) {
        return failure("Image has no pixels (width or height is 0).");
    }
    // Nothing to reduce, so the decoded pixels are moved out without a copy or a filter pass.
    if (size.width == pixels->width && size.height == pixels->height) {
        return {std::move(pixels), {}};
    }
    return {box_filter(*pixels, size.width, size.height), {}};
}
