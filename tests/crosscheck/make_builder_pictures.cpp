// Writes the cross-check's pictures that ppmtoilbm cannot write, with the
// fixture builder: usage make_builder_pictures FOLDER
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "support/ilbm_builder.hpp"

namespace {

fixture::picture half_bright_picture() {
    fixture::picture p;
    p.width = 123;
    p.height = 45;
    p.plane_count = 6;
    p.camg_mode = 0x80;
    // Odd components, so that halving has to drop a bit.
    for (std::uint32_t i = 0; i < 32; ++i) {
        p.palette.push_back({static_cast<std::uint8_t>(8 * i + 7), static_cast<std::uint8_t>(255 - 6 * i),
                             static_cast<std::uint8_t>((97 * i + 33) % 256)});
    }
    // A diagonal gradient through entries 0-31, and a disc and a strip of their halves.
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int dx = x - 80;
            const int dy = y - 22;
            auto value = static_cast<std::uint32_t>((x + 2 * y) / 3 % 32);
            if (dx * dx + dy * dy < 18 * 18 || x < 12) {
                value += 32;
            }
            p.values.push_back(value);
        }
    }
    return p;
}

// ppmtoilbm starts every HAM row with a load; these rows start with a
// modify, so the colour held at the row start shows, and entry 0 is no black.
fixture::picture ham_picture(std::uint8_t plane_count) {
    const std::uint32_t data_bits = plane_count - 2u;
    const std::uint32_t data_values = 1u << data_bits;
    fixture::picture p;
    p.width = 61;
    p.height = 37;
    p.plane_count = plane_count;
    p.camg_mode = 0x800;
    for (std::uint32_t i = 0; i < data_values; ++i) {
        p.palette.push_back({static_cast<std::uint8_t>(40 + 3 * i), static_cast<std::uint8_t>(90 + 2 * i),
                             static_cast<std::uint8_t>(200 - 3 * i)});
    }
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            std::uint32_t control = (x * 7 + y * 3 + (x * y) % 5) % 4;
            if (x == 0) {
                control = 1 + y % 3;
            }
            const std::uint32_t data = (x * 5 + y * 11 + x * y) % data_values;
            p.values.push_back(control << data_bits | data);
        }
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_builder_pictures FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    fixture::picture p = half_bright_picture();
    fixture::write_file(folder / "halfbright.iff", fixture::ilbm_file(p));

    // The same picture with a CMAP of 64 entries whose upper half is no halved copy.
    for (std::uint32_t i = 0; i < 32; ++i) {
        p.palette.push_back({static_cast<std::uint8_t>(255 - i), 200, static_cast<std::uint8_t>(3 * i)});
    }
    fixture::write_file(folder / "halfbright_stored.iff", fixture::ilbm_file(p));

    fixture::write_file(folder / "ham6_modify_first.iff", fixture::ilbm_file(ham_picture(6)));
    fixture::write_file(folder / "ham8_modify_first.iff", fixture::ilbm_file(ham_picture(8)));
    return 0;
}
