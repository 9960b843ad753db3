// The alpha Explorer's handler must give, from the thumbnailer's code on Linux, for the tests
// under wine (scripts/test_windows.sh), which take the colours from vexlora-thumbnailer's PNG.
//   thumbnail_alpha OUTPUT_FOLDER FILE...
// One line a file: "NAME: argb" with NAME.pgm (the alpha, as the handler's test host writes
// it) in OUTPUT_FOLDER, "NAME: rgb" for a picture without alpha, or "NAME: failed".
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "thumbnailer/make_thumbnail.hpp"

namespace {

bool write_alpha(const std::filesystem::path& path, const pixel_rows& rows) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << rows.width << ' ' << rows.height << "\n255\n";
    for (std::uint32_t y = 0; y < rows.height; ++y) {
        for (std::uint32_t x = 0; x < rows.width; ++x) {
            out.put(static_cast<char>(rows.pixels[std::size_t{y} * rows.stride + std::size_t{x} * 4 + 3]));
        }
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: thumbnail_alpha OUTPUT_FOLDER FILE...\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path input = argv[i];
        const std::string name = input.filename().string();
        std::ifstream in(input, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const thumbnail_result thumbnail = make_thumbnail(bytes, 256, thumbnail_memory_cap, thumbnail_alpha::kept);
        if (!thumbnail.picture) {
            std::printf("%s: failed\n", name.c_str());
        } else if (thumbnail.picture->channels == 4) {
            if (!write_alpha(folder / (name + ".pgm"), *thumbnail.picture)) {
                std::fprintf(stderr, "cannot write %s.pgm\n", name.c_str());
                return 1;
            }
            std::printf("%s: argb\n", name.c_str());
        } else {
            std::printf("%s: rgb\n", name.c_str());
        }
    }
    return 0;
}
