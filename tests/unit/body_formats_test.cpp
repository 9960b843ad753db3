// BMHD's masking and compression bytes, and the bodies they describe: raw rows
// and a mask row after the plane rows of every line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ilbm/bitmap_header.hpp"
#include "convert/prepare_picture.hpp"
#include "kinds/ilbm.hpp"
#include "ilbm/plane_buffers.hpp"
#include "support/ilbm_builder.hpp"
#include "support/unit_support.hpp"

using namespace vexlora::detail;

namespace {

using fixture::bytes;
using unit::pieces_are;
using unit::row_warning_piece;

// Attribute 12: bright red.
console_piece unsupported_piece(const std::string& number) {
    return {console_stream::err, 12, "[ER] Unsupported BODY compression: " + number + ".\n"};
}

// The other header values stay the same, so the cases differ only in these two bytes. The header
// test relies on the 4 planes.
bytes bmhd_data(std::uint8_t masking, std::uint8_t compression) {
    return fixture::bmhd({16, 2, 4, masking, compression});
}

// The count must not exceed data.size(), since nothing checks the end iterator.
bytes first_bytes(const bytes& data, std::size_t count) { return bytes(data.begin(), data.begin() + count); }

const bytes next_chunk = fixture::chunk("CMAP", bytes(48, 0x40));

struct header_case {
    std::string name;
    bytes chunks;  // BMHD and what follows it, which a header too short must not reach
    std::optional<std::pair<int, int>> masking_compression;  // empty: fails
    // The compression value as decimal text, read only when masking_compression is empty.
    std::string error_number;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// struct's raw bytes.
void PrintTo(const header_case& c, std::ostream* os) { *os << c.name; }

std::vector<header_case> header_cases() {
    // Masking 1 and compression 0 are the opposite of what a header without those bytes yields, 0
    // and 1. So the cut at 9 bytes expects {0, 1}, at 10 {1, 1} and at 11 {1, 0}, and a value
    // really read can't pass for a default.
    const bytes masked_raw = bmhd_data(1, 0);
    return {
        {"RawBody", fixture::chunk("BMHD", bmhd_data(0, 0)), std::pair{0, 0}, ""},
        {"ByteRun1WithMask", fixture::chunk("BMHD", bmhd_data(1, 1)), std::pair{1, 1}, ""},
        {"CompressionThreeIsUnsupported", fixture::chunk("BMHD", bmhd_data(0, 3)), std::nullopt, "3"},
        {"CompressionIsPrintedInDecimal", fixture::chunk("BMHD", bmhd_data(1, 10)), std::nullopt, "10"},
        {"Compression255IsUnsupported", fixture::chunk("BMHD", bmhd_data(0, 255)), std::nullopt, "255"},
        // The pad byte would read as masking 1, the next chunk's 'C' as compression 67.
        {"NineBytesHaveNoMaskAndByteRun1",
         unit::concat({unit::raw_chunk("BMHD", 9, first_bytes(masked_raw, 9)), bytes{1}, next_chunk}),
         std::pair{0, 1}, ""},
        {"TenBytesHaveMaskingAndByteRun1",
         unit::concat({unit::raw_chunk("BMHD", 10, first_bytes(masked_raw, 10)), next_chunk}), std::pair{1, 1}, ""},
        {"ElevenBytesHaveCompression",
         unit::concat({unit::raw_chunk("BMHD", 11, first_bytes(masked_raw, 11)), bytes{1}, next_chunk}),
         std::pair{1, 0}, ""},
    };
}

class header_table : public testing::TestWithParam<header_case> {};

TEST_P(header_table, ReadsMaskingAndCompression) {
    const header_case& c = GetParam();
    const unit::indexed_file file(c.chunks);
    note_list notes;
    const std::optional<picture_header> header = read_ilbm_header(file.form(), notes);
    if (!c.masking_compression) {
        EXPECT_FALSE(header.has_value());
        EXPECT_TRUE(pieces_are(notes, {unsupported_piece(c.error_number)}));
        // A refused header has no value, so the checks below must not run.
        return;
    }
    ASSERT_TRUE(header.has_value()) << unit::describe(notes);
    // A header cut short before masking or compression is accepted without any note.
    EXPECT_TRUE(pieces_are(notes, {}));
    EXPECT_EQ(int{header->bitmap.masking}, c.masking_compression->first);
    EXPECT_EQ(int{header->bitmap.compression}, c.masking_compression->second);
    EXPECT_EQ(header->bitmap.plane_count, 4);
}

INSTANTIATE_TEST_SUITE_P(bmhd_formats, header_table, testing::ValuesIn(header_cases()),
                         [](const testing::TestParamInfo<header_case>& info) { return info.param.name; });

// The form has neither CMAP nor BODY, so a search that went on after the refusal could add notes
// of its own. The log must hold the compression error alone.
TEST(bmhd_formats, UnsupportedCompressionLooksForNoPaletteNorBody) {
    const bytes file = fixture::form("ILBM", fixture::chunk("BMHD", bmhd_data(0, 3)));
    memory_budget budget;
    budget.total = std::uint64_t{1} << 30;
    memory_reservation reservation;
    console_log log;
    EXPECT_FALSE(prepare_picture(file, 1, budget, reservation, log).has_value());
    EXPECT_TRUE(pieces_are(log, {unsupported_piece("3")}));
}

// Two planes of 20 pixels (4 bytes a row) and 3 rows. Plane rows start with a
// run that ByteRun1 packs, whose first byte read as a ByteRun1 code would repeat
// a byte 127 times; mask rows hold bytes that no plane row holds.
constexpr std::uint16_t width = 20;
constexpr std::uint16_t height = 3;
constexpr std::uint8_t plane_count = 2;
// 20 pixels need 20 bits, rounded up to two 16-bit words.
constexpr std::size_t row_bytes = 4;

bytes plane_row(std::size_t plane, std::size_t y) {
    const auto first = static_cast<std::uint8_t>(0x81 + 16 * plane + y);
    return {first, first, first, static_cast<std::uint8_t>(7 * (y + 1) + plane)};
}

bytes mask_row(std::size_t y) { return {0xF0, 0x0F, 0xAA, static_cast<std::uint8_t>(0x55 + y)}; }

struct body_case {
    std::string name;
    std::uint8_t compression;
    std::uint8_t masking;
    // Kept apart from masking because the values 2 and 3 store no mask rows. It shapes the body
    // and never reaches the header.
    bool mask_rows;           // the body has a mask row after the plane rows of every line
    std::size_t rows_kept;    // whole stored rows in the body
    // Cut from the unpacked row, so only cases with compression 0 set it. It must stay below
    // row_bytes.
    std::size_t extra_bytes;  // then this many bytes of the next stored row
    // Both count from 0, and a missing mask row is named by plane 2, one past the last plane.
    std::vector<std::pair<std::size_t, std::size_t>> warnings;  // (row, plane)
};

void PrintTo(const body_case& c, std::ostream* os) { *os << c.name; }

// 3 lines of 2 plane rows and a mask row. Bodies without mask rows store 6, and the test caps the
// count there.
constexpr std::size_t all_rows = 9;  // as many as any body here stores

std::vector<body_case> body_cases() {
    return {
        {"RawRows", 0, 0, false, all_rows, 0, {}},
        {"RawShortLastRowKeepsZeros", 0, 0, false, 5, 2, {}},
        {"RawBodyOfOneByte", 0, 0, false, 0, 1, {{0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        {"RawNoBytesLeftWarns", 0, 0, false, 4, 0, {{2, 0}, {2, 1}}},
        {"RawMaskRowsAreSkipped", 0, 1, true, all_rows, 0, {}},
        {"ByteRun1MaskRowsAreSkipped", 1, 1, true, all_rows, 0, {}},
        {"RawMissingMaskRowNamesPlaneCount", 0, 1, true, 8, 0, {{2, 2}}},
        {"ByteRun1MissingMaskRowNamesPlaneCount", 1, 1, true, 8, 0, {{2, 2}}},
        {"RawMissingPlaneRowBeforeTheMask", 0, 1, true, 7, 0, {{2, 1}, {2, 2}}},
        {"RawShortLastMaskRowIsEnough", 0, 1, true, 8, 1, {}},
        {"RawMaskingTwoHasNoMaskRows", 0, 2, false, all_rows, 0, {}},
        {"ByteRun1MaskingTwoHasNoMaskRows", 1, 2, false, all_rows, 0, {}},
        {"ByteRun1MaskingThreeHasNoMaskRows", 1, 3, false, all_rows, 0, {}},
    };
}

class body_table : public testing::TestWithParam<body_case> {};

TEST_P(body_table, DecodesPlaneRows) {
    const body_case& c = GetParam();
    const std::size_t per_line = plane_count + (c.mask_rows ? 1 : 0);
    std::vector<bytes> stored;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t p = 0; p < per_line; ++p) {
            stored.push_back(p < plane_count ? plane_row(p, y) : mask_row(y));
        }
    }
    bytes body;
    for (std::size_t i = 0; i < std::min(c.rows_kept, stored.size()); ++i) {
        // Each row is packed on its own, so no code runs across a row's end.
        fixture::append(body, c.compression == 0 ? stored[i] : fixture::byterun1(stored[i]));
    }
    // Without this check, all_rows would index past the end of stored.
    if (c.rows_kept < stored.size()) {
        fixture::append(body, first_bytes(stored[c.rows_kept], c.extra_bytes));
    }

    bitmap_header header;
    header.width = width;
    header.height = height;
    header.plane_count = plane_count;
    header.masking = c.masking;
    header.compression = c.compression;
    // The header is filled in by hand, so this must agree with the width.
    header.row_bytes = row_bytes;
    const unit::indexed_file file(fixture::chunk("BODY", body));
    plane_buffers planes = create_plane_buffers(header);
    note_list notes;
    // A body that ends early still counts as decoded. The missing rows appear only as warnings.
    ASSERT_TRUE(decode_body(file.index, header, planes, notes));

    std::vector<console_piece> warnings;
    for (const auto& [row, plane] : c.warnings) {
        warnings.push_back(row_warning_piece(row, plane));
    }
    EXPECT_TRUE(pieces_are(notes, warnings));
    // No buffer is made for the mask, and the loop below indexes planes by this count.
    ASSERT_EQ(planes.size(), std::size_t{plane_count});
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t p = 0; p < plane_count; ++p) {
            const std::size_t index = y * per_line + p;
            // Rows the body never reached must stay zero, as must the end of a row cut short: 5
            // rows and 2 bytes leave 0x93, 0x93, 0, 0 in the last one.
            bytes expected(row_bytes, 0);
            if (index < c.rows_kept) {
                expected = stored[index];
            } else if (index == c.rows_kept) {
                std::copy_n(stored[index].begin(), c.extra_bytes, expected.begin());
            }
            const auto begin = planes[p].begin() + static_cast<std::ptrdiff_t>(y * row_bytes);
            EXPECT_EQ(bytes(begin, begin + row_bytes), expected) << "row " << y << ", plane " << p;
        }
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(body_formats, body_table, testing::ValuesIn(body_cases()),
                         [](const testing::TestParamInfo<body_case>& info) { return info.param.name; });

}  // namespace
