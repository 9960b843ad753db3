#pragma once
// The face's notes are the library's: its handles hold them as they were noted.
#include "notes/notes.hpp"

struct vexlora_notes {
    vexlora::detail::note_list list;
};
