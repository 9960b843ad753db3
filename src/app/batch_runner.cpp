#include "app/batch_runner.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "app/shared_outputs.hpp"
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

// Only for jobs that were really tried. Missing files raise failed directly and leave attempted
// unset, which is how the caller tells a run with nothing to convert.
void count_result(bool converted, run_counts& counts) {
    counts.attempted = true;
    ++(converted ? counts.converted : counts.failed);
}

// Missing files are part of failed, so 3 converted, 1 broken and 1 missing print as 5 processed, 3
// OK and 2 errors.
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

// If the affinity call fails, the code falls through to the hardware count. That may be 0 when
// unknown, hence the lower bound of 1.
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

constexpr std::size_t none = static_cast<std::size_t>(-1);
// Inputs a worker may run ahead of the one shown next: enough that a slow picture at the head
// leaves the other workers busy for a while, few enough that the window's memory stays small.
constexpr std::size_t window_per_thread = 256;

// One input of the window: taken from the source in run order, converted by a worker, and
// shown once every input before it is shown. Numbers count the run's inputs from 0.
struct window_slot {
    std::size_t number = none;
    batch_job job;
    std::string key;                 // its PNG, for a found input
    bool repeats_output = false;
    std::size_t predecessor = none;  // the latest earlier input of the window writing the same PNG
    console_log log;
    bool done = false;
    bool converted = false;
};

struct job_window {
    std::vector<window_slot> slots;
    std::size_t head = 0;  // the first input not yet shown
    std::size_t tail = 0;  // the number of the next input taken from the source
    std::size_t next = 0;  // the next input for a worker
    bool closed = false;   // the source has no more inputs
    std::mutex mutex;
    std::condition_variable changed;
};

window_slot& slot_of(job_window& window, std::size_t number) { return window.slots[number % window.slots.size()]; }

// Under the window's lock.
bool finished(job_window& window, std::size_t number) { return number < window.head || slot_of(window, number).done; }

void work(job_window& window, int scale, const fs::path& output_dir, memory_budget& budget) {
    std::unique_lock lock(window.mutex);
    while (true) {
        window.changed.wait(lock, [&] { return window.next < window.tail || window.closed; });
        if (window.next == window.tail) {
            return;
        }
        window_slot& slot = slot_of(window, window.next++);
        if (slot.done) {
            continue;  // a missing file: reported as it was taken
        }
        // The earlier input of the same PNG writes first, so the later one's PNG is kept.
        if (slot.predecessor != none) {
            window.changed.wait(lock, [&] { return finished(window, slot.predecessor); });
        }
        lock.unlock();
        bool converted = false;
        try {
            converted = convert_job(slot.job, slot.repeats_output, scale, output_dir, budget, slot.log);
        } catch (const std::exception& error) {
            // Out of memory for the progress line itself: an exception must not end the thread.
            say_err(slot.log, std::string("\n[EX] Exception: ") + error.what() + "\n", colors::bright_red);
        }
        lock.lock();
        slot.done = true;
        slot.converted = converted;
        window.changed.notify_all();
    }
}

// The input `job`, taken from the source, into the free slot after the window's last. Outside
// the lock: no worker looks at that slot, nor changes the ones it reads, until the tail moves.
void take_input(job_window& window, batch_job&& job, shared_outputs& outputs, const fs::path& output_dir) {
    window_slot& slot = slot_of(window, window.tail);
    slot = {};
    slot.number = window.tail;
    slot.job = std::move(job);
    if (!slot.job.found) {
        report_missing(slot.job, slot.log);
        slot.done = true;
        return;
    }
    slot.key = output_key(slot.job, output_dir);
    slot.repeats_output = repeats_output(slot.job, outputs);
    if (slot.repeats_output) {
        for (std::size_t number = window.tail; number-- > window.head;) {
            const window_slot& earlier = slot_of(window, number);
            if (earlier.job.found && earlier.key == slot.key) {
                slot.predecessor = number;
                break;
            }
        }
    }
}

void run_sequentially(job_source& source, shared_outputs& outputs, int scale, const fs::path& output_dir,
                      memory_budget& budget, run_counts& counts, console_log& log) {
    for (batch_job job; next_job(source, job);) {
        if (!job.found) {
            report_missing(job, log);
            ++counts.failed;
            continue;
        }
        const bool repeats = repeats_output(job, outputs);
        count_result(convert_job(job, repeats, scale, output_dir, budget, log), counts);
    }
}

// Conversions run on worker threads over a window of the inputs; their output is written here
// in input order, so the console shows exactly what a one-by-one run shows.
void run_in_parallel(job_source& source, shared_outputs& outputs, std::size_t threads, int scale,
                     const fs::path& output_dir, memory_budget& budget, run_counts& counts) {
    job_window window;
    window.slots.resize(threads * window_per_thread);
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
        workers.emplace_back([&] { work(window, scale, output_dir, budget); });
    }
    batch_job job;
    bool more = next_job(source, job);
    std::unique_lock lock(window.mutex);
    while (true) {
        while (window.head < window.tail && slot_of(window, window.head).done) {
            window_slot& shown = slot_of(window, window.head++);
            const std::vector<console_piece> pieces = std::move(shown.log.pieces);
            shown.log.pieces = {};
            const bool found = shown.job.found;
            const bool converted = shown.converted;
            lock.unlock();
            write_pieces(pieces);
            if (found) {
                count_result(converted, counts);
            } else {
                ++counts.failed;
            }
            lock.lock();
        }
        if (more && window.tail - window.head < window.slots.size()) {
            lock.unlock();
            take_input(window, std::move(job), outputs, output_dir);
            more = next_job(source, job);
            lock.lock();
            ++window.tail;
            window.changed.notify_all();
            continue;
        }
        if (!more && window.head == window.tail) {
            break;
        }
        window.changed.wait(lock);
    }
    window.closed = true;
    window.changed.notify_all();
    lock.unlock();
    for (std::thread& worker : workers) {
        worker.join();
    }
}

}  // namespace

void run_jobs(job_source& source, shared_outputs& outputs, std::size_t threads, int scale, const fs::path& output_dir,
              memory_budget& budget, run_counts& counts, console_log& log) {
    if (threads <= 1) {
        run_sequentially(source, outputs, scale, output_dir, budget, counts, log);
    } else {
        run_in_parallel(source, outputs, threads, scale, output_dir, budget, counts);
    }
}
