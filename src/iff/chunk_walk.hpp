#pragma once
// The chunks of a group one after the other, for chunks a group may hold many
// of (CRNG, the frames of an ANIM), which the fixed index keeps only one of.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "iff/chunk_index.hpp"

namespace vexlora::detail {

struct chunk_at {
    fourcc id = 0;
    chunk_ref chunk;
    std::size_t next = 0;  // where the chunk after it starts
};

// The chunk at `position`, when its header lies before `end`. Its data is cut
// at `end`, as a truncated file's last chunk is.
std::optional<chunk_at> chunk_at_position(std::span<const std::uint8_t> file, std::size_t position, std::size_t end);

}  // namespace vexlora::detail
