#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <ostream>
#include <string>
#include <vector>

#include "ilbm/byterun1.hpp"
#include "support/ilbm_builder.hpp"

using namespace vexlora::detail;

namespace {

using bytes = std::vector<std::uint8_t>;

struct unpack_case {
    std::string name;
    bytes source;
    std::size_t requested;
    std::size_t produced;
    std::size_t consumed;
    bytes output;  // the produced bytes; the rest of the row must be 0
};

void PrintTo(const unpack_case& c, std::ostream* os) { *os << c.name; }

bytes repeated(std::uint8_t value, std::size_t count) { return bytes(count, value); }

bytes counting(std::size_t count, std::uint8_t first) {
    bytes out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<std::uint8_t>(first + i));
    }
    return out;
}

bytes join(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<unpack_case> unpack_cases() {
    return {
        {"EmptySource", {}, 4, 0, 0, {}},
        {"RequestedZeroReadsNothing", {0x02, 0x41, 0x42, 0x43}, 0, 0, 0, {}},
        {"RequestedZeroBeforeRun", {0xFD, 0x07}, 0, 0, 0, {}},
        {"LiteralFillsRow", {0x02, 0x41, 0x42, 0x43}, 3, 3, 4, {0x41, 0x42, 0x43}},
        {"SingleByteLiteral", {0x00, 0x5A}, 1, 1, 2, {0x5A}},
        {"RunFillsRow", {0xFD, 0x07}, 4, 4, 2, {0x07, 0x07, 0x07, 0x07}},
        {"ShortestRun", {0xFF, 0x09}, 4, 2, 2, {0x09, 0x09}},
        {"RunCutByRow", {0xFD, 0x07}, 2, 2, 2, {0x07, 0x07}},
        {"LongestRun", {0x81, 0x55}, 130, 128, 2, repeated(0x55, 128)},
        {"LongestRunCutByRow", {0x81, 0x55}, 100, 100, 2, repeated(0x55, 100)},
        {"LongestLiteral", join({0x7F}, counting(128, 1)), 128, 128, 129, counting(128, 1)},
        {"LiteralCutBySource", {0x05, 0x41, 0x42}, 8, 2, 3, {0x41, 0x42}},
        {"LiteralWithNoDataByte", {0x02}, 4, 0, 1, {}},
        {"LiteralCutByRow", {0x03, 0x41, 0x42, 0x43, 0x44}, 2, 2, 3, {0x41, 0x42}},
        {"LiteralCutByRowAndSource", {0x04, 0x41, 0x42}, 1, 1, 2, {0x41}},
        {"RunWithNoValueByte", {0xFF}, 4, 0, 1, {}},
        {"RunWithNoValueByteAfterLiteral", {0x01, 0x41, 0x42, 0xFD}, 8, 2, 4, {0x41, 0x42}},
        {"NoOpThenLiteral", {0x80, 0x01, 0x41, 0x42}, 2, 2, 4, {0x41, 0x42}},
        {"NoOpAlone", {0x80}, 2, 0, 1, {}},
        {"NoOpsThenRun", {0x80, 0x80, 0xFE, 0x09}, 3, 3, 4, {0x09, 0x09, 0x09}},
        {"FullRowLeavesNextControlUnread", {0x01, 0x41, 0x42, 0xFF, 0x00}, 2, 2, 3, {0x41, 0x42}},
        {"LiteralsAndRunsMixed", {0x01, 0x41, 0x42, 0xFE, 0x43, 0x00, 0x44}, 6, 6, 7,
         {0x41, 0x42, 0x43, 0x43, 0x43, 0x44}},
        {"SourceRunsOutBeforeRowIsFull", {0xFE, 0x43, 0x00, 0x44}, 10, 4, 4, {0x43, 0x43, 0x43, 0x44}},
        // Room for a whole block: the decoder writes ahead of what it produced, then takes it back.
        {"ShortLiteralInALongRow", {0x00, 0x41}, 40, 1, 2, {0x41}},
        {"ShortRunInALongRow", {0xFF, 0x07}, 40, 2, 2, {0x07, 0x07}},
        {"LiteralAndRunInALongRow", {0x02, 0x41, 0x42, 0x43, 0xFC, 0x09}, 40, 8, 6,
         {0x41, 0x42, 0x43, 0x09, 0x09, 0x09, 0x09, 0x09}},
    };
}

class unpack_table : public testing::TestWithParam<unpack_case> {};

TEST_P(unpack_table, ProducesConsumesAndZeroFills) {
    const unpack_case& c = GetParam();
    const unpack_result result = unpack_byterun1(c.source.data(), c.source.size(), c.requested);
    EXPECT_EQ(result.produced, c.produced);
    EXPECT_EQ(result.consumed, c.consumed);
    ASSERT_EQ(result.bytes.size(), c.requested);
    ASSERT_EQ(c.output.size(), c.produced) << "the case itself is inconsistent";
    const bytes head(result.bytes.begin(), result.bytes.begin() + static_cast<std::ptrdiff_t>(c.produced));
    EXPECT_EQ(head, c.output);
    for (std::size_t i = c.produced; i < c.requested; ++i) {
        EXPECT_EQ(result.bytes[i], 0) << "at " << i;
    }
}

// The row comes as zeros, as the planes are made: past what was produced it is
// zeros still, though blocks may have been written there and taken back; outside
// the row nothing is written at all.
TEST_P(unpack_table, IntoWritesOnlyInsideTheRowAndLeavesItsRestZero) {
    const unpack_case& c = GetParam();
    constexpr std::uint8_t marker = 0xCC;
    constexpr std::size_t guard = 16;
    bytes buffer(c.requested + 2 * guard, marker);
    std::fill_n(buffer.begin() + guard, c.requested, 0);
    const std::span<std::uint8_t> row(buffer.data() + guard, c.requested);
    const unpack_counts counts = unpack_byterun1_into(c.source, row);
    EXPECT_EQ(counts.produced, c.produced);
    EXPECT_EQ(counts.consumed, c.consumed);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        const bool in_row = i >= guard && i < guard + c.requested;
        const bool in_output = in_row && i < guard + c.produced;
        const std::uint8_t expected = in_output ? c.output[i - guard] : in_row ? 0 : marker;
        EXPECT_EQ(buffer[i], expected) << "at buffer byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(byterun1, unpack_table, testing::ValuesIn(unpack_cases()),
                         [](const testing::TestParamInfo<unpack_case>& info) { return info.param.name; });

TEST(byterun1, NeverReadsPastTheGivenSourceLength) {
    // The literal asks for 3 bytes; only 1 lies inside the given length.
    const bytes buffer = {0x02, 0x41, 0x42, 0x43};
    const unpack_result result = unpack_byterun1(buffer.data(), 2, 4);
    EXPECT_EQ(result.produced, 1U);
    EXPECT_EQ(result.consumed, 2U);
    EXPECT_EQ(result.bytes, (bytes{0x41, 0, 0, 0}));

    // A run control byte at the end of the span has no value byte, even if memory follows.
    const bytes run = {0xFD, 0x07};
    const unpack_result cut = unpack_byterun1(run.data(), 1, 4);
    EXPECT_EQ(cut.produced, 0U);
    EXPECT_EQ(cut.consumed, 1U);
}

TEST(byterun1, RestOfACutLiteralStartsTheNextCall) {
    const bytes source = {0x03, 0x41, 0x42, 0x43, 0x44};
    const unpack_result first = unpack_byterun1(source.data(), source.size(), 2);
    ASSERT_EQ(first.consumed, 3U);
    EXPECT_EQ(first.bytes, (bytes{0x41, 0x42}));
    // 43 is now a control byte: a literal of 68 bytes with only 44 left.
    const unpack_result second = unpack_byterun1(source.data() + first.consumed, source.size() - first.consumed, 2);
    EXPECT_EQ(second.produced, 1U);
    EXPECT_EQ(second.consumed, 2U);
    EXPECT_EQ(second.bytes, (bytes{0x44, 0x00}));
}

// Rows with long runs and noise, encoded by the fixture's encoder, decode back
// exactly, and each call stops at the end of its own row's encoding.
TEST(byterun1, DecodesWhatAStandardEncoderWrote) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 300; ++round) {
        const std::size_t length = 1 + random() % 400;
        bytes row;
        while (row.size() < length) {
            const std::uint8_t value = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 0xAA);
            const std::size_t stretch = 1 + random() % (random() % 2 == 0 ? 3 : 200);
            for (std::size_t i = 0; i < stretch && row.size() < length; ++i) {
                row.push_back(random() % 3 == 0 ? static_cast<std::uint8_t>(random()) : value);
            }
        }
        const bytes encoded = fixture::byterun1(row);
        const bytes next = fixture::byterun1(bytes(length, 0x11));
        const bytes source = join(encoded, next);

        const unpack_result result = unpack_byterun1(source.data(), source.size(), length);
        ASSERT_EQ(result.produced, length) << "round " << round;
        ASSERT_EQ(result.consumed, encoded.size()) << "round " << round;
        ASSERT_EQ(result.bytes, row) << "round " << round;
    }
}

