#pragma once
#include <filesystem>

#include "console/console.hpp"
#include "convert/memory_budget.hpp"

// One input file to one PNG in `output_dir`. Returns true only when the PNG was
// written; every failure, exceptions included, is reported in `log`.
bool convert_file(const std::filesystem::path& input, int scale, const std::filesystem::path& output_dir,
                  memory_budget& budget, console_log& log);
