/*
 * Tests how the first FORM group of a file is found and how the chunks behind it are indexed and
 * looked up, on files built in memory. find_picture_form yields the offset where the chunks start,
 * build_chunk_index walks from such an offset to the end of the file, and find_chunk reads the
 * resulting index and notes what is absent. The index holds pointers into the file's bytes, so a
 * test keeps the file alive as long as it uses the index. Most index tests put the group at offset
 * 0 and so start the walk at 12, which places the first chunk's data at 20.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "iff/chunk_index.hpp"
#include "iff/picture_form.hpp"
#include "kinds/picture_kinds.hpp"
#include "support/ilbm_builder.hpp"
#include "support/unit_support.hpp"

using namespace vexlora::detail;

namespace {

using fixture::bytes;
using fixture::text;
using unit::concat;
using unit::error_piece;
using unit::missing_chunk_piece;
using unit::pieces_are;
using unit::raw_chunk;

const std::string no_form = "[ER] FORM signature not found.\n";
// Also the message for a signature with too little behind it and for a type that is no picture
// kind. PBM is accepted, although the text names ILBM alone.
const std::string no_ilbm = "[ER] Expected ILBM type after FORM.\n";

// Lower case letters, so it can't contain a FORM signature by chance, whatever the length.
bytes junk(std::size_t count) {
    bytes out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<std::uint8_t>('a' + i % 26));
    }
    return out;
}

bytes form_header(const std::string& type) {
    bytes out = text("FORM");
    // The length 4 covers the type alone, even when a test appends chunks. The header is 12 bytes:
    // signature, length and type.
    fixture::append_be32(out, 4);
    fixture::append(out, text(type));
    return out;
}

// chunks_start decides what a case expects: a value means success with no notes, none means
// failure with message as the single note.
struct form_case {
    std::string name;
    bytes file;
    std::optional<std::size_t> chunks_start;  // none: fails with `message`
    std::string message;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its bytes.
void PrintTo(const form_case& c, std::ostream* os) { *os << c.name; }

std::vector<form_case> form_cases() {
    // Expected offsets are the signature's position plus 12, so 100 bytes of junk give 112 and
    // FORFOR gives 18. Once a whole FORM has been seen the failure is no_ilbm, even in the last
    // four bytes; a cut or lower case signature gives no_form. The text with zero bytes passes its
    // length, 12, since it would otherwise end at the first zero.
    return {
        {"AtOffsetZero", form_header("ILBM"), 12, ""},
        {"AfterLeadingJunk", concat({junk(100), form_header("ILBM")}), 112, ""},
        {"AtOddOffset", concat({junk(3), form_header("ILBM")}), 15, ""},
        {"AfterAnAlmostSignature", concat({text("FORFOR"), form_header("ILBM")}), 18, ""},
        {"FollowedByChunks", concat({form_header("ILBM"), fixture::chunk("BODY", bytes{1, 2})}), 12, ""},
        {"EmptyFile", {}, std::nullopt, no_form},
        {"NoSignature", text("ILBM BMHD BODY data without a group"), std::nullopt, no_form},
        {"SignatureCaseSensitive", text(std::string("form\0\0\0\4ILBM", 12)), std::nullopt, no_form},
        {"SignatureCutAtEnd", text("junkFOR"), std::nullopt, no_form},
        {"InLastFourBytes", concat({junk(10), text("FORM")}), std::nullopt, no_ilbm},
        {"InLastSevenBytes", concat({junk(10), text("FORM"), bytes{0, 0, 0}}), std::nullopt, no_ilbm},
        {"FileEndsEightBytesAfterForm", concat({text("FORM"), bytes{0, 0, 0, 4}}), std::nullopt, no_ilbm},
        {"FileEndsElevenBytesAfterForm", concat({text("FORM"), bytes{0, 0, 0, 4}, text("ILB")}), std::nullopt,
         no_ilbm},
        {"PbmIsAPictureKind", form_header("PBM "), 12, ""},
        {"TypeCaseSensitive", form_header("ilbm"), std::nullopt, no_ilbm},
        // The first FORM wins even when a later one would be of type ILBM.
        {"FirstFormWins", concat({form_header("PBM "), form_header("ILBM")}), 12, ""},
        {"FirstFormWinsWhenItIsNoPicture", concat({form_header("8SVX"), form_header("ILBM")}), std::nullopt, no_ilbm},
    };
}

class form_table : public testing::TestWithParam<form_case> {};

TEST_P(form_table, FindsTheGroupOrReportsWhy) {
    const form_case& c = GetParam();
    note_list notes;
    const std::optional<picture_form> form = find_picture_form(c.file, image_chunk_of, notes);
    // Both sides must agree on success before either optional is read below.
    ASSERT_EQ(form.has_value(), c.chunks_start.has_value());
    if (form) {
        EXPECT_EQ(form->chunks_start, *c.chunks_start);
    }
    if (c.chunks_start) {
        EXPECT_TRUE(pieces_are(notes, {}));
    } else {
        EXPECT_TRUE(pieces_are(notes, {error_piece(c.message)}));
    }
}

// The case's name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(chunk_index, form_table, testing::ValuesIn(form_cases()),
                         [](const testing::TestParamInfo<form_case>& info) { return info.param.name; });

// The bytes past the end of the span would complete a valid group: none may be read.
TEST(find_picture_form, NeverLooksPastTheEndOfTheFile) {
    const bytes whole = form_header("ILBM");
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        note_list notes;
        const std::optional<picture_form> start = find_picture_form(std::span(whole.data(), size), image_chunk_of, notes);
        // Below 4 bytes there is no whole signature, and from 4 to 11 the type is still
        // incomplete. 12 bytes suffice, with no chunk behind them.
        if (size < 4) {
            EXPECT_FALSE(start.has_value()) << size;
            EXPECT_TRUE(pieces_are(notes, {error_piece(no_form)})) << size;
        } else if (size < 12) {
            EXPECT_FALSE(start.has_value()) << size;
            EXPECT_TRUE(pieces_are(notes, {error_piece(no_ilbm)})) << size;
        } else {
            ASSERT_TRUE(start.has_value()) << size;
            EXPECT_EQ(start->chunks_start, 12U);
            EXPECT_TRUE(pieces_are(notes, {}));
        }
    }
}

TEST(chunk_index, NeverLooksPastTheEndOfTheFile) {
    const bytes whole = concat({form_header("ILBM"), fixture::chunk("BMHD", bytes(20, 1)), fixture::chunk("BODY", bytes(6, 2))});
    const std::size_t body_end = whole.size();
    // Where BODY's header starts: 54 - 6 - 8 = 40. BMHD ends there, so it is found at each size
    // tried, while BODY must be missing from 40 to 53 and appear at 54, when its last byte is
    // there.
    const std::size_t body_header = body_end - 6 - 8;
    for (std::size_t size = body_header; size <= body_end; ++size) {
        const chunk_index index = build_chunk_index(std::span(whole.data(), size), 12);
        EXPECT_TRUE(index.contains(ids::bmhd)) << size;
        EXPECT_EQ(index.contains(ids::body), size == body_end) << size;
    }
}

// Where a chunk's data lies in the file, as offsets, for readable failures.
struct located {
    std::size_t offset;
    std::uint32_t size;
    bool operator==(const located&) const = default;
};

void PrintTo(const located& l, std::ostream* os) { *os << "{offset " << l.offset << ", size " << l.size << "}"; }

// Turns a chunk's pointer into an offset in the file, or none if the chunk is absent. It must be
// given the same bytes the index was built from, as pointers into different arrays can't be
// subtracted.
std::optional<located> locate(const chunk_index& index, const bytes& file, fourcc id) {
    const chunk_ref* found = index.find(id);
    if (found == nullptr) {
        return std::nullopt;
    }
    // Checked here so that each test that locates a chunk also proves its span lies inside the
    // file.
    EXPECT_GE(found->data, file.data());
    EXPECT_LE(found->data + found->size, file.data() + file.size()) << fourcc_text(id) << " runs past the file";
    return located{static_cast<std::size_t>(found->data - file.data()), found->size};
}

// Counts the chunks marked as present, which lets a test catch one that should not have been
// recorded.
std::size_t present_count(const chunk_index& index) {
    return static_cast<std::size_t>(std::count(index.present.begin(), index.present.end(), true));
}

TEST(chunk_index, RecordsEveryChunkWithItsDataSpan) {
    const bytes file = concat({form_header("ILBM"), fixture::chunk("BMHD", bytes(20, 1)),
                               fixture::chunk("CMAP", bytes(6, 2)), fixture::chunk("BODY", bytes(4, 3))});
    const chunk_index index = build_chunk_index(file, 12);
    EXPECT_EQ(present_count(index), 3U);
    // Each header takes 8 bytes: BMHD's data runs from 20 to 40, CMAP's from 48 to 54 and BODY's
    // from 62 to 66.
    EXPECT_EQ(locate(index, file, ids::bmhd), (located{20, 20}));
    EXPECT_EQ(locate(index, file, ids::cmap), (located{48, 6}));
    EXPECT_EQ(locate(index, file, ids::body), (located{62, 4}));
}

TEST(chunk_index, OddLengthChunkIsFollowedByAPadByte) {
    // The pad byte is added by hand and isn't part of the declared 3. CMAP ends at 23, so BODY's
    // header is at 24 and its data at 32; without the skip the walk would read the header one byte
    // early.
    const bytes file = concat({form_header("ILBM"), raw_chunk("CMAP", 3, bytes{'a', 'b', 'c'}), bytes{0},
                               raw_chunk("BODY", 2, bytes{7, 8})});
    const chunk_index index = build_chunk_index(file, 12);
    EXPECT_EQ(locate(index, file, ids::cmap), (located{20, 3}));
    EXPECT_EQ(locate(index, file, ids::body), (located{32, 2}));
    EXPECT_EQ(present_count(index), 2U);
}

TEST(chunk_index, OddLengthChunkAtTheVeryEndNeedsNoPad) {
    // BODY's data runs from 30 to 33, the end of the file. The pad byte an odd length calls for is
    // absent, and that must not count as truncation.
    const bytes file = concat({form_header("ILBM"), raw_chunk("BMHD", 2, bytes{1, 2}), raw_chunk("BODY", 3, bytes{4, 5, 6})});
    const chunk_index index = build_chunk_index(file, 12);
    EXPECT_EQ(locate(index, file, ids::bmhd), (located{20, 2}));
    EXPECT_EQ(locate(index, file, ids::body), (located{30, 3}));
    EXPECT_EQ(present_count(index), 2U);
}

TEST(chunk_index, TruncatedChunkEndsTheWalkAndKeepsEarlierChunks) {
    const bytes body_data(10, 9);
    // BODY declares 11 bytes and has 10. It is left out altogether, not recorded with a shorter
    // size, so a recorded size can be relied on.
    const bytes file = concat({form_header("ILBM"), fixture::chunk("BMHD", bytes(20, 1)),
                               fixture::chunk("CMAP", bytes(6, 2)), raw_chunk("BODY", 11, body_data)});
    const chunk_index index = build_chunk_index(file, 12);
    EXPECT_EQ(present_count(index), 2U);
    EXPECT_TRUE(locate(index, file, ids::bmhd).has_value());
    EXPECT_TRUE(locate(index, file, ids::cmap).has_value());
    EXPECT_FALSE(locate(index, file, ids::body).has_value());
}

TEST(chunk_index, NothingAfterATruncatedChunkIsRecorded) {
    // The declared length reaches one byte past the end; the bytes inside it look like a chunk.
    const bytes inner = fixture::chunk("CMAP", bytes(6, 2));
    // ANNO declares 15 bytes and holds 14. Were the walk to go on inside it, it would find the
    // CMAP there and record a chunk that isn't one.
    const bytes file = concat({form_header("ILBM"), raw_chunk("ANNO", static_cast<std::uint32_t>(inner.size() + 1), inner)});
    const chunk_index index = build_chunk_index(file, 12);
    EXPECT_EQ(present_count(index), 0U);
}

TEST(chunk_index, LengthThatWouldOverflowEndsTheWalk) {
    const bytes file = concat({form_header("ILBM"), fixture::chunk("BMHD", bytes(20, 1)),
                               raw_chunk("BODY", 0xFFFFFFFFU, bytes(16, 0))});
    const chunk_index index = build_chunk_index(file, 12);
    EXPECT_EQ(present_count(index), 1U);
    EXPECT_EQ(locate(index, file, ids::bmhd), (located{20, 20}));
}

TEST(chunk_index, ChunkEndingExactlyAtTheFileEndIsRecorded) {
    // The boundary case: 4 bytes declared and exactly 4 left must pass.
    const bytes file = concat({form_header("ILBM"), raw_chunk("BODY", 4, bytes{1, 2, 3, 4})});
    const chunk_index index = build_chunk_index(file, 12);
    EXPECT_EQ(locate(index, file, ids::body), (located{20, 4}));
}

TEST(chunk_index, LaterDuplicateReplacesTheEarlier) {
    const bytes file = concat({form_header("ILBM"), fixture::chunk("CMAP", bytes(6, 1)),
                               fixture::chunk("BODY", bytes(2, 3)), fixture::chunk("CMAP", bytes(9, 2))});
    const chunk_index index = build_chunk_index(file, 12);
    // Three chunks in the file but two present, because both CMAPs share one place in the index.
    // The second starts its data at 44, after the first CMAP (20 to 26) and BODY (34 to 36).
    EXPECT_EQ(present_count(index), 2U);
    EXPECT_EQ(locate(index, file, ids::cmap), (located{44, 9}));
}

// Only the identifiers some kind reads are kept, matched byte for byte; every other
// chunk is stepped over by its length.
TEST(chunk_index, KeepsOnlyTheChunksKindsReadAndStepsOverTheRest) {
    // Not printable text, to show that an identifier is four plain bytes. An unknown one is no
    // reason to stop the walk.
    const bytes odd_id = {0x00, 0xFF, 0x20, 0x7F};
    bytes file = concat({form_header("ILBM"), fixture::chunk("bmhd", bytes(20, 1)), fixture::chunk("ANNO", bytes(3, 2))});
    fixture::append(file, odd_id);
    fixture::append_be32(file, 2);
    fixture::append(file, bytes{5, 6});
    fixture::append(file, fixture::chunk("CMAP", bytes(3, 7)));
    const chunk_index index = build_chunk_index(file, 12);
    EXPECT_EQ(present_count(index), 1U);
    EXPECT_FALSE(locate(index, file, ids::bmhd).has_value());
    // The lower case bmhd ends at 40, ANNO with its pad byte at 52 and the odd identifier's chunk
    // at 62, so the data of CMAP is at 70.
    EXPECT_EQ(locate(index, file, ids::cmap), (located{70, 3}));
}

// However many chunks a file holds, the index is the same size; those it keeps are found behind them.
TEST(chunk_index, MillionsOfEmptyChunksLeaveTheIndexItsSize) {
    bytes file = form_header("ILBM");
    for (std::uint32_t i = 0; i < 1000000; ++i) {
        // These identifiers begin with the byte 0x01, so none can equal one made of letters. With
        // length 0, the walk moves on by the 8 header bytes alone.
        fixture::append_be32(file, 0x01000000U + i);  // every identifier different, none a kind's
        fixture::append_be32(file, 0);
    }
    fixture::append(file, fixture::chunk("BODY", bytes(2, 3)));
    const chunk_index index = build_chunk_index(file, 12);
    EXPECT_EQ(present_count(index), 1U);
    // BODY comes last and its 2 bytes need no pad, so its data starts 2 before the end.
    EXPECT_EQ(locate(index, file, ids::body), (located{file.size() - 2, 2}));
    static_assert(sizeof(chunk_index) <= 512, "the index is a fixed table");
}

TEST(chunk_index, WalkIgnoresTheGroupLengthAndSkipsNestedGroupsWhole) {
    const bytes nested = concat({text("ILBM"), fixture::chunk("BODY", bytes(4, 7))});
    bytes file = text("FORM");
    fixture::append_be32(file, 4);  // claims an empty group
    fixture::append(file, text("ILBM"));
    // The nested group is one chunk of 16 bytes to the walk, so its BODY is not seen.
    fixture::append(file, fixture::chunk("FORM", nested));
    fixture::append(file, fixture::chunk("CMAP", bytes(3, 1)));
    const chunk_index index = build_chunk_index(file, 12);
    EXPECT_EQ(present_count(index), 1U);
    EXPECT_FALSE(locate(index, file, ids::body).has_value());
    // 20 + 16 + 8 = 44. CMAP lies beyond the 4 bytes the group declares, so finding it shows that
    // the walk runs to the end of the file.
    EXPECT_EQ(locate(index, file, ids::cmap), (located{20 + nested.size() + 8, 3}));
}

TEST(chunk_index, TrailingBytesTooShortForAHeaderAreIgnored) {
    // 7 is the longest tail that can't hold an 8 byte header. The tail must neither be read as a
    // chunk nor undo the BODY before it.
    for (std::size_t extra = 0; extra < 8; ++extra) {
        const bytes file = concat({form_header("ILBM"), fixture::chunk("BODY", bytes(2, 3)), junk(extra)});
        const chunk_index index = build_chunk_index(file, 12);
        EXPECT_EQ(present_count(index), 1U) << extra << " trailing bytes";
        EXPECT_EQ(locate(index, file, ids::body), (located{20, 2}));
    }
}

TEST(chunk_index, StartAtTheEndGivesAnEmptyIndex) {
    // The file is the 12 byte header alone, so the start offset equals its size and there is
    // nothing to walk.
    const bytes file = form_header("ILBM");
    EXPECT_EQ(present_count(build_chunk_index(file, file.size())), 0U);
}

TEST(find_chunk, PresentChunkIsReturnedWithoutAWord) {
    const bytes file = concat({form_header("ILBM"), fixture::chunk("CMAP", bytes(6, 1))});
    const chunk_index index = build_chunk_index(file, 12);
    note_list notes;
    const chunk_ref ref = find_chunk(index, ids::cmap, notes);
    // The ref points into the file's own buffer, past the chunk's 8 byte header.
    EXPECT_EQ(ref.data, file.data() + 20);
    EXPECT_EQ(ref.size, 6U);
    EXPECT_TRUE(pieces_are(notes, {}));
}

// A missing chunk also gives size 0, so size can't tell the two apart. Here the absence of a note
// shows that the chunk was found.
TEST(find_chunk, ZeroLengthChunkIsPresent) {
    const bytes file = concat({form_header("ILBM"), raw_chunk("BMHD", 0), fixture::chunk("BODY", bytes(2, 3))});
    const chunk_index index = build_chunk_index(file, 12);
    note_list notes;
    const chunk_ref ref = find_chunk(index, ids::bmhd, notes);
    EXPECT_EQ(ref.size, 0U);
    EXPECT_TRUE(pieces_are(notes, {}));
}

TEST(find_chunk, MissingChunkIsAMinorWarningAndGivesTheEmptyRef) {
    // The lower case bmhd is a different identifier and must not satisfy the lookup.
    const bytes file = concat({form_header("ILBM"), fixture::chunk("bmhd", bytes(20, 1))});
    const chunk_index index = build_chunk_index(file, 12);
    note_list notes;
    const chunk_ref ref = find_chunk(index, ids::bmhd, notes);
    EXPECT_EQ(ref.data, nullptr);
    EXPECT_EQ(ref.size, 0U);
    // Guards the access to notes[0] below.
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_EQ(notes[0].severity, note_severity::warning);
    EXPECT_EQ(notes[0].code, note_code::missing_chunk);
    EXPECT_EQ(notes[0].text, "Chunk not found: BMHD");
    EXPECT_TRUE(pieces_are(notes, {missing_chunk_piece("BMHD")}));

    // Uses the same list again: a second failed lookup adds its note after the first and leaves
    // that one in place.
    const chunk_ref body = find_chunk(index, ids::body, notes);
    EXPECT_EQ(body.data, nullptr);
    EXPECT_TRUE(pieces_are(notes, {missing_chunk_piece("BMHD"), missing_chunk_piece("BODY")}));
}

}  // namespace
