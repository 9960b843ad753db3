/*
 * Gathers what is noticed during reading into a list, appended in order, and looks through it for
 * errors from the front, so the earliest error is the one quoted.
 */
#include "notes/notes.hpp"

#include <algorithm>

namespace vexlora::detail {

void note_warning(note_list& notes, std::string text, note_code code) {
    notes.push_back({note_severity::warning, code, std::move(text), {}});
}

void note_error(note_list& notes, std::string text, note_code code) {
    notes.push_back({note_severity::error, code, std::move(text), {}});
}

bool has_error(const note_list& notes) {
    return std::any_of(notes.begin(), notes.end(), [](const note& n) { return n.severity == note_severity::error; });
}

std::string empty_row_text(std::size_t row, std::size_t plane) {
    std::string text = "Row ";
    // The fixed words take 35 characters, so two numbers of up to 13 digits together fit without
    // the string growing.
    text.reserve(48);
    text += std::to_string(row);
    text += ", plane ";
    text += std::to_string(plane);
    text += ": RLE returned 0 bytes.";
    return text;
}

std::string first_error(const note_list& notes) {
    const auto found =
        std::find_if(notes.begin(), notes.end(), [](const note& n) { return n.severity == note_severity::error; });
    return found == notes.end() ? std::string() : found->text;
}

}  // namespace vexlora::detail
