// Bodies as real writers damaged them: ByteRun1 packed as one stream across rows,
// and Atari ST VDAT chunks that claim more bytes than they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ilbm/plane_buffers.hpp"
#include "ilbm/vdat.hpp"
#include "support/kinds_builder.hpp"
#include "support/unit_support.hpp"

using namespace vexlora::detail;

namespace {

using fixture::bytes;

const console_piece stream_warning{console_stream::err, colors::dark_yellow,
                                   "[WARN] BODY runs its ByteRun1 codes on across row ends: read as one stream.\n"};

// Bands of runs and stretches of no pattern, so that a stream packs long literals and runs over row ends.
fixture::picture banded(std::uint16_t width, std::uint16_t height, std::uint8_t plane_count) {
    fixture::picture p;
    p.width = width;
    p.height = height;
    p.plane_count = plane_count;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            p.values.push_back(y % 3 == 1 ? (x * 7 + y * 13 + x * x * y) % 251 : (x / 24 + y / 3) % 5);
        }
    }
    return p;
}

// The row rule as the format states it, for the bodies it must keep reading as before: each
// plane row (and mask row) unpacked on its own, a code cut by the row's end dropped.
std::vector<bytes> rows_as_the_format_says(const bytes& body, std::size_t row_bytes, std::size_t height,
                                           std::size_t planes, std::size_t rows_per_line) {
    std::vector<bytes> out(planes, bytes(row_bytes * height, 0));
    std::size_t in = 0;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t plane = 0; plane < rows_per_line; ++plane) {
            bytes row(row_bytes, 0);
            std::size_t produced = 0;
            while (in < body.size() && produced < row_bytes) {
                const auto control = static_cast<std::int8_t>(body[in++]);
                if (control >= 0) {
                    for (int i = 0; i <= control && in < body.size(); ++i, ++in) {
                        if (produced < row_bytes) {
                            row[produced++] = body[in];
                        } else {
                            break;
                        }
                    }
                } else if (control != -128 && in < body.size()) {
                    const std::uint8_t value = body[in++];
                    for (int i = 0; i < 1 - control && produced < row_bytes; ++i) {
                        row[produced++] = value;
                    }
                }
            }
            if (plane < planes) {
                std::copy(row.begin(), row.end(), out[plane].begin() + static_cast<std::ptrdiff_t>(y * row_bytes));
            }
        }
    }
    return out;
}

struct stream_case {
    std::string name;
    fixture::picture picture;
    bytes body;
    bool with_mask;
    bool as_stream;  // the planes are the picture's; otherwise what the row rule reads
};

void PrintTo(const stream_case& c, std::ostream* os) { *os << c.name; }

