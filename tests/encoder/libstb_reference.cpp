// Writes a true-colour ILBM and, for the same pixels, the PNG that Debian's
// libstb writes with stbi_write_png, so the program's PNG can be compared byte
// for byte with it.
#include <stb_image_write.h>

#include <cstdio>
#include <random>

#include "support/ilbm_builder.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: libstb_reference OUT.iff OUT.png\n");
        return 2;
    }
    // Smooth areas and noise, so every filter and both match and literal codes occur.
    fixture::picture picture{203, 151, 24, {}, {}};
    std::vector<std::uint8_t> rgb;
    std::mt19937 random(5);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            std::uint32_t r = x, g = y, b = (x * y) >> 6;
            if (x > 120) {
                r = random() & 0xFF;
                g = random() & 0xFF;
                b = random() & 0xFF;
            }
            picture.values.push_back((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b)});
        }
    }
    fixture::write_file(argv[1], fixture::ilbm_file(picture));
    return stbi_write_png(argv[2], picture.width, picture.height, 3, rgb.data(), picture.width * 3) != 0 ? 0 : 1;
}
