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
    HANDLE colour_handle = INVALID_HANDLE_VALUE;  // standard output, only when it is a console
    WORD original = 0;                            // its attribute at start, given back at exit
    HANDLE text_handle[2] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};  // out, err: consoles only
};

HANDLE console_or_invalid(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    DWORD mode = 0;
    return (h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0) ? h : INVALID_HANDLE_VALUE;
}

void restore_console();

const windows_console& console_state() {
    static const windows_console state = [] {
        // msvcrt buffers a redirected stderr fully: its messages would land after later output.
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        windows_console opened;
        opened.text_handle[0] = console_or_invalid(STD_OUTPUT_HANDLE);
        opened.text_handle[1] = console_or_invalid(STD_ERROR_HANDLE);
        CONSOLE_SCREEN_BUFFER_INFO info;
        // SetConsoleTextAttribute fails on a redirected handle: colour only a real console.
        if (opened.text_handle[0] != INVALID_HANDLE_VALUE &&
            GetConsoleScreenBufferInfo(opened.text_handle[0], &info) != 0) {
            opened.colour_handle = opened.text_handle[0];
            opened.original = info.wAttributes;
            std::atexit(restore_console);
        }
        return opened;
    }();
    return state;
}

// The console outlives the program (a cmd window): hand back its colour.
void restore_console() {
    const windows_console& state = console_state();
    SetConsoleTextAttribute(state.colour_handle, state.original);
}

// The text is UTF-8 (libstdc++'s narrow path text on Windows); as bytes the console would read
// it in a code page, so it goes as UTF-16, with the CR LF of text mode.
void write_console(HANDLE handle, const std::string& text) {
    std::string lines;
    for (const char c : text) {
        if (c == '\n') {
            lines += '\r';
        }
        lines += c;
    }
    const int size = MultiByteToWideChar(CP_UTF8, 0, lines.data(), static_cast<int>(lines.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, lines.data(), static_cast<int>(lines.size()), wide.data(), size);
    const wchar_t* next = wide.data();
    DWORD left = static_cast<DWORD>(wide.size());
    while (left > 0) {
        DWORD written = 0;
        if (WriteConsoleW(handle, next, left, &written, nullptr) == 0 || written == 0) {
            return;
        }
        next += written;
        left -= written;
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
    if (state.colour_handle != INVALID_HANDLE_VALUE) {
        // Text still in a buffer would take the new colour.
        std::fflush(stdout);
        std::fflush(stderr);
        // Only the foreground: the user's background stays.
        SetConsoleTextAttribute(state.colour_handle, static_cast<WORD>((state.original & 0xF0) | color));
    }
#else
    if (colors_enabled(stream)) {
        std::fputs(ansi_sequence(color), file_of(stream));
    }
#endif
}

namespace {

void write_text(const console_piece& piece, const std::string& text) {
#ifndef _WIN32
    // Standard error is buffered too (a truncated body can warn millions of times);
    // each stream is flushed before the other is written, so their order holds.
    static const bool buffered = std::setvbuf(stderr, nullptr, _IOFBF, std::size_t{1} << 16) == 0;
    (void)buffered;
    if (piece.stream == console_stream::out) {
        std::fflush(stderr);
    }
#endif
    if (piece.stream == console_stream::err) {
        std::fflush(stdout);
    }
    std::FILE* file = file_of(piece.stream);
    if (piece.color != colors::white) {
        set_console_color(piece.stream, piece.color);
    }
#ifdef _WIN32
    const HANDLE console = console_state().text_handle[piece.stream == console_stream::out ? 0 : 1];
    if (console != INVALID_HANDLE_VALUE) {
        std::fflush(file);
        write_console(console, text);
    } else {
        std::fwrite(text.data(), 1, text.size(), file);
    }
#else
    std::fwrite(text.data(), 1, text.size(), file);
#endif
    if (piece.color != colors::white) {
        set_console_color(piece.stream, colors::white);
    }
}

}  // namespace

void write_piece(const console_piece& piece) {
    if (!piece.lines) {
        write_text(piece, piece.text);
        return;
    }
    // Each line as a piece of its own: the colour is set and reset around every one.
    line_source lines = piece.lines;
    std::string line;
    while (lines(line)) {
        write_text(piece, line);
    }
}

void write_pieces(const std::vector<console_piece>& pieces) {
    for (const console_piece& piece : pieces) {
        write_piece(piece);
    }
}

namespace {

void keep_or_write(console_log& log, console_piece piece) {
    if (log.direct) {
        write_piece(piece);
        return;
    }
    log.pieces.push_back(std::move(piece));
}

}  // namespace

void say(console_log& log, console_stream stream, console_color color, std::string text) {
    keep_or_write(log, {stream, color, std::move(text), {}});
}

void say_lines(console_log& log, console_stream stream, console_color color, line_source lines) {
    keep_or_write(log, {stream, color, {}, std::move(lines)});
}

void flush_console() {
    std::fflush(stdout);
    std::fflush(stderr);
}
