// Writes the picture the viewer test opens: an 8-colour ILBM of four solid
// quadrants, red, green, blue and yellow, large enough to fill a window.
#include <cstdint>
#include <filesystem>
#include <iostream>

#include "support/ilbm_builder.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_viewer_picture OUT.iff\n";
        return 2;
    }
    fixture::picture p;
    p.width = 320;
    p.height = 256;
    p.plane_count = 3;
    p.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            p.values.push_back(1 + (x >= p.width / 2 ? 1 : 0) + (y >= p.height / 2 ? 2 : 0));
        }
    }
    fixture::write_file(argv[1], fixture::ilbm_file(p));
    return 0;
}
