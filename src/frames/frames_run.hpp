#pragma once
#include "app/command_line.hpp"

// vexlora-frames: every frame of each input as PNGs and an ffconcat script in
// decode_png/<stem>/. Returns the exit status: 1 when a file failed or was missing.
int run_frames(const conversion_options& options);
