/*
 * Prints the library's notes as coloured error and warning lines. render_notes picks the form for
 * each note, and a run of empty rows is expanded line by line through a generator instead of being
 * built as one text.
 */
#include "convert/render_notes.hpp"

#include <string>

namespace {

// One line a row and plane of the run, made as it is written.
line_source empty_row_lines(const row_run& run) {
    // The copied run and its two counters live in the lambda between calls. With first_row 5,
    // first_plane 1, planes 2 and row_end 7 it gives row 5 plane 1, row 6 plane 0, row 6 plane 1,
    // then stops.
    return [run, row = run.first_row, plane = run.first_plane](std::string& line) mutable {
        if (plane >= run.planes) {
            plane = 0;
            ++row;
        }
        if (row >= run.row_end || run.planes == 0) {
            return false;
        }
        line = "[WARN] " + empty_row_text(row, plane++) + "\n";
        return true;
    };
}

console_color warning_color(note_code code) {
    return code == note_code::missing_chunk || code == note_code::damaged_line_palette ? colors::gray
                                                                                        : colors::dark_yellow;
}

}  // namespace

void render_notes(const note_list& notes, console_log& log) {
    for (const note& n : notes) {
        if (n.severity == note_severity::error) {
            say_err(log, "[ER] " + n.text + "\n", colors::bright_red);
        } else if (n.code == note_code::empty_rows) {
            say_lines(log, console_stream::err, colors::dark_yellow, empty_row_lines(n.rows));
        } else {
            say_err(log, "[WARN] " + n.text + "\n", warning_color(n.code));
        }
    }
}

void flush_notes(note_list& notes, console_log& log) {
    render_notes(notes, log);
    // Without this, a caller reusing the list would print old notes again.
    notes.clear();
}
