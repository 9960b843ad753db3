#include "library/picture_library.hpp"

#include <limits>

std::optional<opened_picture> open_picture(std::span<const std::uint8_t> file, note_list& notes) {
    std::optional<picture_form> form = find_picture_form(file, image_chunk_of, notes);
    if (!form) {
        return std::nullopt;
    }
    // The walk takes only a FORM whose type the table knows.
    const std::optional<picture_kind> kind = kind_of_form(form->type);
    if (!kind) {
        return std::nullopt;
    }
    std::optional<picture_header> header = kind_row(*kind).read_header(*form, notes);
    if (!header) {
        return std::nullopt;
    }
    return opened_picture{*kind, *form, *header};
}

std::uint64_t decode_memory_need(const opened_picture& picture, const decode_options& options) {
    const picture_header& header = picture.header;
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    const bool alpha = options.alpha && header.has_alpha;
    const std::uint64_t alpha_working = alpha ? header.alpha_working_bytes : 0;
    // Sides of 32 bits can make the sum overflow: such a picture can never be held.
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    if (header.working_bytes > most / 4 || alpha_working > most / 4 ||
        pixels > (most - header.working_bytes - alpha_working) / 4) {
        return most;
    }
    return pixels * 3 + header.working_bytes + (alpha ? pixels + alpha_working : 0);
}

std::optional<rgb_image> decode_picture(const opened_picture& picture, const decode_options& options,
                                        note_list& notes) {
    return kind_row(picture.kind).decode(picture.form, picture.header, options, notes);
}

std::optional<rgb_image> decode_picture(const opened_picture& picture, note_list& notes) {
    return decode_picture(picture, decode_options{}, notes);
}
