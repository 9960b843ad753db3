#pragma once
// Which files a run takes: those named on the command line, or those of the
// working folder that a front end's extensions pick; and the folder they go to.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct batch_job {
    std::filesystem::path path;
    std::string name;    // shown in the progress line
    bool found = true;   // false: a named file that does not exist or is not a regular file
    bool named = true;   // named on the command line rather than found by the folder scan
};

// True for a file name the folder scan takes.
using name_filter = bool (*)(const std::filesystem::path& name);

// The name padded to the progress line's field of 30 characters.
std::string padded_name(std::string name);

// What a run starts from: the working folder, its decode_png folder (made
// where there is none) and the jobs, named or scanned.
struct run_start {
    std::filesystem::path cwd;
    std::filesystem::path output_dir;
    std::vector<batch_job> jobs;
};

// Why a run cannot start: the sentence of its one error line and the path it names.
struct start_failure {
    std::string sentence;
    std::filesystem::path path;
};

// The working folder and its decode_png folder, made where there is none; no jobs yet.
std::optional<start_failure> prepare_run(run_start& start);

// The files named, or with none named those of the working folder the filter takes.
std::optional<start_failure> start_run(const std::vector<std::string>& files, name_filter wanted, run_start& start);

// A run's inputs one at a time, in run order. Named files come in command-line order, found or
// not as they were when the run started (their list is the command line's, held anyway); with
// none named, the working folder's entries that the filter takes come in the order the file
// system lists them, read as the run goes and never all held at once.
struct job_source {
    std::vector<batch_job> named;
    std::size_t next_named = 0;
    bool scan = false;
    name_filter wanted = nullptr;
    std::filesystem::directory_iterator entries;
    bool failed = false;  // the folder could not be listed to its end
};

// A source at its first input. Fails when the folder cannot be listed.
std::optional<start_failure> open_job_source(const std::vector<std::string>& files, name_filter wanted,
                                             const std::filesystem::path& cwd, job_source& source);

// The next input into `job`; false at the end, or when the folder cannot be listed further.
bool next_job(job_source& source, batch_job& job);