std::vector<stream_case> stream_cases() {
    const fixture::picture p = banded(75, 9, 3);
    const std::vector<bytes> planes = fixture::planes_from_values(p.width, p.height, p.plane_count, p.values);
    const bytes stream = fixture::stream_body(planes, p.width, p.height);
    std::vector<bytes> with_mask = planes;
    with_mask.push_back(bytes(planes[0].size(), 0xFF));
    const bytes rows = fixture::body(planes, p.width, p.height);

    // Row-packed, with the code of one row running 3 bytes past its end.
    bytes one_clipped;
    const std::size_t rb = fixture::row_bytes(p.width);
    for (std::size_t y = 0; y < p.height; ++y) {
        for (std::size_t plane = 0; plane < planes.size(); ++plane) {
            if (y == 4 && plane == 1) {
                fixture::append(one_clipped, bytes{static_cast<std::uint8_t>(257 - rb - 3), 0x3C});
            } else {
                fixture::append(one_clipped, fixture::byterun1(std::span(planes[plane]).subspan(y * rb, rb)));
            }
        }
    }
    // Every row's last code running past the row, and the stream of them past the body.
    bytes every_row_clipped;
    for (std::size_t i = 0; i < p.height * planes.size(); ++i) {
        fixture::append(every_row_clipped, bytes{static_cast<std::uint8_t>(257 - rb - 1), static_cast<std::uint8_t>(i)});
    }
    // A stream whose codes mostly end with rows: the few cut rows leave the rows run out before the
    // last, as a damaged row-packed body can, and the rows are read as before.
    fixture::picture few_cuts = p;
    few_cuts.height = 11;
    few_cuts.values.clear();
    for (std::uint32_t y = 0; y < few_cuts.height; ++y) {
        for (std::uint32_t x = 0; x < few_cuts.width; ++x) {
            few_cuts.values.push_back(y % 3 == 1 ? (x * 7 + y * 13 + x * x * y) % 8 : (x / 24 + y / 3) % 8);
        }
    }
    const bytes few_cuts_stream = fixture::stream_body(
        fixture::planes_from_values(few_cuts.width, few_cuts.height, few_cuts.plane_count, few_cuts.values), few_cuts.width,
        few_cuts.height);
    bytes truncated_clipped = one_clipped;
    truncated_clipped.resize(one_clipped.size() - 20);
    bytes stream_cut = stream;
    stream_cut.resize(stream.size() - 5);
    bytes stream_with_tail = stream;
    stream_with_tail.insert(stream_with_tail.end(), {0x00, 0x42});

    return {
        {"StreamPackedBody", p, stream, false, true},
        {"StreamPackedBodyWithMaskRows", p, fixture::stream_body(with_mask, p.width, p.height), true, true},
        {"RowPackedBodyStaysRows", p, rows, false, false},
        {"StreamOfFewCutRowsIsReadByRows", few_cuts, few_cuts_stream, false, false},
        {"OneClippedRowStaysAsItWas", p, one_clipped, false, false},
        {"OneClippedRowInACutBodyStaysAsItWas", p, truncated_clipped, false, false},
        {"EveryRowClippedButNoStreamFits", p, every_row_clipped, false, false},
        {"StreamCutShortIsReadByRows", p, stream_cut, false, false},
        {"StreamWithBytesAfterItIsReadByRows", p, stream_with_tail, false, false},
    };
}

class stream_table : public testing::TestWithParam<stream_case> {};

TEST_P(stream_table, ReadsAStreamOnlyWhereRowsPlainlyFail) {
    const stream_case& c = GetParam();
    bitmap_header header = unit::make_header(c.picture.width, c.picture.height, c.picture.plane_count);
    header.compression = byterun1_compression;
    header.masking = c.with_mask ? mask_plane : 0;
    const unit::indexed_file file(fixture::chunk("BODY", c.body));
    plane_buffers planes = create_plane_buffers(header);
    note_list notes;
    ASSERT_TRUE(decode_body(file.index, header, planes, notes));

    const std::vector<bytes> expected =
        c.as_stream ? fixture::planes_from_values(c.picture.width, c.picture.height, c.picture.plane_count, c.picture.values)
                    : rows_as_the_format_says(c.body, header.row_bytes, header.height, header.plane_count,
                                              header.plane_count + (c.with_mask ? 1 : 0));
    ASSERT_EQ(planes.size(), expected.size());
    for (std::size_t plane = 0; plane < planes.size(); ++plane) {
        EXPECT_EQ(unit::as_bytes(planes[plane]), expected[plane]) << "plane " << plane;
    }
    const std::vector<console_piece> pieces = unit::rendered_pieces(notes);
    const bool warned = std::any_of(pieces.begin(), pieces.end(),
                                    [](const console_piece& piece) { return unit::same_piece(piece, stream_warning); });
    EXPECT_EQ(warned, c.as_stream) << unit::describe(notes);
    if (c.as_stream) {
        EXPECT_TRUE(unit::pieces_are(notes, {stream_warning}));
    }
}

INSTANTIATE_TEST_SUITE_P(damaged_bodies, stream_table, testing::ValuesIn(stream_cases()),
                         [](const testing::TestParamInfo<stream_case>& info) { return info.param.name; });

// VDAT: a damaged body must decode as its healthy twin does, with the warning.
fixture::picture vdat_picture() {
    fixture::picture p;
    p.width = 40;
    p.height = 23;
    p.plane_count = 4;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            p.values.push_back((x / 5 + y / 4 + x * y % 7) % 16);
        }
    }
    return p;
}

