#pragma once
// The chunks of text pictures carry (NAME, AUTH, "(c) ", ANNO...): found among a
// group's chunks, and read from the Amiga's ISO-8859-1 into UTF-8.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "iff/picture_form.hpp"

namespace vexlora::detail {

// Texts past this many are left out: a file of tiny chunks must not make a million strings.
constexpr std::size_t max_text_chunks = 1024;

// The text chunks among the chunks between `begin` and `end`, in order, added to `found` while
// it holds fewer than max_text_chunks; `aligned4` for Maya's groups, whose chunks start at
// multiples of 4.
void find_text_chunks(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end, bool aligned4,
                      std::vector<text_chunk_ref>& found);

// The chunk's bytes up to its first NUL, each Latin-1 byte as its UTF-8 character.
std::string latin1_to_utf8(chunk_ref chunk);

bool is_text_chunk(fourcc id);

}  // namespace vexlora::detail
