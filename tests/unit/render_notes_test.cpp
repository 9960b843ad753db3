// The converter's rendering of the library's notes: prefix, colour and stream by
// severity and code, and a run of empty rows kept as one piece until written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/render_notes.hpp"
#include "support/unit_support.hpp"

using namespace vexlora::detail;

namespace {

using unit::pieces_are;

// The colour of a warning hangs on its code: missing_chunk and damaged_line_palette come out grey,
// a warning given no code dark yellow, and an error bright red.
TEST(render_notes, EachNoteIsOneLineInTheColourOfItsKind) {
    note_list notes;
    note_warning(notes, "Chunk not found: CMAP", note_code::missing_chunk);
    note_warning(notes, "PCHG chunk is damaged: rows from 3 on keep the palette they had.",
                 note_code::damaged_line_palette);
    note_warning(notes, "BODY chunk ends early: 2 of 9 rows decoded.");
    note_error(notes, "Unsupported BODY compression: 7.", note_code::unsupported);
    EXPECT_TRUE(pieces_are(
        notes, {{console_stream::err, colors::gray, "[WARN] Chunk not found: CMAP\n"},
                {console_stream::err, colors::gray,
                 "[WARN] PCHG chunk is damaged: rows from 3 on keep the palette they had.\n"},
                {console_stream::err, colors::dark_yellow, "[WARN] BODY chunk ends early: 2 of 9 rows decoded.\n"},
                {console_stream::err, colors::bright_red, "[ER] Unsupported BODY compression: 7.\n"}}));
    EXPECT_TRUE(has_error(notes));
    // first_error hands back the bare message; the "[ER] " prefix and the newline exist only in
    // the rendered piece.
    EXPECT_EQ(first_error(notes), "Unsupported BODY compression: 7.");
}

TEST(render_notes, ARunOfEmptyRowsIsALineARowAndPlaneFromItsFirst) {
    // The four numbers are first row, first plane, the row to stop before, and planes per row.
    // From row 1, plane 2 the run gives (1,2), then starts again at plane 0 for (2,0), (2,1),
    // (2,2), and ends before row 3.
    note empty{note_severity::warning, note_code::empty_rows, empty_row_text(1, 2), {1, 2, 3, 3}};
    const note_list notes = {empty};
    EXPECT_TRUE(pieces_are(notes, {unit::row_warning_piece(1, 2), unit::row_warning_piece(2, 0),
                                   unit::row_warning_piece(2, 1), unit::row_warning_piece(2, 2)}));
}

// Millions of lines wait as one small piece; writing them makes each in turn.
TEST(render_notes, AHostileRunCostsOnePieceUntilWritten) {
    note empty{note_severity::warning, note_code::empty_rows, empty_row_text(0, 0), {0, 0, 8192, 256}};
    const vexlora_notes face{{empty}};
    console_log log;
    std::size_t shown = 0;
    render_notes(&face, shown, nullptr, log);
    // shown counts notes, not lines: one note was rendered, though it stands for 8192 * 256 =
    // 2097152 lines.
    EXPECT_EQ(shown, 1U);
    ASSERT_EQ(log.pieces.size(), 1U);
    EXPECT_TRUE(log.pieces[0].text.empty());
    line_source lines = log.pieces[0].lines;
    std::string line;
    std::size_t count = 0;
    std::string last;
    // Each call overwrites line and returns false once the run is used up, so the last good line
    // is copied out inside the loop.
    while (lines(line)) {
        ++count;
        last = line;
    }
    EXPECT_EQ(count, std::size_t{8192} * 256);
    EXPECT_EQ(last, "[WARN] Row 8191, plane 255: RLE returned 0 bytes.\n");
}

}  // namespace
