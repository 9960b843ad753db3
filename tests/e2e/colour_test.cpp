// Colours reach a terminal as ANSI sequences, and only a terminal.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/e2e_common.hpp"

namespace e2e {
namespace {

// Both output streams share the one terminal, so the texts hold them interleaved. The exit code
// stays -1 when the program was killed or could not be started.
struct pty_result {
    std::string before_enter;   // everything written before Enter was pressed
    std::string after_enter;
    bool alive_before_enter = false;
    int exit_code = -1;
    bool timed_out = false;
};

// The value arrived is possible only with a marker to wait for; quiet means the program still
// holds the terminal but has stopped writing.
enum class read_end { arrived, quiet, closed, timed_out };

// Reads from the terminal until `until` has arrived (never, when empty), the
// program closes it, or nothing comes for `quiet`.
read_end read_terminal(int fd, std::string& sink, const std::string& until, std::chrono::milliseconds quiet) {
    // This limits the whole call, while the quiet interval starts afresh with each poll. Without
    // it, a program that keeps printing would hold the loop for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The search covers everything collected so far, so a marker split between two reads is still
    // found.
    while (until.empty() || sink.find(until) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) {
            return read_end::timed_out;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(quiet.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            return read_end::quiet;
        }
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return read_end::closed;   // EIO once the program's side is closed
        }
        sink.append(buffer, static_cast<std::size_t>(got));
    }
    return read_end::arrived;
}

// Runs the program on a raw pseudo-terminal (no "\n" to "\r\n"), presses Enter
// once the closing line is there, and checks the program was still waiting.
pty_result run_on_terminal(const fs::path& folder, const std::vector<std::string>& args, const env_changes& changes,
                           const std::string& last_line) {
    // The argument and environment arrays are built before the fork, leaving the child little to
    // do but change folder and exec. The string vectors have to stay alive as long as the pointer
    // arrays made from them.
    std::vector<std::string> command = command_line(args);
    std::vector<std::string> env = child_environment(changes);
    std::vector<char*> argv = c_strings(command);
    std::vector<char*> envp = c_strings(env);
    const std::string folder_text = folder.string();

    // Raw mode also turns echo off. With echo, the Enter sent below would come back and show up in
    // after_enter.
    termios raw{};
    cfmakeraw(&raw);
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 200;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, &raw, &size);
    if (pid < 0) {
        ADD_FAILURE() << "forkpty failed: " << std::strerror(errno);
        return {};
    }
    if (pid == 0) {
        // The child leaves through _exit so that it does not flush stdio buffers or run exit
        // handlers copied from the test process.
        if (chdir(folder_text.c_str()) != 0) {
            _exit(126);
        }
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }

    pty_result result;
    // Three seconds of silence end the wait, so a program that never prints the closing line does
    // not use up the full 20 seconds.
    const read_end first = read_terminal(master, result.before_enter, last_line, std::chrono::milliseconds(3000));
    result.timed_out = first == read_end::timed_out;
    // A program that does not wait for Enter closes the terminal meanwhile.
    const read_end pause = first == read_end::arrived
                               ? read_terminal(master, result.before_enter, "", std::chrono::milliseconds(150))
                               : first;
    // Silence alone is not enough: waitpid with WNOHANG returns 0 only while the child is still
    // running.
    result.alive_before_enter = pause == read_end::quiet && waitpid(pid, nullptr, WNOHANG) == 0;
    if (result.alive_before_enter) {
        (void)!write(master, "\n", 1);
        // With no marker this reads until the program closes the terminal, collecting anything it
        // prints after Enter.
        read_terminal(master, result.after_enter, "", std::chrono::milliseconds(5000));
    }
    int status = 0;
    // The waitpid below blocks, so a program that is stuck or still printing has to be ended
    // first.
    if (!result.alive_before_enter) {
        kill(pid, SIGKILL);
    }
    waitpid(pid, &status, 0);
    // The master side stays open until the child has been reaped; closing it earlier would hang up
    // the terminal and could end the program by SIGHUP, losing its exit code.
    close(master);
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    }
    return result;
}

