#pragma once
// Finding the picture inside a file: the FORM group that holds it, and its chunks.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "console/console.hpp"
#include "iff/chunk_index.hpp"

struct picture_form {
    std::string type;  // the FORM's type: "ILBM"
    std::size_t chunks_start = 0;  // just after the type
    chunk_index chunks;
};

// Fails with a message when the file holds no picture FORM.
std::optional<picture_form> find_picture_form(std::span<const std::uint8_t> file, console_log& log);
