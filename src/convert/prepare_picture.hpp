#pragma once
// The in-memory part of a conversion: file bytes to the pixels the encoder takes.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "console/console.hpp"
#include "convert/memory_budget.hpp"
#include "memory/picture_allocator.hpp"
#include "png_output/png_output.hpp"
#include "vexlora/vexlora.hpp"

// The pixels to encode and what holds them: the library's image, or under -y every row twice.
struct prepared_picture {
    vexlora::image_ptr image;
    byte_buffer doubled;
    rgb_rows pixels;
};

// Prints its own messages and the library's notes and returns nothing on failure.
// Throws std::bad_alloc when the picture cannot fit in the budget, after printing
// what the library noted before; the caller reports it. The picture's share of the
// budget stays in `reservation` until the caller is done with the pixels.
std::optional<prepared_picture> prepare_picture(std::span<const std::uint8_t> file, int scale, memory_budget& budget,
                                                memory_reservation& reservation, console_log& log);