// One picture that converts, one that fails with a warning and an error, one missing.
console_script mixed_run(const temp_folder& dir) {
    write_picture(dir / "good.iff", small_picture());
    // A header with neither CMAP nor BODY draws both chunk warnings before the error.
    write_bytes(dir / "bad.iff",
                fixture::form("ILBM", fixture::chunk("BMHD", fixture::bmhd({4, 4, 1, 0, 1}))));
    console_script expected;
    expected.banner()
        .progress("good.iff")
        .converted(true, 1)
        .progress("bad.iff")
        .chunk_warning("CMAP")
        .chunk_warning("BODY")
        .error("[ER] BODY chunk missing! Cannot decode image.\n")
        .not_found(quoted_path(dir / "gone.iff"))
        .summary(1, 2);
    return expected;
}

// The order has to match the lines mixed_run() expects. The file gone.iff is never written, which
// makes it the missing one.
const std::vector<std::string> mixed_args = {"good.iff", "bad.iff", "gone.iff"};

struct terminal_case {
    const char* label;
    env_changes env;
    bool coloured;
};

// Four environments times two screens give eight runs, each in its own folder. The text must match
// in full, and the program must still be waiting when Enter is sent.
TEST(Colour, TerminalGetsAnsiColoursUnlessSwitchedOff) {
    if (under_runner()) {
        GTEST_SKIP() << "needs the native program on a pseudo-terminal";
    }
    const std::vector<terminal_case> cases = {
        {"TERM=xterm", {{"TERM", "xterm"}, {"NO_COLOR", std::nullopt}}, true},
        {"NO_COLOR empty counts as unset", {{"TERM", "xterm"}, {"NO_COLOR", ""}}, true},
        {"NO_COLOR=1", {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, false},
        {"TERM=dumb", {{"TERM", "dumb"}, {"NO_COLOR", std::nullopt}}, false},
    };
    for (const terminal_case& c : cases) {
        for (const bool help : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (help ? ", help screen" : ", mixed files"));
            temp_folder dir;
            console_script expected;
            std::vector<std::string> args;
            if (help) {
                // No arguments and an empty folder leave nothing to process, so the help screen is
                // expected, with exit code 0.
                expected.banner().help();
            } else {
                expected = mixed_run(dir);
                args = mixed_args;
            }
            const std::string closing = help ? "Press Enter to close...\n" : "[DONE] Press Enter to close...\n";
            // On a coloured terminal merged() ends the grey closing line with a reset, so the
            // marker includes it and the wait covers the last byte of output.
            const std::string last_line = closing + (c.coloured ? "\x1b[0m" : "");
            const pty_result run = run_on_terminal(dir.path(), args, c.env, last_line);
            EXPECT_FALSE(run.timed_out);
            EXPECT_TRUE(run.alive_before_enter) << "the program ended without waiting for Enter";
            EXPECT_EQ(run.before_enter, expected.merged(c.coloured));
            EXPECT_EQ(run.after_enter, "");
            // Two of the three mixed inputs fail, hence 1.
            EXPECT_EQ(run.exit_code, help ? 0 : 1);
            if (!c.coloured) {
                EXPECT_EQ(run.before_enter.find('\x1b'), std::string::npos);
            }
        }
    }
}

// TERM and NO_COLOR are set as in the coloured case above, so the pipe is the one thing left that
// can turn colours off.
TEST(Colour, PipesGetPlainTextEvenWhenTheTerminalCouldColour) {
    temp_folder dir;
    const console_script expected = mixed_run(dir);
    const run_result run = run_program(dir.path(), mixed_args, {{"TERM", "xterm"}, {"NO_COLOR", std::nullopt}});
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    expect_run(run, expected, 1);
}

}  // namespace
}  // namespace e2e
