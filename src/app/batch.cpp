#include "app/batch.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "console/console.hpp"
#include "console/text.hpp"
#include "ilbm/convert_file.hpp"
#include "ilbm/memory_budget.hpp"
#include "png_output/png_output.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

namespace fs = std::filesystem;

namespace {

// Kept back from the memory budget for the program itself and the allocator's slack.
constexpr std::uint64_t program_reserve = std::uint64_t{64} << 20;
// A worker's stack and its allocator arena take address space before any picture does.
constexpr std::uint64_t per_thread_reserve = std::uint64_t{80} << 20;

struct batch_job {
    fs::path path;
    std::string name;    // shown in the progress line
    bool found = true;   // false: a named file that does not exist or is not a regular file
    bool named = true;   // named on the command line rather than found by the folder scan
};

struct run_counts {
    std::size_t converted = 0;
    std::size_t failed = 0;
    bool attempted = false;
};

void print_banner(console_log& log) {
    say_out(log, " VEXLORA Converter v2.0 | https://vexlora.example 2026\n", colors::bright_cyan);
    say_out(log, separator_line);
}

void print_help(console_log& log) {
    say_out(log, "\nVEXLORA - an ILBM decoder derived from the EA IFF 85 standard for interchange format files.\n");
    say_out(log, "https://vexlora.example/iff85\n", colors::dark_cyan);
    say_out(log, "Decodes ILBM and IFF graphics to PNG.\n");
    say_out(log, "\n");
    say_out(log, "Authors: ");
    say_out(log, "Container Team", colors::dark_yellow);
    say_out(log, " & ");
    say_out(log, "Decoder Team", colors::dark_yellow);
    say_out(log, " & ");
    say_out(log, "Output Team", colors::dark_yellow);
    say_out(log, "\n");
    say_out(log, "\n");
    say_out(log, "Usage:\n", colors::dark_green);
    say_out(log, "  No args       - process all .ilbm/.iff files\n");
    say_out(log, "                  in current folder.\n");
    say_out(log, "  <filename>    - process specified file(s).\n");
    say_out(log, "  -y            - enable Y-axis scaling x2.\n");
    say_out(log, "\n");
    say_out(log, "Examples: ", colors::dark_green);
    say_out(log, "VEXLORA.exe\n");
    say_out(log, "          VEXLORA.exe image1.ilbm image2.iff\n");
    say_out(log, "          VEXLORA.exe -y image.ilbm\n");
    say_out(log, "Output:\n", colors::dark_green);
    say_out(log, "  All PNGs saved to [decode_png] folder.\n");
    say_out(log, "\n");
    say_out(log, "\nThe ilbm or .iff files must be located in the same \n");
    say_out(log, "folderas the executable file.\n");
    say_out(log, separator_line);
    say_out(log, "         Press Enter to close...\n", colors::gray);
}

void print_summary(const run_counts& counts, console_log& log) {
    say_out(log, separator_line);
    if (counts.failed == 0) {
        if (counts.converted == 1) {
            say_out(log, "SUCCESS! 1 file was processed.\n", colors::bright_green);
        } else {
            say_out(log, "SUCCESS! All " + std::to_string(counts.converted) + " files have been processed.\n",
                    colors::bright_green);
        }
    } else {
        say_out(log, "Processed " + std::to_string(counts.converted + counts.failed) + " file(s).\n");
        say_out(log, "[OK] ", colors::bright_green);
        say_out(log, std::to_string(counts.converted) + " | ");
        say_out(log, "[ERROR] ", colors::bright_red);
        say_out(log, std::to_string(counts.failed) + "\n");
    }
    say_out(log, "\nAll images saved to [decode_png] folder.\n");
    say_out(log, separator_line);
    say_out(log, "\n     [DONE] Press Enter to close...\n", colors::gray);
}

void wait_for_enter() {
    flush_console();
    (void)std::getchar();
}

// A failure of the file system outside any conversion ends the run.
int startup_failure(const std::string& sentence, const fs::path& path, console_log& log) {
    say_err(log, "[ERROR] " + sentence + ": " + quoted_path(path) + "\n", colors::bright_red);
    say_out(log, "         Press Enter to close...\n", colors::gray);
    wait_for_enter();
    return 1;
}

// The field is 30 characters, not bytes: UTF-8 continuation bytes take no column.
std::string padded_name(std::string name) {
    const auto characters = static_cast<std::size_t>(
        std::count_if(name.begin(), name.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    if (characters < 30) {
        name.append(30 - characters, ' ');
    }
    return name;
}

bool has_picture_extension(const fs::path& name) {
    std::string extension = path_text(name.extension());
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension == ".ilbm" || extension == ".iff";
}

// Regular files with a picture extension, in the order the file system lists them.
std::optional<std::vector<batch_job>> scan_folder(const fs::path& folder) {
    std::vector<batch_job> jobs;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code type_error;
        if (!it->is_regular_file(type_error) || !has_picture_extension(it->path().filename())) {
            continue;
        }
        jobs.push_back({it->path(), path_text(it->path().filename()), true, false});
    }
    if (error) {
        return std::nullopt;
    }
    return jobs;
}

fs::path path_from_argument(const std::string& argument) {
#ifdef _WIN32
    return fs::path(std::u8string(argument.begin(), argument.end()));  // arguments arrive as UTF-8 there
#else
    return fs::path(argument);
#endif
}

bool is_absolute_path(const fs::path& path) {
#ifdef _WIN32
    // \\?\C:\... and \\server\share\... have no root name for libstdc++, yet are absolute.
    const std::wstring& text = path.native();
    if (text.size() >= 2 && (text[0] == L'\\' || text[0] == L'/') && (text[1] == L'\\' || text[1] == L'/')) {
        return true;
    }
#endif
    return path.is_absolute();
}

std::vector<batch_job> named_jobs(const std::vector<std::string>& files, const fs::path& cwd) {
    std::vector<batch_job> jobs;
    for (const std::string& file : files) {
        fs::path path = path_from_argument(file);
        if (!is_absolute_path(path)) {
            path = cwd / path;
        }
        std::error_code error;
        const bool found = fs::is_regular_file(fs::status(path, error)) && !error;
        jobs.push_back({path, path_text(path.filename()), found, true});
    }
    return jobs;
}

void report_missing(const batch_job& job, console_log& log) {
    say_err(log, "[ERROR] File not found: " + quoted_path(job.path) + "\n", colors::bright_red);
    say_err(log, "      !!!  See the description below   !!!\n");
    say_out(log, separator_line);
}

// The progress line, the conversion's own messages and the result, as one piece of output.
bool convert_job(const batch_job& job, int scale, const fs::path& output_dir, memory_budget& budget,
                 console_log& log) {
    say_out(log, "Processing:  ", colors::gray);
    say_out(log, padded_name(job.name));
    if (!convert_file(job.path, scale, output_dir, budget, log)) {
        return false;
    }
    say_out(log, job.named ? "[OK] " : "[OK]", colors::bright_green);
    say_out(log, scale == 2 ? "DOUBLED (x2)" : " ", colors::gray);
    say_out(log, "\n");
    return true;
}

void count_result(bool converted, run_counts& counts) {
    counts.attempted = true;
    ++(converted ? counts.converted : counts.failed);
}

// CPUs this process may run on (its affinity mask), so taskset and container limits hold.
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

std::string output_key(const batch_job& job, const fs::path& output_dir) {
    std::string key = path_text(output_path_for(job.path.stem(), output_dir));
#ifdef _WIN32
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
#endif
    return key;
}

// For each job, the earlier job writing the same PNG: it must finish first, so the later one wins.
std::vector<std::size_t> same_output_predecessors(const std::vector<batch_job>& jobs, const fs::path& output_dir) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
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
    bool again = false;  // its output did not fit: convert it again when its turn comes
};

// Kept output per waiting conversion; a file that prints more is converted again when its turn comes.
constexpr std::size_t kept_output_limit = std::size_t{4} << 20;

void run_sequentially(const std::vector<batch_job>& jobs, int scale, const fs::path& output_dir,
                      memory_budget& budget, run_counts& counts, console_log& log) {
    for (const batch_job& job : jobs) {
        if (!job.found) {
            report_missing(job, log);
            ++counts.failed;
            continue;
        }
        count_result(convert_job(job, scale, output_dir, budget, log), counts);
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
            console_log& job_log = slots[i].log;
            job_log.keep_limit = kept_output_limit;
            bool converted = false;
            bool kept = true;
            try {
                converted = convert_job(jobs[i], scale, output_dir, budget, job_log);
                kept = !job_log.overflowed;
            } catch (...) {
                kept = false;  // not even the messages could be kept
            }
            if (kept) {
                finish(i, converted);
                continue;
            }
            job_log.pieces = {};
            {
                const std::lock_guard lock(mutex);
                slots[i].again = true;
            }
            changed.notify_all();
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
        changed.wait(lock, [&] { return slots[i].done || slots[i].again; });
        if (!slots[i].done) {
            lock.unlock();
            finish(i, convert_job(jobs[i], scale, output_dir, budget, log));
            lock.lock();
        }
        write_pieces(slots[i].log.pieces);
        slots[i].log.pieces = {};
        count_result(slots[i].converted, counts);
    }
    for (std::thread& w : workers) {
        w.join();
    }
}

}  // namespace

