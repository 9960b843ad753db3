#include "app/batch_runner.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "console/text.hpp"
#include "convert/convert_file.hpp"
#include "png_output/png_output.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

namespace fs = std::filesystem;

namespace {

void report_missing(const batch_job& job, console_log& log) {
    say_err(log, "[ERROR] File not found: " + quoted_path(job.path) + "\n", colors::bright_red);
    say_err(log, "      !!!  See the description below   !!!\n");
    say_out(log, separator_line);
}

// The progress line, the conversion's own messages and the result, as one piece of output.
bool convert_job(const batch_job& job, bool repeats_output, int scale, const fs::path& output_dir,
                 memory_budget& budget, console_log& log) {
    say_out(log, "Processing:  ", colors::gray);
    say_out(log, padded_name(job.name));
    if (repeats_output) {
        say_same_output("PNG", output_path_for(job.path.stem(), output_dir), log);
    }
    if (!convert_file(job.path, scale, output_dir, budget, log)) {
        return false;
    }
    say_out(log, job.named ? "[OK] " : "[OK]", colors::bright_green);
    say_out(log, scale == 2 ? "DOUBLED (x2)" : " ", colors::gray);
    say_out(log, "\n");
    return true;
}

}  // namespace

void count_result(bool converted, run_counts& counts) {
    counts.attempted = true;
    ++(converted ? counts.converted : counts.failed);
}

void print_failed_counts(const run_counts& counts, console_log& log) {
    say_out(log, "Processed " + std::to_string(counts.converted + counts.failed) + " file(s).\n");
    say_out(log, "[OK] ", colors::bright_green);
    say_out(log, std::to_string(counts.converted) + " | ");
    say_out(log, "[ERROR] ", colors::bright_red);
    say_out(log, std::to_string(counts.failed) + "\n");
}

void say_same_output(const std::string& what, const fs::path& output, console_log& log) {
    say_err(log, "[WARN] An earlier input of this run writes the same " + what + ": " + quoted_path(output) + "\n",
            colors::dark_yellow);
}

std::size_t usable_cpus() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
    }
#endif
    return std::max(1U, std::thread::hardware_concurrency());
}

namespace {

std::string output_key(const batch_job& job, const fs::path& output_dir) {
    std::string key = path_text(output_path_for(job.path.stem(), output_dir));
#ifdef _WIN32
    return ascii_lower(key);  // one file there, whatever the letter case
#else
    return key;
#endif
}

constexpr std::size_t none = static_cast<std::size_t>(-1);

// For each job, the earlier job writing the same PNG: it must finish first, so the later one wins.
std::vector<std::size_t> same_output_predecessors(const std::vector<batch_job>& jobs, const fs::path& output_dir) {
    std::vector<std::size_t> predecessors(jobs.size(), none);
    std::unordered_map<std::string, std::size_t> last_writer;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!jobs[i].found) {
            continue;
        }
        const auto [it, inserted] = last_writer.try_emplace(output_key(jobs[i], output_dir), i);
        if (!inserted) {
            predecessors[i] = it->second;
            it->second = i;
        }
    }
    return predecessors;
}

struct job_slot {
    console_log log;
    bool done = false;
    bool converted = false;
};

void run_sequentially(const std::vector<batch_job>& jobs, int scale, const fs::path& output_dir,
                      memory_budget& budget, run_counts& counts, console_log& log) {
    const std::vector<std::size_t> predecessors = same_output_predecessors(jobs, output_dir);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!jobs[i].found) {
            report_missing(jobs[i], log);
            ++counts.failed;
            continue;
        }
        count_result(convert_job(jobs[i], predecessors[i] != none, scale, output_dir, budget, log), counts);
    }
}

// Conversions run on worker threads; their output is written here in input order,
// so the console shows exactly what a one-by-one run shows.
void run_in_parallel(const std::vector<batch_job>& jobs, std::size_t threads, int scale, const fs::path& output_dir,
                     memory_budget& budget, run_counts& counts, console_log& log) {
    const std::vector<std::size_t> predecessors = same_output_predecessors(jobs, output_dir);
    std::vector<job_slot> slots(jobs.size());
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<std::size_t> next{0};

    auto finish = [&](std::size_t i, bool converted) {
        {
            const std::lock_guard lock(mutex);
            slots[i].done = true;
            slots[i].converted = converted;
        }
        changed.notify_all();
    };
    auto worker = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            if (!jobs[i].found) {
                continue;
            }
            if (predecessors[i] < jobs.size()) {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return slots[predecessors[i]].done; });
            }
            bool converted = false;
            try {
                converted = convert_job(jobs[i], predecessors[i] != none, scale, output_dir, budget, slots[i].log);
            } catch (const std::exception& error) {
                // Out of memory for the progress line itself: an exception must not end the thread.
                say_err(slots[i].log, std::string("\n[EX] Exception: ") + error.what() + "\n", colors::bright_red);
            }
            finish(i, converted);
        }
    };

    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
        workers.emplace_back(worker);
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!jobs[i].found) {
            report_missing(jobs[i], log);
            ++counts.failed;
            continue;
        }
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return slots[i].done; });
        write_pieces(slots[i].log.pieces);
        slots[i].log.pieces = {};
        count_result(slots[i].converted, counts);
    }
    for (std::thread& w : workers) {
        w.join();
    }
}

}  // namespace

void run_jobs(const std::vector<batch_job>& jobs, std::size_t threads, int scale, const fs::path& output_dir,
              memory_budget& budget, run_counts& counts, console_log& log) {
    if (threads <= 1) {
        run_sequentially(jobs, scale, output_dir, budget, counts, log);
    } else {
        run_in_parallel(jobs, threads, scale, output_dir, budget, counts, log);
    }
}
