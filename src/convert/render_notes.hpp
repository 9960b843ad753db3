#pragma once
// The library's notes as the converter prints them: "[ER] " and "[WARN] " lines
// on standard error, in their colours.
#include "console/console.hpp"
#include "notes/notes.hpp"

void render_notes(const note_list& notes, console_log& log);

// Renders the notes and forgets them, so that later ones follow in order.
void flush_notes(note_list& notes, console_log& log);
