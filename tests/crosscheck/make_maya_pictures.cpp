// Writes the Maya IFF cross-check's pictures with the fixture builder:
// usage make_maya_pictures FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/maya_builder.hpp"

namespace {

// Takes the picture by value, so callers can pass a fresh gradient and get it back with only its
// tiling and packing changed.
fixture::maya_picture tiled(fixture::maya_picture p, std::uint16_t tile_width, std::uint16_t tile_height, bool packed) {
    p.tile_width = tile_width;
    p.tile_height = tile_height;
    p.packed = packed;
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_maya_pictures FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    fixture::maya_picture depth = tiled(fixture::maya_gradient(150, 70, true, false), 64, 64, true);
    depth.zbuf = true;
    // Packed like rgb8_runs but with compression set to 0 afterwards, so the two fields disagree
    // on purpose.
    fixture::maya_picture said_stored = tiled(fixture::maya_gradient(100, 66, false, false), 64, 64, true);
    said_stored.compression = 0;
    // The gradient's flags are alpha, then 16-bit samples, as the names show. No side is a
    // multiple of its tile's, so edge tiles are partial: 65 x 129 in 64 x 64 tiles leaves one
    // pixel over each way, and 45 x 30 in 16 x 8 leaves 13 and 6.
    const std::pair<std::string, fixture::maya_picture> pictures[] = {
        {"rgb8_stored", tiled(fixture::maya_gradient(123, 45, false, false), 64, 64, false)},
        {"rgb8_runs", tiled(fixture::maya_gradient(131, 131, false, false), 64, 64, true)},
        {"rgba8_runs", tiled(fixture::maya_gradient(130, 70, true, false), 64, 64, true)},
        {"rgb16_runs", tiled(fixture::maya_gradient(77, 65, false, true), 64, 64, true)},
        {"rgba16_stored", tiled(fixture::maya_gradient(70, 30, true, true), 64, 64, false)},
        {"rgba16_runs", tiled(fixture::maya_gradient(65, 129, true, true), 64, 64, true)},
        {"rgba8_zbuf", depth},
        {"rgba8_small_tiles", tiled(fixture::maya_gradient(45, 30, true, false), 16, 8, true)},
        {"rgb8_runs_said_stored", said_stored},
    };
    // The name becomes the file name, so two equal names would share one path.
    for (const auto& [name, picture] : pictures) {
        fixture::write_file(folder / (name + ".iff"), fixture::maya_file(picture));
    }
    return 0;
}
