#include "console/console.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

std::FILE* file_of(console_stream stream) {
    return stream == console_stream::out ? stdout : stderr;
}

#ifdef _WIN32

HANDLE console_handle() {
    static const HANDLE handle = [] {
        HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        // SetConsoleTextAttribute fails on a redirected handle: colour only a real console.
        return (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0) ? h : INVALID_HANDLE_VALUE;
    }();
    return handle;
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
    (void)stream;
    const HANDLE handle = console_handle();
    if (handle != INVALID_HANDLE_VALUE) {
        std::fflush(stdout);
        SetConsoleTextAttribute(handle, color);
    }
#else
    if (colors_enabled(stream)) {
        std::fputs(ansi_sequence(color), file_of(stream));
    }
#endif
}

void write_piece(const console_piece& piece) {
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
    } else {
        log.pieces.push_back(std::move(piece));
    }
}

void flush_console() {
    std::fflush(stdout);
}
