#pragma once
#include "app/command_line.hpp"

// The whole run: banner, the chosen files, the summary or help screen, the wait
// for Enter. Returns the exit status: 1 when a file failed or was missing.
int run_batch(const conversion_options& options);
