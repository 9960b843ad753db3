#pragma once
#include <filesystem>

#include "console/console.hpp"
#include "convert/memory_budget.hpp"

// The error lines of a PNG that is not written, as the converter and vexlora-frames print them.
void say_no_pixels(console_log& log);
void say_write_failed(const std::filesystem::path& path, console_log& log);

// One input file to one PNG in `output_dir`. Returns true only when the PNG was
// written; every failure, exceptions included, is reported in `log`.
bool convert_file(const std::filesystem::path& input, int scale, const std::filesystem::path& output_dir,
                  memory_budget& budget, console_log& log);
