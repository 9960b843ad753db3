#pragma once
// Runs the built program as a child process for end-to-end tests, and makes
// the temporary folders and expected path texts those tests need.
//
// Environment, so that a Windows build can reuse the tests under wine:
//   VEXLORA_EXE         the program to run (default: VEXLORA_BINARY of the build)
//   VEXLORA_RUNNER      run this instead, with the program as its first argument
//   VEXLORA_CRLF=1      captured "\r\n" becomes "\n"
//   VEXLORA_PATH_STYLE  "windows": expected paths and folder order are wine's
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

inline std::optional<std::string> env_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

inline std::string program_binary() {
    if (const auto exe = env_value("VEXLORA_EXE"); exe && !exe->empty()) {
        return *exe;
    }
    return VEXLORA_BINARY;
}

// Tests that rely on the child being the native program itself check this.
inline bool under_runner() {
    const auto runner = env_value("VEXLORA_RUNNER");
    return runner && !runner->empty();
}

// The program (and its runner) followed by the arguments.
inline std::vector<std::string> command_line(const std::vector<std::string>& args) {
    std::vector<std::string> command;
    if (under_runner()) {
        command.push_back(*env_value("VEXLORA_RUNNER"));
    }
    command.push_back(program_binary());
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

inline std::string normalise_newlines(std::string text) {
    if (env_value("VEXLORA_CRLF").value_or("") != "1") {
        return text;
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return out;
}

// An absolute path's text as the program sees it: under wine, the Z: drive
// maps the POSIX root and the separators are backslashes.
inline std::string path_as_program_sees_it(const fs::path& absolute_posix) {
    std::string text = absolute_posix.string();
    if (env_value("VEXLORA_PATH_STYLE").value_or("") == "windows") {
        for (char& c : text) {
            if (c == '/') {
                c = '\\';
            }
        }
        text = "Z:" + text;
    }
    return text;
}

// The one place that builds the quoted form of a path that messages show.
inline std::string quoted_path(const fs::path& absolute_posix) {
    std::string quoted = "\"";
    for (const char c : path_as_program_sees_it(absolute_posix)) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// The names out of `wanted` in the order the program's folder scan meets them:
// the file system's own order, or under wine its listing sorted without case.
inline std::vector<std::string> listing_order(const fs::path& folder, const std::set<std::string>& wanted) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (wanted.count(name) != 0) {
            names.push_back(name);
        }
    }
    if (env_value("VEXLORA_PATH_STYLE").value_or("") == "windows") {
        const auto upper = [](std::string text) {
            for (char& c : text) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            return text;
        };
        std::sort(names.begin(), names.end(),
                  [&](const std::string& a, const std::string& b) { return upper(a) < upper(b); });
    }
    return names;
}

// Environment changes for one run: a value sets the variable, nullopt removes it.
using env_changes = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The inherited environment with `changes` applied, as NAME=value strings.
inline std::vector<std::string> child_environment(const env_changes& changes) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool changed = false;
        for (const auto& change : changes) {
            changed = changed || change.first == name;
        }
        if (!changed) {
            env.push_back(text);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            env.push_back(name + "=" + *value);
        }
    }
    return env;
}

inline std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

struct run_result {
    int exit_code = -1;   // -1 when the program died by a signal
    int signal = 0;       // the signal that ended it, or 0
    bool timed_out = false;
    std::string out;
    std::string err;
};

// A hung program must fail the test, not stall the suite; wine starts slowly.
inline constexpr std::chrono::seconds run_timeout{60};

// Runs the program in `folder` with standard input from /dev/null; stdout and
// stderr are read at the same time so that neither pipe can fill up and block.
inline run_result run_program(const fs::path& folder, const std::vector<std::string>& args,
                              const env_changes& changes = {}) {
    std::vector<std::string> command = command_line(args);
    std::vector<std::string> env = child_environment(changes);
    std::vector<char*> argv = c_strings(command);
    std::vector<char*> envp = c_strings(env);
    const std::string folder_text = folder.string();

    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    }
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        const int null_in = open("/dev/null", O_RDONLY);
        if (null_in < 0 || dup2(null_in, STDIN_FILENO) < 0 || dup2(out_pipe[1], STDOUT_FILENO) < 0 ||
            dup2(err_pipe[1], STDERR_FILENO) < 0 || chdir(folder_text.c_str()) != 0) {
            _exit(126);
        }
        execvpe(argv[0], argv.data(), envp.data());
        static const char message[] = "run_program: exec failed\n";
        (void)!write(STDERR_FILENO, message, sizeof message - 1);
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);

    run_result result;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    const auto deadline = std::chrono::steady_clock::now() + run_timeout;
    while (open_count > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                               std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        const int ready = poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[65536];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (const pollfd& p : fds) {
        if (p.fd >= 0) {
            close(p.fd);
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    result.out = normalise_newlines(std::move(result.out));
    result.err = normalise_newlines(std::move(result.err));
    return result;
}

// A unique empty folder, removed with everything in it at the end of the test.
class temp_folder {
public:
    temp_folder() {
        std::string pattern = (fs::temp_directory_path() / "vexlora-e2e-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
        }
        // The program reports paths from its working directory, which has no symlinks.
        path_ = fs::canonical(pattern);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    ~temp_folder() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }

private:
    fs::path path_;
};

}  // namespace e2e
