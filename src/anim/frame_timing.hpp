#pragma once
#include <cstdint>

namespace vexlora::detail {

// How long a frame is shown: `count` / `per_second` seconds (jiffies are 1/60 s).
struct frame_duration {
    std::uint32_t count = 1;
    std::uint32_t per_second = 60;
};

}  // namespace vexlora::detail
