#pragma once
// One picture's decoding, on the file's bytes in memory, in two steps: the
// header first, so the caller can refuse what is too large before any big
// buffer exists, then the pixels. The FORM's type chooses the kind.
#include <optional>

#include "console/console.hpp"
#include "iff/picture_form.hpp"
#include "ilbm/picture_header.hpp"
#include "image/rgb_image.hpp"

// Prints its own messages and returns nothing on failure.
std::optional<picture_header> read_picture_header(const picture_form& form, console_log& log);

// Prints its own messages and returns nothing on failure; passes on the
// standard library's exceptions.
std::optional<rgb_image> decode_picture(const picture_form& form, const picture_header& header, console_log& log);
