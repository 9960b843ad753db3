#pragma once
// Running the chosen files: one after the other, or on several threads with
// their output written in input order, so both look the same.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "app/jobs.hpp"
#include "app/shared_outputs.hpp"
#include "console/console.hpp"
#include "convert/memory_budget.hpp"

struct run_counts {
    std::size_t converted = 0;
    std::size_t failed = 0;
    bool attempted = false;
};

// A file converted or failed.
void count_result(bool converted, run_counts& counts);

// The summary's lines for a run in which a file failed: how many were processed, converted and failed.
void print_failed_counts(const run_counts& counts, console_log& log);

// The warning of an input whose output (`what`: a PNG, a folder) an earlier input of the run writes too.
void say_same_output(const std::string& what, const std::filesystem::path& output, console_log& log);

// CPUs this process may run on (its affinity mask), so taskset and container limits hold.
std::size_t usable_cpus();

// Converts or reports every input of `source` in order, each whose PNG an earlier one writes
// too with a warning; `threads` 1 runs them one after the other. However many inputs there are,
// only a window of them is held at once.
void run_jobs(job_source& source, shared_outputs& outputs, std::size_t threads, int scale,
              const std::filesystem::path& output_dir, memory_budget& budget, run_counts& counts, console_log& log);
