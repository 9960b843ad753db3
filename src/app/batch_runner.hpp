#pragma once
// Running the chosen files: one after the other, or on several threads with
// their output written in input order, so both look the same.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "convert/memory_budget.hpp"

struct batch_job {
    std::filesystem::path path;
    std::string name;    // shown in the progress line
    bool found = true;   // false: a named file that does not exist or is not a regular file
    bool named = true;   // named on the command line rather than found by the folder scan
};

struct run_counts {
    std::size_t converted = 0;
    std::size_t failed = 0;
    bool attempted = false;
};

// CPUs this process may run on (its affinity mask), so taskset and container limits hold.
std::size_t usable_cpus();

// Converts or reports every job in order; `threads` 1 runs them one after the other.
void run_jobs(const std::vector<batch_job>& jobs, std::size_t threads, int scale,
              const std::filesystem::path& output_dir, memory_budget& budget, run_counts& counts, console_log& log);
