/*
 * Collects references to the text chunks in a byte range, in either chunk layout, and converts one
 * such chunk to UTF-8. The collected entries point into the file's bytes, so those bytes must
 * outlive them; only latin1_to_utf8 makes a string of its own.
 */
#include "iff/text_chunks.hpp"

#include <algorithm>

#include "iff/chunk_walk.hpp"
#include "iff/maya_groups.hpp"

namespace vexlora::detail {

bool is_text_chunk(fourcc id) {
    return std::find(text_chunk_ids.begin(), text_chunk_ids.end(), id) != text_chunk_ids.end();
}

void find_text_chunks(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end, bool aligned4,
                      std::vector<text_chunk_ref>& found) {
    if (aligned4) {
        for_each_maya_chunk(file, begin, end, [&](fourcc id, std::size_t data, std::size_t size) {
            // Entries already in `found` on entry count towards the limit too, so calls that share
            // a vector share it.
            if (found.size() >= max_text_chunks) {
                return false;
            }
            if (is_text_chunk(id)) {
                found.push_back({id, chunk_ref{file.data() + data, static_cast<std::uint32_t>(size)}});
            }
            return true;
        });
        return;
    }
    for (std::optional<chunk_at> at = chunk_at_position(file, begin, end); at && found.size() < max_text_chunks;
         at = chunk_at_position(file, at->next, end)) {
        if (is_text_chunk(at->id)) {
            found.push_back({at->id, at->chunk});
        }
    }
}

std::string latin1_to_utf8(chunk_ref chunk) {
    const std::uint8_t* begin = chunk.data;
    const std::uint8_t* end = std::find(begin, begin + chunk.size, std::uint8_t{0});
    std::string text;
    text.reserve(static_cast<std::size_t>(end - begin));
    for (const std::uint8_t* at = begin; at != end; ++at) {
        if (*at < 0x80) {
            text += static_cast<char>(*at);
        } else {
            // A byte from 0x80 up takes two: its top two bits go in the first, its low six in the
            // second, so 0xE9 becomes 0xC3 0xA9.
            text += static_cast<char>(0xC0 | (*at >> 6));
            text += static_cast<char>(0x80 | (*at & 0x3F));
        }
    }
    return text;
}

}  // namespace vexlora::detail
