/*
 * Turns the library's notes into coloured lines for standard error, starting at index `shown` and
 * leaving it at the count, so a later call adds only newer notes. A note of empty rows becomes a
 * line source, which makes its text only when the log is written. That source holds `owner`,
 * because the notes must outlive the caller's own hold on them.
 */
#include "convert/render_notes.hpp"

#include <string>

#include "vexlora/vexlora.hpp"

namespace {

// One line a row and plane of the run, made as it is written.
line_source note_lines(const vexlora_notes* notes, std::size_t index, std::shared_ptr<const void> owner) {
    return [notes, index, owner = std::move(owner), line = std::uint64_t{0},
            lines = vexlora_note_lines(notes, index)](std::string& text) mutable {
        if (line >= lines) {
            return false;
        }
        text = "[WARN] " + vexlora::note_line(notes, index, line++) + "\n";
        return true;
    };
}

console_color warning_color(vexlora_note_code code) {
    return code == VEXLORA_NOTE_MISSING_CHUNK || code == VEXLORA_NOTE_DAMAGED_LINE_PALETTE ? colors::gray
                                                                                          : colors::dark_yellow;
}

}  // namespace

void render_notes(const vexlora_notes* notes, std::size_t& shown, const std::shared_ptr<const void>& owner,
                  console_log& log) {
    const std::size_t count = vexlora_notes_count(notes);
    // With 3 notes at the first call and 5 at the second, the second logs indices 3 and 4.
    for (; shown < count; ++shown) {
        const vexlora_note_code code = vexlora_note_code_of(notes, shown);
        const std::string text = vexlora_note_text(notes, shown);
        if (vexlora_note_severity(notes, shown) == VEXLORA_ERROR) {
            // What the library caught of the standard library's exceptions, as the converter always said it.
            if (code == VEXLORA_NOTE_OUT_OF_MEMORY) {
                say_err(log, "[EX] Exception: std::bad_alloc\n", colors::bright_red);
            } else if (code == VEXLORA_NOTE_INTERNAL) {
                say_err(log, "[EX] Exception: " + text + "\n", colors::bright_red);
            } else {
                say_err(log, "[ER] " + text + "\n", colors::bright_red);
            }
        } else if (code == VEXLORA_NOTE_EMPTY_ROWS) {
            say_lines(log, console_stream::err, colors::dark_yellow, note_lines(notes, shown, owner));
        } else {
            say_err(log, "[WARN] " + text + "\n", warning_color(code));
        }
    }
}
