#pragma once
// The library's notes as the converter prints them: "[ER] " and "[WARN] " lines
// on standard error, in their colours.
#include <cstddef>
#include <memory>

#include "console/console.hpp"
#include "vexlora/vexlora.h"

// The notes from `shown` on, and `shown` moved past them, so that later ones follow in
// order. `owner` keeps the handle the notes belong to, for lines made as they are written.
void render_notes(const vexlora_notes* notes, std::size_t& shown, const std::shared_ptr<const void>& owner,
                  console_log& log);