// Stepping over a dropped row must leave the body where decoding it would: the
// same counts on any bytes, cut literals, cut runs and no-ops included.
TEST(byterun1, SkippingCountsAsDecodingDoes) {
    std::mt19937 random(1987);
    for (int round = 0; round < 2000; ++round) {
        bytes source(random() % 40);
        for (std::uint8_t& b : source) {
            const unsigned pick = random() % 8;
            b = static_cast<std::uint8_t>(pick == 0 ? 0x80 : pick < 3 ? 0x81 + random() % 127 : random());
        }
        const std::size_t length = random() % 60;
        const unpack_result decoded = unpack_byterun1(source.data(), source.size(), length);
        const unpack_counts skipped = skip_byterun1(source, length);
        ASSERT_EQ(skipped.produced, decoded.produced) << "round " << round;
        ASSERT_EQ(skipped.consumed, decoded.consumed) << "round " << round;
    }
}

// The rules byte by byte, with none of the decoder's shortcuts.
unpack_result reference_unpack(const bytes& source, std::size_t length) {
    unpack_result r;
    r.bytes.assign(length, 0);
    std::size_t in = 0;
    while (in < source.size() && r.produced < length) {
        const auto control = static_cast<std::int8_t>(source[in++]);
        if (control >= 0) {
            for (int i = 0; i <= control && in < source.size() && r.produced < length; ++i) {
                r.bytes[r.produced++] = source[in++];
            }
        } else if (control != -128) {
            if (in == source.size()) {
                break;
            }
            const std::uint8_t value = source[in++];
            for (int i = 0; i < 1 - control && r.produced < length; ++i) {
                r.bytes[r.produced++] = value;
            }
        }
    }
    r.consumed = in;
    return r;
}

