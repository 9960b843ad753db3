// The SIMD kernels against the rules they compute, at the widths where their
// blocks begin and end, with guard bytes after the output. The scalar build
// (VEXLORA_SIMD=OFF) runs the same tests on the plain loops alone.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "ilbm/bitmap_header.hpp"
#include "ilbm/pixels.hpp"
#include "image/interleave.hpp"

using namespace vexlora::detail;

namespace {

using bytes = std::vector<std::uint8_t>;

// Each width sits at, just under or just over a multiple of 16, so both whole blocks and leftover
// pixels are run; 257 is two 128s and one pixel. At 0 the output is guard alone, so any write near
// it fails.
constexpr std::array<std::size_t, 11> widths = {0, 1, 15, 16, 17, 32, 33, 127, 128, 129, 257};
constexpr std::size_t guard = 64;
// Differs from 0 and 255, the constants written into 4-byte pixels, so a stray fill shows up in
// the guard.
constexpr std::uint8_t marker = 0xA5;

// The generator comes by reference so that each call continues its sequence; a copy would give
// every plane the same bytes and hide planes taken in the wrong order.
bytes random_bytes(std::size_t count, std::mt19937& random) {
    bytes out(count);
    for (std::uint8_t& b : out) {
        b = static_cast<std::uint8_t>(random());
    }
    return out;
}

// Reports the first changed byte, counted from the end of the output: with 51 bytes used, a write
// to out[53] is byte 2.
testing::AssertionResult guard_untouched(const bytes& out, std::size_t used) {
    for (std::size_t i = used; i < out.size(); ++i) {
        if (out[i] != marker) {
            return testing::AssertionFailure() << "byte " << i - used << " past the output was written";
        }
    }
    return testing::AssertionSuccess();
}

// In 3-byte pixels and in 4-byte ones, where channel 0 writes the whole pixel (its other
// channels 0 until theirs come, its fourth byte 255).
TEST(simd_kernels, TrueColourChannelRowMatchesTheRuleAtEveryBlockEdge) {
    std::mt19937 random(7);
    for (const std::size_t pixel_bytes : {3, 4}) {
        for (const std::size_t width : widths) {
            SCOPED_TRACE("width " + std::to_string(width) + ", " + std::to_string(pixel_bytes) + "-byte pixels");
            const std::size_t row_bytes = row_bytes_for(static_cast<std::uint16_t>(width));
            // Planes of exactly one row each: a read past them is a sanitizer report.
            std::array<bytes, 24> planes;
            std::array<const std::uint8_t*, 24> rows{};
            for (std::size_t j = 0; j < planes.size(); ++j) {
                planes[j] = random_bytes(row_bytes, random);
                rows[j] = planes[j].data();
            }
            // The rule bit by bit: plane 8 * channel + j gives bit j, the leftmost pixel in a
            // byte's high bit. For x = 10 in channel 1 that is byte 1 of planes 8 to 15, shifted
            // right by 7 - 2 = 5.
            const auto value = [&](std::size_t x, std::size_t channel) {
                unsigned expected = 0;
                for (std::size_t j = 0; j < 8; ++j) {
                    const unsigned bit = planes[8 * channel + j][x / 8] >> (7 - x % 8) & 1U;
                    expected |= bit << j;
                }
                return expected;
            };
            bytes out(pixel_bytes * width + guard, marker);
            // Channel 0 has to go first: in 4-byte pixels it would wipe the other two if it came
            // after them.
            channel_row(rows.data(), width, out.data(), 0, pixel_bytes);
            // Must run before channels 1 and 2 replace the zeros it looks for.
            for (std::size_t x = 0; x < width && pixel_bytes == 4; ++x) {
                const bytes pixel(out.begin() + static_cast<std::ptrdiff_t>(4 * x),
                                  out.begin() + static_cast<std::ptrdiff_t>(4 * x + 4));
                ASSERT_EQ(pixel, (bytes{static_cast<std::uint8_t>(value(x, 0)), 0, 0, 255})) << "pixel " << x;
            }
            for (std::size_t channel = 1; channel < 3; ++channel) {
                channel_row(rows.data() + 8 * channel, width, out.data(), channel, pixel_bytes);
            }
            // Read again once all three are in, so a later channel that damages an earlier one, or
            // the fourth byte, is caught.
            for (std::size_t x = 0; x < width; ++x) {
                for (std::size_t channel = 0; channel < 3; ++channel) {
                    ASSERT_EQ(out[pixel_bytes * x + channel], value(x, channel)) << "pixel " << x << ", channel " << channel;
                }
                if (pixel_bytes == 4) {
                    ASSERT_EQ(out[4 * x + 3], 255) << "pixel " << x;
                }
            }
            EXPECT_TRUE(guard_untouched(out, pixel_bytes * width));
        }
    }
}

TEST(simd_kernels, RowInterleaveMatchesTheRuleAtEveryBlockEdge) {
    std::mt19937 random(11);
    for (const std::size_t width : widths) {
        SCOPED_TRACE("width " + std::to_string(width));
        // Three separate rows of exactly the width, with different bytes, so that swapped colours
        // do not pass.
        const bytes red = random_bytes(width, random);
        const bytes green = random_bytes(width, random);
        const bytes blue = random_bytes(width, random);
        bytes out(3 * width + guard, marker);
        interleave_row(red.data(), green.data(), blue.data(), width, out.data());
        for (std::size_t x = 0; x < width; ++x) {
            ASSERT_EQ(out[3 * x], red[x]) << "pixel " << x;
            ASSERT_EQ(out[3 * x + 1], green[x]) << "pixel " << x;
            ASSERT_EQ(out[3 * x + 2], blue[x]) << "pixel " << x;
        }
        EXPECT_TRUE(guard_untouched(out, 3 * width));
    }
}

}  // namespace
