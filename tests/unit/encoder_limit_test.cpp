// The encoder sizes its buffers in int without checks. Its deflate output
// buffer grows through capacities 3 * 2^k - 1, of which 1,610,612,735 is the
// last an int holds; at 9 bits per byte at worst plus 16 bytes of framing, that
// allows at most 1,431,655,749 filtered bytes, (3 * width + 1) * height.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "convert/prepare_picture.hpp"
#include "png_output/png_output.hpp"
#include "support/ilbm_builder.hpp"
#include "support/unit_support.hpp"

using namespace vexlora::detail;

namespace {

struct size_case {
    std::uint64_t width;
    std::uint64_t height;
    bool fits;
};

TEST(png_fits_encoder, RefusesEverySizeWhoseWorstCaseEncodingOverflows) {
    const std::vector<size_case> cases = {
        {1, 1, true},
        {320, 400, true},
        {65535, 7281, true},    // 1,431,488,286 filtered bytes
        {65535, 7282, false},   // 1,431,684,892
        {21845, 21845, true},   // 1,431,633,920
        {21846, 21845, false},  // 1,431,699,455
        {477218582, 1, true},   // 1,431,655,747: within 2 bytes of the bound
        {477218583, 1, false},  // 1,431,655,750: just past it
        {65535, 131070, false},
    };
    for (const size_case& c : cases) {
        EXPECT_EQ(png_fits_encoder(c.width, c.height), c.fits) << c.width << " x " << c.height;
    }
}

fixture::bytes header_file(std::uint16_t width, std::uint16_t height) {
    fixture::bytes chunks;
    fixture::append(chunks, fixture::chunk("BMHD", fixture::bmhd({width, height, 1})));
    fixture::append(chunks, fixture::chunk("BODY", fixture::bytes{0, 0}));
    return fixture::form("ILBM", chunks);
}

TEST(decode_picture, RefusesPicturesTooLargeForTheEncoderBeforeAnyAllocation) {
    struct header_case {
        std::uint16_t width, height;
        int scale;
        std::string message;
    };
    const std::vector<header_case> cases = {
        {65535, 7282, 1, "[ER] Image too large for PNG: 65535 x 7282.\n"},
        {65535, 3641, 2, "[ER] Image too large for PNG: 65535 x 7282.\n"},  // the doubled height counts
        {65535, 65535, 1, "[ER] Image too large for PNG: 65535 x 65535.\n"},
    };
    for (const header_case& c : cases) {
        const fixture::bytes file = header_file(c.width, c.height);
        memory_budget budget;
        budget.total = 0;  // any allocation past the size check would throw
        memory_reservation reservation;
        console_log log;
        EXPECT_FALSE(prepare_picture(file, c.scale, budget, reservation, log).has_value());
        EXPECT_TRUE(unit::pieces_are(log, {unit::error_piece(c.message)})) << c.width << " x " << c.height;
    }
}

TEST(decode_picture, PassesTheEncoderCheckAtTheBoundThenMeetsTheMemoryCheck) {
    for (const int scale : {1, 2}) {
        const fixture::bytes file = header_file(65535, scale == 1 ? 7281 : 3640);
        memory_budget budget;
        budget.total = 1 << 20;
        memory_reservation reservation;
        console_log log;
        EXPECT_THROW(prepare_picture(file, scale, budget, reservation, log), std::bad_alloc);
        EXPECT_TRUE(log.pieces.empty()) << unit::describe(log.pieces);
        EXPECT_EQ(budget.in_use, 0U);
    }
}

}  // namespace
