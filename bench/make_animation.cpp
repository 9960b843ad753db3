// Writes an operation-5 ANIM of the given size and frame count, for measuring
// the frames program's time and memory on long animations.
// Usage: make_animation FILE WIDTH HEIGHT FRAMES
#include <cstdio>
#include <cstdlib>

#include "support/anim_builder.hpp"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: make_animation FILE WIDTH HEIGHT FRAMES\n", stderr);
        return 2;
    }
    fixture::anim_plan a;
    a.width = static_cast<std::uint16_t>(std::atoi(argv[2]));
    a.height = static_cast<std::uint16_t>(std::atoi(argv[3]));
    a.plane_count = 5;
    a.palette = fixture::ramp_palette(32);
    a.frames = fixture::moving_block(a.width, a.height, 32, static_cast<std::size_t>(std::atoi(argv[4])));
    fixture::write_file(argv[1], fixture::anim_file(a));
    return 0;
}
