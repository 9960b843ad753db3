#pragma once
// The chunk that holds a picture's pixels, and the messages every kind gives about it.
#include <cstddef>
#include <string_view>

#include "console/console.hpp"
#include "iff/chunk_index.hpp"

// Warns when absent, fails in red when absent or empty: without it there is no picture.
chunk_ref find_image_chunk(const chunk_index& index, std::string_view id, console_log& log);

// A chunk too short for the picture it describes: what it held is kept, the rest stays 0.
void warn_ends_early(std::string_view id, std::size_t done, std::size_t total, std::string_view what,
                     console_log& log);
