/*
 * Finds the chunk that holds the pixels and words the console messages for one that is missing or
 * too short.
 */
#include "ilbm/image_chunk.hpp"

#include <string>

chunk_ref find_image_chunk(const chunk_index& index, std::string_view id, console_log& log) {
    const chunk_ref chunk = find_chunk(index, id, log);
    if (chunk.size == 0) {
        say_err(log, "[ER] " + std::string(id) + " chunk missing! Cannot decode image.\n", colors::bright_red);
    }
    // The empty chunk is returned as well, so a caller must test its size before reading data.
    return chunk;
}

void warn_ends_early(std::string_view id, std::size_t done, std::size_t total, std::string_view what,
                     console_log& log) {
    say_err(log,
            "[WARN] " + std::string(id) + " chunk ends early: " + std::to_string(done) + " of " +
                std::to_string(total) + " " + std::string(what) + " decoded.\n",
            colors::dark_yellow);
}
