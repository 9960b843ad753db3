#pragma once
// Separate lines of red, green and blue samples woven into RGB pixels.
#include <cstddef>
#include <cstdint>

namespace vexlora::detail {

// Three lines of `count` samples into `count` pixels of RGB; nothing past them is written.
void interleave_row(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue, std::size_t count,
                    std::uint8_t* out);

}  // namespace vexlora::detail
