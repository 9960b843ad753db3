// Writes the example pictures of examples/ with the tests' fixture builder.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "support/ilbm_builder.hpp"

namespace {

// Compares squared distances, which avoids a square root; points exactly at distance r count as
// inside.
bool in_circle(int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }

// A 16-colour sunset: a sky gradient in bands with a sun and a dark ground.
fixture::picture sunset() {
    // Four planes hold indices 0 to 15, so the palette below must end up with exactly 16 entries
    // in this order, as the drawing code uses the indices directly.
    fixture::picture p{160, 100, 4, {}, {}};
    for (int i = 0; i < 12; ++i) {
        // The last band, i = 11, gives 238, 130, 32, so each sum stays within a byte.
        p.palette.push_back({static_cast<std::uint8_t>(40 + i * 18), static_cast<std::uint8_t>(20 + i * 10),
                             static_cast<std::uint8_t>(120 - i * 8)});
    }
    p.palette.push_back({255, 230, 90});   // 12: sun
    p.palette.push_back({20, 40, 20});     // 13: ground
    p.palette.push_back({40, 70, 35});     // 14: hills
    p.palette.push_back({255, 255, 255});  // 15
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // Multiplying before dividing keeps the integer band number: y = 50 gives 600 / 75 =
            // 8.
            std::uint32_t v = static_cast<std::uint32_t>(y * 12 / 75);
            // Later tests override earlier ones, so the order is the depth order: sun over sky,
            // hills over sun, ground over hills.
            if (in_circle(x, y, 110, 55, 18)) v = 12;
            // The divisor is a double, so the curve changes with every x; the crest moves between
            // rows 67 and 83.
            const double hill = 75 + 8 * std::sin(x / 15.0);
            if (y > hill) v = 14;
            if (y > 88) v = 13;
            p.values.push_back(v);
        }
    }
    return p;
}

// Two colours: a checkerboard with a diagonal stripe, odd width.
fixture::picture checker() {
    // A width of 97 is twelve full bytes plus one pixel, so each row ends in a partly used byte.
    fixture::picture p{97, 64, 1, {}, {{0, 0, 60}, {250, 250, 210}}};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const bool square = ((x / 8) + (y / 8)) % 2 == 0;
            const bool stripe = std::abs(x - y) < 3;
            // Exclusive or inverts the board inside the stripe, which covers differences from -2
            // to 2, keeping it visible on both colours.
            p.values.push_back((square != stripe) ? 1 : 0);
        }
    }
    return p;
}

// 32 colours, uncompressed-looking smooth ramp: a rainbow with a white ring.
fixture::picture rainbow() {
    fixture::picture p{128, 80, 5, {}, {}};
    // Stops at 31 entries so that index 31 is left for the white pushed after the loop.
    for (int i = 0; i < 31; ++i) {
        const double t = i / 31.0 * 6.283;
        // The three sines are a third of a turn apart, and 127 + 127 * sin stays between 0 and
        // 254, so the cast never wraps.
        p.palette.push_back({static_cast<std::uint8_t>(127 + 127 * std::sin(t)),
                             static_cast<std::uint8_t>(127 + 127 * std::sin(t + 2.094)),
                             static_cast<std::uint8_t>(127 + 127 * std::sin(t + 4.188))});
    }
    p.palette.push_back({255, 255, 255});
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // The last column gives 127 * 31 / 128 = 30, so the ramp never reaches the white
            // entry.
            std::uint32_t v = static_cast<std::uint32_t>((x * 31) / p.width);
            const int d2 = (x - 64) * (x - 64) + (y - 40) * (y - 40);
            if (d2 >= 22 * 22 && d2 <= 26 * 26) v = 31;
            p.values.push_back(v);
        }
    }
    return p;
}

// True colour: a red/blue gradient with a green disc.
fixture::picture true_colour() {
    fixture::picture p{120, 90, 24, {}, {}};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // Dividing by width - 1 makes the last column exactly 255; dividing by the width would
            // stop at 252.
            std::uint32_t r = static_cast<std::uint32_t>(x * 255 / (p.width - 1));
            std::uint32_t g = 40;
            std::uint32_t b = static_cast<std::uint32_t>(y * 255 / (p.height - 1));
            if (in_circle(x, y, 60, 45, 25)) {
                r = 30;
                g = 220;
                b = 60;
            }
            // Red takes the low byte, so the disc's 30, 220, 60 becomes 0x3CDC1E. Values are
            // pushed row by row, left to right.
            p.values.push_back(r | (g << 8) | (b << 16));
        }
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : "examples";
    // An existing folder is accepted; a failure throws, which ends the program before any picture
    // is written.
    std::filesystem::create_directories(folder);
    fixture::write_file(folder / "sunset.iff", fixture::ilbm_file(sunset()));
    fixture::write_file(folder / "checker.ilbm", fixture::ilbm_file(checker()));
    fixture::write_file(folder / "rainbow.iff", fixture::ilbm_file(rainbow()));
    fixture::write_file(folder / "truecolour.iff", fixture::ilbm_file(true_colour()));
    std::printf("examples written to %s\n", folder.string().c_str());
    return 0;
}
