#pragma once
// Finding the picture inside a file: the FORM group that holds it, and its chunks.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "iff/chunk_index.hpp"

struct picture_form {
    std::string type;              // the FORM's type: "ILBM", "PBM ", "DEEP"...
    std::size_t chunks_start = 0;  // just after the type
    chunk_index chunks;            // the FORM's own chunks over the defaults of its LISTs' PROPs
    std::span<const std::uint8_t> file;
};

// The chunk that holds a picture kind's pixels ("BODY", "ABIT", "DBOD"); empty
// for a FORM type that is no picture.
std::string_view image_chunk_id(std::string_view form_type);

// A file beginning with LIST or CAT is walked from its first byte. Otherwise the
// first "FORM" at any offset is the group: the picture itself when its type is a
// picture kind, or else walked (an ANIM, a publisher's wrapper) for the first
// picture FORM that holds an image chunk. Fails with a message when none is found.
std::optional<picture_form> find_picture_form(std::span<const std::uint8_t> file, console_log& log);
