#pragma once
// One picture's whole decoding, on the file's bytes in memory.
#include <cstdint>
#include <optional>
#include <span>

#include "console/console.hpp"
#include "ilbm/image_types.hpp"
#include "ilbm/memory_budget.hpp"

struct decoded_picture {
    rgb_pixels pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;  // the output height: the header's height times the scale
};

// Holds a conversion's share of the budget until the conversion is over.
struct memory_reservation {
    memory_budget* budget = nullptr;
    std::uint64_t amount = 0;
    memory_reservation() = default;
    memory_reservation(const memory_reservation&) = delete;
    memory_reservation& operator=(const memory_reservation&) = delete;
    ~memory_reservation() {
        if (budget != nullptr) {
            release_memory(*budget, amount);
        }
    }
};

// Prints its own messages and returns nothing on failure. Throws std::bad_alloc
// when the picture cannot fit in the budget, and passes on the standard
// library's exceptions; the caller reports them.
std::optional<decoded_picture> decode_picture(std::span<const std::uint8_t> file, int scale, memory_budget& budget,
                                              memory_reservation& reservation, console_log& log);
