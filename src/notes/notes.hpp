#pragma once
// What the library noticed while reading a file, said as notes rather than printed:
// each front end decides how a note is shown (coloured console lines, a GError, an
// exit status).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexlora::detail {

enum class note_severity : std::uint8_t { warning, error };

// Where a caller must branch on what happened; `general` for everything else.
enum class note_code : std::uint8_t {
    general,
    missing_chunk,         // a chunk that was looked for is absent: a minor warning
    damaged_line_palette,  // a per-line palette gave out; later rows keep their palette
    empty_rows,            // a run of body rows that decoded to nothing: see row_run
    not_a_picture,         // no picture in the file at all
    unsupported,           // a picture of a kind or variant that is not read
    too_large,             // beyond the limits the caller set
    cut_chunk,             // an image chunk cut by the file's end, read as far as it goes
    out_of_memory,         // an allocation failed
    internal,              // an exception the library did not expect: a fault to report
};

// A run of (row, plane) pairs each of which is the same warning: from `first_row`,
// `first_plane` to the last plane of row `row_end - 1`, `planes` to a row. Held as
// one note so that a hostile file's millions of them cost nothing until shown.
struct row_run {
    std::uint32_t first_row = 0;
    std::uint32_t first_plane = 0;
    std::uint32_t row_end = 0;
    std::uint32_t planes = 0;
};

struct note {
    note_severity severity = note_severity::warning;
    note_code code = note_code::general;
    std::string text;  // plain text: no prefix, no colour, no line end
    row_run rows;      // for empty_rows only: `text` is the run's first line
};

using note_list = std::vector<note>;

void note_warning(note_list& notes, std::string text, note_code code = note_code::general);
void note_error(note_list& notes, std::string text, note_code code = note_code::general);

bool has_error(const note_list& notes);

// The line of an empty_rows note for one row and plane of its run.
std::string empty_row_text(std::size_t row, std::size_t plane);

// The first error's text, for front ends that give one reason; empty when there is none.
std::string first_error(const note_list& notes);

}  // namespace vexlora::detail
