/*
 * Builds pictures with known pixel values, writes them to disk as ILBM files, works out the RGB
 * bytes a converter must make of them, and checks the PNG it wrote against those bytes. One
 * fixture::picture feeds both sides: write_picture encodes it, while png_shows derives the
 * expected bytes from it and leaves the comparison to png_is, which gets the decoded image from
 * read_png. expect_run covers the other half of a run, its two streams and how the process ended.
 * The helpers share no state.
 */
#pragma once
// Shared by the end-to-end tests: fixtures on disk, the pixels a picture must
// become, reading PNGs back, and comparing a whole run with its expectation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/console_script.hpp"
#include "support/ilbm_builder.hpp"
#include "support/run_program.hpp"

namespace e2e {

// The defaults describe a failed read, so png_is looks at loaded before it uses the other fields.
struct png_image {
    bool loaded = false;
    int width = 0;
    int height = 0;
    int channels = 0;
    bool sixteen_bit = false;
    std::vector<std::uint8_t> pixels;
};

// Defined next to the one stb_image implementation.
png_image read_png(const fs::path& path);

inline void write_picture(const fs::path& path, const fixture::picture& picture) {
    fixture::write_file(path, fixture::ilbm_file(picture));
}

inline void write_bytes(const fs::path& path, const fixture::bytes& data) { fixture::write_file(path, data); }

// A small indexed picture; `seed` varies the pixels so that files can be told apart.
inline fixture::picture small_picture(std::uint32_t seed = 0) {
    fixture::picture p;
    p.width = 13;
    p.height = 5;
    p.plane_count = 3;
    p.palette = {{0, 0, 0},      {255, 0, 0},   {0, 255, 0},  {0, 0, 255},
                 {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {200, 100, 50}};
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            // Each row starts two colours further on: with seed 0, row 1 begins 2, 3, 4. Seeds
            // equal modulo 8 give the same picture.
            p.values.push_back((x + 2 * y + seed) % 8);
        }
    }
    return p;
}

// The RGB bytes a picture must turn into, from its pixel values and colours.
inline std::vector<std::uint8_t> expected_pixels(const fixture::picture& p, int scale = 1) {
    std::vector<fixture::colour> palette;
    if (p.plane_count < 32) {
        // Three planes give 8 entries; 24 planes would ask for 16 million, hence the cap.
        palette.resize(std::min<std::size_t>(std::size_t{1} << p.plane_count, 256));
    }
    if (p.palette.empty() && p.plane_count == 1) {
        // A single plane without colours of its own shows its set bits in white.
        palette[1] = {255, 255, 255};
    }
    for (std::size_t i = 0; i < p.palette.size() && i < palette.size(); ++i) {
        palette[i] = p.palette[i];
    }
    // Three planes give mask 7, eight or more give 255, in step with the palette size above.
    const std::uint32_t index_mask = (1U << std::min<unsigned>(p.plane_count, 8)) - 1;
    std::vector<std::uint8_t> rgb;
    for (std::size_t y = 0; y < p.height; ++y) {
        std::vector<std::uint8_t> row;
        for (std::size_t x = 0; x < p.width; ++x) {
            const std::uint32_t v = p.values[y * p.width + x];
            fixture::colour c;
            if (p.plane_count == 24 || p.plane_count == 32) {  // 32: the alpha byte is dropped
                // The low byte is red: 0x030201 becomes 1, 2, 3.
                c = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                     static_cast<std::uint8_t>(v >> 16)};
            } else if ((v & index_mask) < palette.size()) {
                c = palette[v & index_mask];
            }
            row.insert(row.end(), {c.red, c.green, c.blue});
        }
        // Scale repeats whole rows and leaves the width alone, which is why png_shows multiplies
        // only the height.
        for (int copy = 0; copy < scale; ++copy) {
            rgb.insert(rgb.end(), row.begin(), row.end());
        }
    }
    return rgb;
}

inline ::testing::AssertionResult png_is(const fs::path& path, int width, int height,
                                         const std::vector<std::uint8_t>& pixels) {
    const png_image png = read_png(path);
    if (!png.loaded) {
        return ::testing::AssertionFailure() << "no readable PNG at " << path;
    }
    if (png.width != width || png.height != height || png.channels != 3 || png.sixteen_bit) {
        return ::testing::AssertionFailure() << path << " is " << png.width << "x" << png.height << " with "
                                             << png.channels << " channels" << (png.sixteen_bit ? " of 16 bits" : "")
                                             << ", expected " << width << "x" << height << " with 3 of 8 bits";
    }
    if (png.pixels != pixels) {
        const auto diff = std::mismatch(png.pixels.begin(), png.pixels.end(), pixels.begin());
        const auto at = diff.first - png.pixels.begin();
        // Three bytes make a pixel: byte 40 lies in pixel 13, the first of row 1 when the width is
        // 13.
        return ::testing::AssertionFailure() << path << ": pixels differ, first at byte " << at << " (pixel "
                                             << at / 3 << ")";
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult png_shows(const fs::path& path, const fixture::picture& picture, int scale = 1) {
    return png_is(path, picture.width, picture.height * scale, expected_pixels(picture, scale));
}

inline std::set<std::string> folder_names(const fs::path& folder) {
    // directory_iterator lists entries in no fixed order, and the set makes comparisons
    // independent of it. A folder that does not exist throws.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The whole run: both streams byte for byte, the exit status, no crash.
inline void expect_run(const run_result& run, const console_script& script, int exit_code) {
    // EXPECT rather than ASSERT, so that one run reports all its mismatches together.
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.out, script.plain_out());
    EXPECT_EQ(run.err, script.plain_err());
    EXPECT_EQ(run.exit_code, exit_code);
}

}  // namespace e2e
