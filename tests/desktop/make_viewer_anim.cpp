// Writes the ANIM the viewer test plays, and the library's frames of it as
// binary PPMs beside it (NAME.0.ppm, NAME.1.ppm, ...) for the screenshots to be
// compared against: four solid quadrants whose colours turn a place each frame,
// each frame shown for 3/4 s, so that a screenshot rarely falls on a change.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "library/picture_library.hpp"
#include "support/anim_builder.hpp"

using namespace vexlora::detail;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_viewer_anim OUT.anim\n";
        return 2;
    }
    fixture::anim_plan plan;
    plan.width = 320;
    plan.height = 256;
    plan.plane_count = 3;
    plan.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (std::uint32_t frame = 0; frame < 4; ++frame) {
        fixture::anim_frame made;
        made.reltime = 45;
        for (std::uint32_t y = 0; y < plan.height; ++y) {
            for (std::uint32_t x = 0; x < plan.width; ++x) {
                const std::uint32_t quadrant = (x >= plan.width / 2U ? 1U : 0U) + (y >= plan.height / 2U ? 2U : 0U);
                made.values.push_back(1 + (quadrant + frame) % 4);
            }
        }
        plan.frames.push_back(std::move(made));
    }
    const fixture::bytes file = fixture::anim_file(plan);
    fixture::write_file(argv[1], file);
    note_list notes;
    std::optional<picture_frames> frames = open_frames(file, notes);
    std::size_t index = 0;
    while (frames) {
        const std::optional<picture_frame> frame = next_frame(*frames, notes);
        if (!frame) {
            break;
        }
        std::ofstream out(std::string(argv[1]) + "." + std::to_string(index++) + ".ppm", std::ios::binary);
        out << "P6\n" << frame->image.width << ' ' << frame->image.height << "\n255\n";
        out.write(reinterpret_cast<const char*>(frame->image.pixels.data()),
                  static_cast<std::streamsize>(frame->image.pixels.size()));
    }
    if (index != plan.frames.size()) {
        std::cerr << "the library gave " << index << " frames of " << plan.frames.size() << '\n';
        return 1;
    }
    return 0;
}
