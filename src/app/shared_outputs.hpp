#pragma once
// Which inputs of the converter's run write a PNG that an earlier input of the run writes
// too, told in run order without holding every output path. Named files are compared
// exactly: their paths are the command line's, held anyway. In the folder scan an input can
// share its PNG only with another name of its stem in the same folder, so a fixed filter of
// the paths the scan may hold twice picks the few inputs whose other names are asked of the
// file system, and only the PNGs that are shared are remembered.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/jobs.hpp"

struct shared_outputs {
    std::filesystem::path output_dir;
    std::span<const std::string_view> extensions;  // the folder scan's, in lower case
    std::unordered_set<std::string> named;          // the PNGs of the named inputs so far
    std::vector<bool> seen;                         // the folder scan's filter, by the hash of a PNG's path
    std::vector<bool> seen_twice;
    std::unordered_set<std::string> shared;         // the scan's shared PNGs whose first input has run
};

// The PNG's path as the run compares it: as the conversion builds it, and without letter case
// on Windows, where one file answers to both.
std::string output_key(const batch_job& job, const std::filesystem::path& output_dir);

// Goes through the run's inputs once ahead of it, without taking them from `source`: how many
// will be converted (the found files), and the folder scan's filter. Empty when the folder
// cannot be listed.
std::optional<std::size_t> survey_inputs(const job_source& source, const std::filesystem::path& cwd,
                                         shared_outputs& outputs);

// True when an earlier input of the run writes the PNG of `job`, a found input; called for
// every found input, in run order.
bool repeats_output(const batch_job& job, shared_outputs& outputs);
