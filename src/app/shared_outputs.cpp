#include "app/shared_outputs.hpp"

#include <functional>
#include <system_error>

#include "console/text.hpp"
#include "png_output/png_output.hpp"

namespace fs = std::filesystem;

namespace {

// 4 Mi paths a filter: of a hundred thousand inputs one in forty is asked of the file system,
// of a million one in four, and the two filters take 1 MiB however many there are.
constexpr std::size_t filter_size = std::size_t{1} << 22;

std::size_t bucket(const std::string& key) { return std::hash<std::string>{}(key) & (filter_size - 1); }

bool same_name(const std::string& a, const std::string& b) {
#ifdef _WIN32
    return ascii_lower(a) == ascii_lower(b);
#else
    return a == b;
#endif
}

// Whether the folder holds, beside `job`, a regular file of its stem that the scan takes.
bool has_other_name(const batch_job& job, std::span<const std::string_view> extensions) {
    const std::string own = path_text(job.path.filename());
    for (const std::string_view extension : extensions) {
#ifdef _WIN32
        const std::size_t cases = 1;  // the file system there finds every letter case by one
#else
        const std::size_t cases = std::size_t{1} << (extension.size() - 1);
#endif
        for (std::size_t mask = 0; mask < cases; ++mask) {
            std::string cased(extension);
            for (std::size_t i = 1; i < cased.size(); ++i) {
                if ((mask >> (i - 1) & 1U) != 0 && cased[i] >= 'a' && cased[i] <= 'z') {
                    cased[i] = static_cast<char>(cased[i] - 'a' + 'A');
                }
            }
            fs::path other = job.path;
            other.replace_extension(cased);
            if (same_name(path_text(other.filename()), own)) {
                continue;
            }
            std::error_code error;
            if (fs::is_regular_file(other, error)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::string output_key(const batch_job& job, const fs::path& output_dir) {
    std::string key = path_text(output_path_for(job.path.stem(), output_dir));
#ifdef _WIN32
    return ascii_lower(key);
#else
    return key;
#endif
}

std::optional<std::size_t> survey_inputs(const job_source& source, const fs::path& cwd, shared_outputs& outputs) {
    std::size_t found = 0;
    if (!source.scan) {
        for (const batch_job& job : source.named) {
            found += job.found ? 1 : 0;
        }
        return found;
    }
    job_source scan;
    if (open_job_source({}, source.wanted, cwd, scan)) {
        return std::nullopt;
    }
    outputs.seen.assign(filter_size, false);
    outputs.seen_twice.assign(filter_size, false);
    for (batch_job job; next_job(scan, job);) {
        ++found;
        const std::size_t at = bucket(output_key(job, outputs.output_dir));
        if (outputs.seen[at]) {
            outputs.seen_twice[at] = true;
        } else {
            outputs.seen[at] = true;
        }
    }
    if (scan.failed) {
        return std::nullopt;
    }
    return found;
}

bool repeats_output(const batch_job& job, shared_outputs& outputs) {
    std::string key = output_key(job, outputs.output_dir);
    if (!job.named) {
        // A path the survey met once is no other input's; nor is one whose stem has no other name here.
        if (outputs.seen_twice.empty() || !outputs.seen_twice[bucket(key)] || !has_other_name(job, outputs.extensions)) {
            return false;
        }
        return !outputs.shared.insert(std::move(key)).second;
    }
    return !outputs.named.insert(std::move(key)).second;
}
