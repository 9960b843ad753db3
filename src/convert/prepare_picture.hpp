#pragma once
// The in-memory part of a conversion: file bytes to the pixels the encoder takes.
#include <cstdint>
#include <optional>
#include <span>

#include "console/console.hpp"
#include "convert/memory_budget.hpp"
#include "image/rgb_image.hpp"

// Prints its own messages and returns nothing on failure. Throws std::bad_alloc
// when the picture cannot fit in the budget, and passes on the standard
// library's exceptions, after printing what the library noted before them;
// the caller reports them. The picture's share of the budget stays in
// `reservation` until the caller is done with the pixels.
std::optional<rgb_image> prepare_picture(std::span<const std::uint8_t> file, int scale, memory_budget& budget,
                                         memory_reservation& reservation, console_log& log);