// Short literals and runs are written a block at a time; a row the source leaves
// short must still end in zeros, however its last bytes came.
TEST(byterun1, MatchesTheRulesByteByByteOnAnyBytes) {
    std::mt19937 random(2026);
    for (int round = 0; round < 5000; ++round) {
        bytes source(random() % 80);
        for (std::uint8_t& b : source) {
            const unsigned pick = random() % 6;
            b = static_cast<std::uint8_t>(pick == 0 ? 0x80 : pick == 1 ? random() % 4 : pick == 2 ? 0xFC + random() % 4 : random());
        }
        const std::size_t length = random() % 70;
        const unpack_result decoded = unpack_byterun1(source.data(), source.size(), length);
        const unpack_result expected = reference_unpack(source, length);
        ASSERT_EQ(decoded.produced, expected.produced) << "round " << round;
        ASSERT_EQ(decoded.consumed, expected.consumed) << "round " << round;
        ASSERT_EQ(decoded.bytes, expected.bytes) << "round " << round;
    }
}

TEST(byterun1, BytesWrittenAheadOfAShortRowAreTakenBack) {
    // A literal of one byte with 15 no-ops after it, and a run of two that ends the source.
    bytes literal = {0x00, 0x41};
    literal.insert(literal.end(), 15, 0x80);
    const unpack_result first = unpack_byterun1(literal.data(), literal.size(), 32);
    EXPECT_EQ(first.produced, 1U);
    EXPECT_EQ(first.consumed, 17U);
    bytes expected(32, 0);
    expected[0] = 0x41;
    EXPECT_EQ(first.bytes, expected);

    const bytes run = {0xFF, 0x07};
    const unpack_result second = unpack_byterun1(run.data(), run.size(), 32);
    EXPECT_EQ(second.produced, 2U);
    expected.assign(32, 0);
    expected[0] = expected[1] = 0x07;
    EXPECT_EQ(second.bytes, expected);
}

