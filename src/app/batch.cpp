/*
 * Drives a run from start to exit status and holds the texts that frame it. `run_batch` prepares
 * the folders, opens the source of inputs and surveys it for inputs that share a PNG; a failure in
 * any of these steps is reported and ends the run before a conversion starts. The count from the
 * survey then sets the number of threads and the memory budget handed to `run_jobs`, which fills
 * in the `run_counts` that choose between summary and help screen.
 */
#include "app/batch.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/batch_runner.hpp"
#include "app/jobs.hpp"
#include "app/shared_outputs.hpp"
#include "console/console.hpp"
#include "console/text.hpp"
#include "convert/memory_budget.hpp"

namespace fs = std::filesystem;

namespace {

// Kept back from the memory budget for the program itself and the allocator's slack.
constexpr std::uint64_t program_reserve = std::uint64_t{64} << 20;
// A worker's stack and its allocator arena take address space before any picture does.
constexpr std::uint64_t per_thread_reserve = std::uint64_t{80} << 20;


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
        // With no failure at least one file was converted, because `run_batch` comes here only
        // once `count_result` has set `attempted`.
        if (counts.converted == 1) {
            say_out(log, "SUCCESS! 1 file was processed.\n", colors::bright_green);
        } else {
            say_out(log, "SUCCESS! All " + std::to_string(counts.converted) + " files have been processed.\n",
                    colors::bright_green);
        }
    } else {
        print_failed_counts(counts, log);
    }
    say_out(log, "\nAll images saved to [decode_png] folder.\n");
    say_out(log, separator_line);
    say_out(log, "\n     [DONE] Press Enter to close...\n", colors::gray);
}

// The flush comes first, so that the prompt is on screen before the read blocks. At end of input
// `getchar` returns at once, so a run without a keyboard does not hang here.
void wait_for_enter() {
    flush_console();
    (void)std::getchar();
}

// A failure of the file system outside any conversion ends the run.
int startup_failure(const std::string& sentence, const fs::path& path, console_log& log) {
    // It waits for Enter itself, since `run_batch` returns this status directly and never reaches
    // its own wait.
    say_err(log, "[ERROR] " + sentence + ": " + quoted_path(path) + "\n", colors::bright_red);
    say_out(log, "         Press Enter to close...\n", colors::gray);
    wait_for_enter();
    return 1;
}

constexpr std::array<std::string_view, 2> picture_extensions{".ilbm", ".iff"};

bool has_picture_extension(const fs::path& name) {
    // The list is in lower case, so the extension is lowered before the comparison. A file called
    // just `.iff` has no extension for std::filesystem and is not taken.
    const std::string extension = ascii_lower(path_text(name.extension()));
    return std::find(picture_extensions.begin(), picture_extensions.end(), extension) != picture_extensions.end();
}

}  // namespace

int run_batch(const conversion_options& options) {
    console_log log{true, {}};
    print_banner(log);

    run_start start;
    job_source source;
    std::optional<start_failure> failure = prepare_run(start);
    if (!failure) {
        failure = open_job_source(options.files, has_picture_extension, start.cwd, source);
    }
    shared_outputs outputs{start.output_dir, picture_extensions, {}, {}, {}, {}};
    std::optional<std::size_t> conversions;
    if (!failure) {
        // The survey lists the folder through a source of its own, so `source` still stands at its
        // first input afterwards. For named files it counts those found.
        conversions = survey_inputs(source, start.cwd, outputs);
        if (!conversions) {
            failure = start_failure{"Cannot list the working directory", start.cwd};
        }
    }
    if (failure) {
        return startup_failure(failure->sentence, failure->path, log);
    }

    // No more threads than files to convert: 8 CPUs and 3 found files give 3. With none found this
    // is 0, which `run_jobs` treats like 1, so missing names are still reported.
    const std::size_t threads = std::min(usable_cpus(), *conversions);
    memory_budget budget;
    // The reserve grows with the threads: 4 of them keep back 64 + 4 * 80 = 384 MiB.
    budget.total = memory_available_to_process(program_reserve + threads * per_thread_reserve);
    run_counts counts;
    run_jobs(source, outputs, threads, options.scale, start.output_dir, budget, counts, log);
    // The folder was listed whole before the run: only a folder that changes under it ends it here.
    if (source.failed) {
        say_err(log, "[ERROR] Cannot list the working directory: " + quoted_path(start.cwd) + "\n", colors::bright_red);
    }

    // Missing files raise `failed` without setting `attempted`. A run whose names are all missing
    // therefore shows the help screen and still returns 1, while an empty folder shows it and
    // returns 0.
    if (counts.attempted) {
        print_summary(counts, log);
    } else {
        print_help(log);
    }
    wait_for_enter();
    return counts.failed == 0 && !source.failed ? 0 : 1;
}