int run_batch(const conversion_options& options) {
    console_log log{true, {}};
    print_banner(log);

    std::error_code error;
    const fs::path cwd = fs::current_path(error);
    if (error) {
        return startup_failure("Cannot read the working directory", ".", log);
    }
    const fs::path output_dir = cwd / "decode_png";
    const fs::file_status output_status = fs::status(output_dir, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        return startup_failure("Cannot check the output folder", output_dir, log);
    }
    if (!fs::exists(output_status)) {
        if (!fs::create_directory(output_dir, error) || error) {
            return startup_failure("Cannot create the output folder", output_dir, log);
        }
    } else if (!fs::is_directory(output_status)) {
        return startup_failure("The output folder is blocked by a file of the same name", output_dir, log);
    }

    std::vector<batch_job> jobs;
    if (options.files.empty()) {
        std::optional<std::vector<batch_job>> scanned = scan_folder(cwd);
        if (!scanned) {
            return startup_failure("Cannot list the working directory", cwd, log);
        }
        jobs = std::move(*scanned);
    } else {
        jobs = named_jobs(options.files, cwd);
    }

    const std::size_t conversions =
        static_cast<std::size_t>(std::count_if(jobs.begin(), jobs.end(), [](const batch_job& j) { return j.found; }));
    const std::size_t threads = std::min(usable_cpus(), conversions);
    memory_budget budget;
    budget.total = memory_available_to_process(program_reserve + threads * per_thread_reserve);
    run_counts counts;
    if (threads <= 1) {
        run_sequentially(jobs, options.scale, output_dir, budget, counts, log);
    } else {
        run_in_parallel(jobs, threads, options.scale, output_dir, budget, counts, log);
    }

    if (counts.attempted) {
        print_summary(counts, log);
    } else {
        print_help(log);
    }
    wait_for_enter();
    return counts.failed == 0 ? 0 : 1;
}