// Whether a row's end cut its last code, as decoding and skipping both tell it by their reach.
TEST(byterun1, CutTellsWhetherTheRowEndedInsideACode) {
    const struct {
        const char* name;
        bytes source;
        std::size_t length;
        bool cut;
    } cases[] = {
        {"literal ending with the row", {0x03, 1, 2, 3, 4}, 4, false},
        {"literal past the row", {0x05, 1, 2, 3, 4, 5, 6}, 4, true},
        {"run ending with the row", {0xFE, 9, 0xFF, 8}, 5, false},
        {"run past the row", {0xFE, 9, 0xFD, 8}, 5, true},
        {"literal cut by the source, not the row", {0x07, 1, 2}, 8, false},
        {"row left short", {0xFE, 9}, 8, false},
        {"no-op after a full row is not read", {0x01, 1, 2, 0x80}, 2, false},
    };
    for (const auto& c : cases) {
        bytes row(c.length, 0);
        const unpack_reach decoded = unpack_byterun1_reach(c.source, row);
        const unpack_reach skipped = skip_byterun1_reach(c.source, c.length);
        EXPECT_EQ(decoded.reach > c.length, c.cut) << c.name;
        EXPECT_EQ(skipped.reach > c.length, c.cut) << c.name;
        // Within the row, the reach is what the row holds.
        bytes again(c.length, 0);
        const unpack_counts counts = unpack_byterun1_into(c.source, again);
        EXPECT_EQ(std::min(decoded.reach, c.length), counts.produced) << c.name;
        EXPECT_EQ(decoded.consumed, counts.consumed) << c.name;
        EXPECT_EQ(skipped.consumed, counts.consumed) << c.name;
    }
}

// A stream read row by row gives the bytes of the whole read at once, whatever
// the rows' lengths and whether a row is skipped, and consumes as much.
TEST(byterun1, StreamRowsCarryCodesAcrossRowEnds) {
    std::mt19937 random(2027);
    for (int round = 0; round < 3000; ++round) {
        bytes source(random() % 90);
        for (std::uint8_t& b : source) {
            const unsigned pick = random() % 5;
            b = static_cast<std::uint8_t>(pick == 0 ? 0x80 : pick == 1 ? random() % 8 : pick == 2 ? 0xF8 + random() % 8 : random());
        }
        const std::size_t row_length = 1 + random() % 9;
        const std::size_t rows = random() % 12;
        const unpack_result whole = reference_unpack(source, row_length * rows);
        byterun1_stream stream{source};
        std::size_t produced = 0;
        for (std::size_t r = 0; r < rows; ++r) {
            const bool skipped = random() % 4 == 0;
            bytes row(row_length, 0);
            produced += next_stream_row(stream, skipped ? std::span<std::uint8_t>() : std::span<std::uint8_t>(row), row_length);
            if (!skipped) {
                ASSERT_TRUE(std::equal(row.begin(), row.end(), whole.bytes.begin() + static_cast<std::ptrdiff_t>(r * row_length)))
                    << "round " << round << ", row " << r;
            }
        }
        ASSERT_EQ(produced, whole.produced) << "round " << round;
        if (produced == row_length * rows) {
            // The whole read stops as soon as it is full; the stream too.
            ASSERT_EQ(stream.consumed, whole.consumed) << "round " << round;
        }
    }
}

}  // namespace