// The offsets of the VDAT chunks in a body.
std::vector<std::size_t> vdat_offsets(const bytes& body) {
    std::vector<std::size_t> at;
    for (std::size_t p = 0; p + 8 <= body.size();) {
        at.push_back(p);
        const std::size_t size = read_be32(body.data() + p + 4);
        p += 8 + size + size % 2;
    }
    return at;
}

void set_size(bytes& body, std::size_t chunk, std::uint32_t size) {
    for (int i = 0; i < 4; ++i) {
        body[chunk + 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    }
}

std::uint32_t size_at(const bytes& body, std::size_t chunk) { return read_be32(body.data() + chunk + 4); }

struct decoded {
    std::vector<bytes> planes;
    note_list notes;
};

decoded decode_vdat(const bytes& body) {
    bitmap_header header = unit::make_header(40, 23, 4);
    header.compression = vdat_compression;
    const unit::indexed_file file(fixture::chunk("BODY", body));
    plane_buffers planes = create_plane_buffers(header);
    decoded out;
    decode_vdat_body(file.index, header, planes, out.notes);
    for (const byte_buffer& plane : planes) {
        out.planes.push_back(unit::as_bytes(plane));
    }
    return out;
}

const console_piece unchained_warning{
    console_stream::err, colors::dark_yellow,
    "[WARN] VDAT chunk sizes do not lead from one VDAT to the next: each is read up to the next VDAT id.\n"};

console_piece overrun_warning(std::size_t plane) {
    return {console_stream::err, colors::dark_yellow,
            "[WARN] VDAT chunk of plane " + std::to_string(plane) +
                " claims more bytes than it holds: it ends where the next VDAT begins.\n"};
}

// A zero after every odd run of commands, so that the words start at an even offset.
bytes aligned_vdat_body(const std::vector<bytes>& planes, std::size_t rb, std::size_t height) {
    bytes body;
    for (const bytes& plane : planes) {
        fixture::append(body, fixture::chunk("VDAT", fixture::vdat_data(fixture::vdat_commands(plane, rb, height), true)));
    }
    return body;
}

// Plane 0 begins with a literal whose words spell "VDAT" and then a size: inside
// the data, at an even offset, where a careless search would take it for a chunk.
bytes body_spelling_vdat(std::uint32_t spelled_size) {
    const fixture::picture p = vdat_picture();
    const std::size_t rb = fixture::row_bytes(p.width);
    std::vector<bytes> planes = fixture::planes_from_values(p.width, p.height, p.plane_count, p.values);
    const std::uint16_t words[] = {0x5644, 0x4154, static_cast<std::uint16_t>(spelled_size >> 16),
                                   static_cast<std::uint16_t>(spelled_size), 0x0002};
    for (std::size_t row = 0; row < 5; ++row) {
        planes[0][row * rb] = static_cast<std::uint8_t>(words[row] >> 8);
        planes[0][row * rb + 1] = static_cast<std::uint8_t>(words[row]);
    }
    return aligned_vdat_body(planes, rb, p.height);
}

struct vdat_case {
    std::string name;
    bytes healthy;
    std::vector<std::pair<std::size_t, std::int32_t>> grown;  // chunk number, bytes added to its size
    std::vector<console_piece> pieces;
};

void PrintTo(const vdat_case& c, std::ostream* os) { *os << c.name; }

std::vector<vdat_case> vdat_cases() {
    const fixture::picture p = vdat_picture();
    const bytes healthy = fixture::vdat_body(p);
    // Where an odd run of commands is followed by a zero, the words start after it.
    const bytes aligned = aligned_vdat_body(fixture::planes_from_values(p.width, p.height, p.plane_count, p.values),
                                            fixture::row_bytes(p.width), p.height);
    const bytes spelled_far = body_spelling_vdat(0x7FFF0000);
    // A spelled size that ends on the real next chunk's id would be taken: one that ends one word short is not.
    const std::size_t second = vdat_offsets(spelled_far)[1];
    const std::size_t spelled_at = [&] {
        for (std::size_t q = 8; q + 4 <= spelled_far.size(); q += 2) {
            if (read_be32(spelled_far.data() + q) == ids::vdat) {
                return q;
            }
        }
        return std::size_t{0};
    }();
    const bytes spelled_near = body_spelling_vdat(static_cast<std::uint32_t>(second - spelled_at - 8 - 2));
    const auto size_of = [](const bytes& body, std::size_t chunk) {
        return static_cast<std::int32_t>(size_at(body, vdat_offsets(body)[chunk]));
    };
    return {
        {"HealthyBodyAsItIs", healthy, {}, {}},
        {"FirstClaimsPastTheBody", healthy, {{0, 5000}}, {overrun_warning(0)}},
        {"FirstClaimsIntoTheSecond", healthy, {{0, 30}}, {overrun_warning(0)}},
        {"FirstClaimsOverTwoMore", healthy, {{0, size_at(healthy, vdat_offsets(healthy)[1]) + 12}}, {overrun_warning(0)}},
        {"TwoClaimTooMuchOneWarning", aligned, {{0, 40}, {2, 9}}, {overrun_warning(0)}},
        {"LastClaimingTooMuchIsNoMatter", healthy, {{3, 5000}}, {}},
        {"DataSpellingVdatInAHealthyBody", spelled_far, {}, {}},
        {"DataSpellingVdatWithAFarSizeIsSkipped", spelled_far, {{0, 5000}}, {overrun_warning(0)}},
        {"DataSpellingVdatWithANearSizeIsSkipped", spelled_near, {{0, 5000}}, {overrun_warning(0)}},
        // The shape of a real Atari ST file: the first claims more than it holds, the second less.
        {"SizesThatDoNotChain", healthy, {{0, 6}, {1, -size_of(healthy, 1) / 4}}, {unchained_warning}},
        {"SecondClaimsLessThanItHolds", healthy, {{1, -12}}, {unchained_warning}},
        {"ThirdClaimsNothing", healthy, {{2, -size_of(healthy, 2)}}, {unchained_warning}},
        {"SecondClaimsPastTheBody", healthy, {{1, 5000}, {2, -8}}, {unchained_warning}},
        {"DataSpellingVdatWhereTheSizesDoNotChain", spelled_far, {{1, -10}}, {unchained_warning}},
    };
}

// The fixture the search must not be fooled by: plane 0's data spells the id at an even offset.
TEST(damaged_bodies, PlaneDataSpellsVdatWhereAChunkCouldStand) {
    const bytes body = body_spelling_vdat(0x7FFF0000);
    const std::size_t second = vdat_offsets(body)[1];
    std::size_t spelled = 0;
    for (std::size_t q = 2; q + 4 <= second; q += 2) {
        spelled += read_be32(body.data() + q) == ids::vdat ? 1 : 0;
    }
    EXPECT_EQ(spelled, 1U);
}

class vdat_table : public testing::TestWithParam<vdat_case> {};

TEST_P(vdat_table, EachVdatIsTakenWhereItsIdStands) {
    const vdat_case& c = GetParam();
    const decoded twin = decode_vdat(c.healthy);
    ASSERT_TRUE(unit::pieces_are(twin.notes, {}));
    bytes damaged = c.healthy;
    const std::vector<std::size_t> offsets = vdat_offsets(c.healthy);
    ASSERT_EQ(offsets.size(), 4U);
    for (const auto& [chunk, more] : c.grown) {
        set_size(damaged, offsets[chunk], static_cast<std::uint32_t>(size_at(c.healthy, offsets[chunk]) + more));
    }
    const decoded read = decode_vdat(damaged);
    ASSERT_EQ(read.planes.size(), twin.planes.size());
    for (std::size_t plane = 0; plane < twin.planes.size(); ++plane) {
        EXPECT_EQ(read.planes[plane], twin.planes[plane]) << "plane " << plane;
    }
    EXPECT_TRUE(unit::pieces_are(read.notes, c.pieces));
}

INSTANTIATE_TEST_SUITE_P(damaged_bodies, vdat_table, testing::ValuesIn(vdat_cases()),
                         [](const testing::TestParamInfo<vdat_case>& info) { return info.param.name; });

}  // namespace
