#include "console/console.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

std::FILE* file_of(console_stream stream) {
    return stream == console_stream::out ? stdout : stderr;
}

#ifdef _WIN32

struct windows_console {
    HANDLE handle = INVALID_HANDLE_VALUE;  // standard output, only when it is a console
    WORD original = 0;                     // the attribute found at start, given back at exit
    UINT original_code_page = 0;           // 0: left unchanged
};

windows_console open_console() {
    windows_console state;
    const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    // SetConsoleTextAttribute fails on a redirected handle: colour only a real console.
    if (h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0 &&
        GetConsoleScreenBufferInfo(h, &info) != 0) {
        state.handle = h;
        state.original = info.wAttributes;
    }
    // Names are printed as UTF-8 (libstdc++'s narrow path text), so the console must decode UTF-8.
    const UINT code_page = GetConsoleOutputCP();
    if (code_page != 0 && code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8) != 0) {
        state.original_code_page = code_page;
    }
    return state;
}

void restore_console();

const windows_console& console_state() {
    static const windows_console state = [] {
        const windows_console opened = open_console();
        if (opened.handle != INVALID_HANDLE_VALUE || opened.original_code_page != 0) {
            std::atexit(restore_console);
        }
        return opened;
    }();
    return state;
}

// The console outlives the program (a cmd window): hand back its colour and code page.
void restore_console() {
    const windows_console& state = console_state();
    std::fflush(stdout);
    std::fflush(stderr);
    if (state.handle != INVALID_HANDLE_VALUE) {
        SetConsoleTextAttribute(state.handle, state.original);
    }
    if (state.original_code_page != 0) {
        SetConsoleOutputCP(state.original_code_page);
    }
}

#else

bool colors_wanted() {
    const char* no_color = std::getenv("NO_COLOR");
    if (no_color != nullptr && no_color[0] != '\0') {
        return false;
    }
    const char* term = std::getenv("TERM");
    return term == nullptr || std::strcmp(term, "dumb") != 0;
}

bool colors_enabled(console_stream stream) {
    static const bool wanted = colors_wanted();
    static const bool out_tty = isatty(STDOUT_FILENO) != 0;
    static const bool err_tty = isatty(STDERR_FILENO) != 0;
    return wanted && (stream == console_stream::out ? out_tty : err_tty);
}

const char* ansi_sequence(console_color color) {
    switch (color) {
        case colors::dark_green: return "\x1b[32m";
        case colors::dark_cyan: return "\x1b[36m";
        case colors::dark_yellow: return "\x1b[33m";
        case colors::gray: return "\x1b[90m";
        case colors::bright_green: return "\x1b[92m";
        case colors::bright_cyan: return "\x1b[96m";
        case colors::bright_red: return "\x1b[91m";
        default: return "\x1b[0m";  // white: the terminal's own default colour
    }
}

#endif

}  // namespace

void set_console_color(console_stream stream, console_color color) {
#ifdef _WIN32
    (void)stream;  // one console, one colour: both streams are coloured through standard output
    const windows_console& state = console_state();
    if (state.handle != INVALID_HANDLE_VALUE) {
        // Text still in a buffer would take the new colour.
        std::fflush(stdout);
        std::fflush(stderr);
        // Only the foreground: the user's background stays.
        SetConsoleTextAttribute(state.handle, static_cast<WORD>((state.original & 0xF0) | color));
    }
#else
    if (colors_enabled(stream)) {
        std::fputs(ansi_sequence(color), file_of(stream));
    }
#endif
}

void write_piece(const console_piece& piece) {
#ifdef _WIN32
    (void)console_state();  // the code page, before the first byte of text
#endif
    if (piece.stream == console_stream::err) {
        std::fflush(stdout);
    }
    std::FILE* file = file_of(piece.stream);
    if (piece.color != colors::white) {
        set_console_color(piece.stream, piece.color);
    }
    std::fwrite(piece.text.data(), 1, piece.text.size(), file);
    if (piece.color != colors::white) {
        set_console_color(piece.stream, colors::white);
    }
}

void write_pieces(const std::vector<console_piece>& pieces) {
    for (const console_piece& piece : pieces) {
        write_piece(piece);
    }
}

void say(console_log& log, console_stream stream, console_color color, std::string text) {
    console_piece piece{stream, color, std::move(text)};
    if (log.direct) {
        write_piece(piece);
        return;
    }
    if (log.overflowed || piece.text.size() > log.keep_limit - log.kept_bytes) {
        log.overflowed = true;
        return;
    }
    log.kept_bytes += piece.text.size();
    log.pieces.push_back(std::move(piece));
}

void flush_console() {
    std::fflush(stdout);
}
