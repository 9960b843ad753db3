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

// Regular files the filter takes, in the order the file system lists them.
std::optional<std::vector<batch_job>> scan_folder(const fs::path& folder, name_filter wanted) {
    std::vector<batch_job> jobs;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code type_error;
        if (!it->is_regular_file(type_error) || !wanted(it->path().filename())) {
            continue;
        }
        jobs.push_back({it->path(), path_text(it->path().filename()), true, false});
    }
    if (error) {
        return std::nullopt;
    }
    return jobs;
}

std::vector<batch_job> named_jobs(const std::vector<std::string>& files, const fs::path& cwd) {
    std::vector<batch_job> jobs;
    for (const std::string& file : files) {
        fs::path path = path_of_text(file);
        if (!is_absolute_path(path)) {
            path = cwd / path;
        }
        std::error_code error;
        const bool found = fs::is_regular_file(fs::status(path, error)) && !error;
        jobs.push_back({path, path_text(path.filename()), found, true});
    }
    return jobs;
}

}  // namespace

// The field is 30 characters, not bytes: UTF-8 continuation bytes take no column.
std::string padded_name(std::string name) {
    const auto characters = static_cast<std::size_t>(
        std::count_if(name.begin(), name.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    if (characters < 30) {
        name.append(30 - characters, ' ');
    }
    return name;
}

std::optional<start_failure> start_run(const std::vector<std::string>& files, name_filter wanted, run_start& start) {
    std::error_code error;
    start.cwd = fs::current_path(error);
    if (error) {
        return start_failure{"Cannot read the working directory", "."};
    }
    start.output_dir = start.cwd / "decode_png";
    const fs::file_status status = fs::status(start.output_dir, error);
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
