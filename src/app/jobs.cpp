/*
 * Finds the inputs of a run and the folders it works with. `prepare_run` must come first, since
 * the working folder it stores is what names are resolved against and what a scan lists. From
 * there `open_job_source` and `next_job` hand out inputs one at a time, while `start_run` collects
 * them all in a vector. Both ways share `named_jobs` and `next_scanned`, so they agree on what
 * counts as an input. The functions returning `start_failure` report success as an empty optional.
 */
#include "app/jobs.hpp"

#include <algorithm>
#include <system_error>

#include "console/text.hpp"

namespace fs = std::filesystem;

namespace {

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

batch_job named_job(const std::string& file, const fs::path& cwd) {
    fs::path path = path_of_text(file);
    if (!is_absolute_path(path)) {
        path = cwd / path;
    }
    std::error_code error;
    // The status follows symbolic links, so a link to a regular file is found. A folder, a missing
    // file or a failed query gives false.
    const bool found = fs::is_regular_file(fs::status(path, error)) && !error;
    return {path, path_text(path.filename()), found, true};
}

// The next regular file the filter takes, in the order the file system lists them.
bool next_scanned(job_source& source, batch_job& job) {
    while (!source.failed && source.entries != fs::directory_iterator()) {
        const fs::directory_entry& entry = *source.entries;
        std::error_code type_error;
        // An entry whose type cannot be read counts as not regular and is passed over without
        // ending the scan.
        const bool wanted = entry.is_regular_file(type_error) && source.wanted(entry.path().filename());
        if (wanted) {
            // The job is filled before the iterator moves on, because `entry` refers to what the
            // iterator currently stands on.
            job = {entry.path(), path_text(entry.path().filename()), true, false};
        }
        std::error_code error;
        source.entries.increment(error);
        // If the step fails after a wanted entry, that entry is still returned; the next call then
        // sees `failed` and returns false. Callers must check `failed` after the last job to tell
        // a broken listing from a complete one.
        source.failed = static_cast<bool>(error);
        if (wanted) {
            return true;
        }
    }
    return false;
}

// Regular files the filter takes, in the order the file system lists them.
std::optional<std::vector<batch_job>> scan_folder(const fs::path& folder, name_filter wanted) {
    job_source source;
    if (open_job_source({}, wanted, folder, source)) {
        return std::nullopt;
    }
    std::vector<batch_job> jobs;
    for (batch_job job; next_scanned(source, job);) {
        jobs.push_back(std::move(job));
    }
    // A listing that broke off is discarded whole rather than returned in part.
    if (source.failed) {
        return std::nullopt;
    }
    return jobs;
}

std::vector<batch_job> named_jobs(const std::vector<std::string>& files, const fs::path& cwd) {
    std::vector<batch_job> jobs;
    jobs.reserve(files.size());
    for (const std::string& file : files) {
        jobs.push_back(named_job(file, cwd));
    }
    return jobs;
}

}  // namespace

// The field is 30 characters, not bytes: UTF-8 continuation bytes take no column.
std::string padded_name(std::string name) {
    // Continuation bytes have the form 10xxxxxx, which the mask 0xC0 turns into 0x80. `é.iff`
    // takes 6 bytes but counts as 5 characters, so it gets 25 spaces. Longer names are left uncut.
    const auto characters = static_cast<std::size_t>(
        std::count_if(name.begin(), name.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    if (characters < 30) {
        name.append(30 - characters, ' ');
    }
    return name;
}

std::optional<start_failure> prepare_run(run_start& start) {
    std::error_code error;
    start.cwd = fs::current_path(error);
    if (error) {
        return start_failure{"Cannot read the working directory", "."};
    }
    start.output_dir = start.cwd / "decode_png";
    const fs::file_status status = fs::status(start.output_dir, error);
    // A folder that does not exist yet may come back as an error too; that case goes on to the
    // creation below.
    if (error && error != std::errc::no_such_file_or_directory) {
        return start_failure{"Cannot check the output folder", start.output_dir};
    }
    if (!fs::exists(status)) {
        if (!fs::create_directory(start.output_dir, error) || error) {
            return start_failure{"Cannot create the output folder", start.output_dir};
        }
    } else if (!fs::is_directory(status)) {
        return start_failure{"The output folder is blocked by a file of the same name", start.output_dir};
    }
    return std::nullopt;
}

std::optional<start_failure> start_run(const std::vector<std::string>& files, name_filter wanted, run_start& start) {
    if (std::optional<start_failure> failure = prepare_run(start)) {
        return failure;
    }
    if (!files.empty()) {
        start.jobs = named_jobs(files, start.cwd);
        return std::nullopt;
    }
    std::optional<std::vector<batch_job>> scanned = scan_folder(start.cwd, wanted);
    if (!scanned) {
        return start_failure{"Cannot list the working directory", start.cwd};
    }
    start.jobs = std::move(*scanned);
    return std::nullopt;
}

std::optional<start_failure> open_job_source(const std::vector<std::string>& files, name_filter wanted,
                                             const fs::path& cwd, job_source& source) {
    // Clears the position, the failure flag and any earlier list, so a source can be opened again.
    source = {};
    source.wanted = wanted;
    if (!files.empty()) {
        source.named = named_jobs(files, cwd);
        return std::nullopt;
    }
    source.scan = true;
    std::error_code error;
    source.entries = fs::directory_iterator(cwd, error);
    if (error) {
        return start_failure{"Cannot list the working directory", cwd};
    }
    return std::nullopt;
}

bool next_job(job_source& source, batch_job& job) {
    if (source.scan) {
        return next_scanned(source, job);
    }
    if (source.next_named == source.named.size()) {
        return false;
    }
    // The job is moved out of the list, so a source can be walked once; a second pass needs a
    // newly opened one.
    job = std::move(source.named[source.next_named++]);
    return true;
}
