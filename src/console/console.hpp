#pragma once
// Every piece of text the program prints is a (stream, colour, text) piece.
// Stages append pieces to a console_log; the batch driver decides when they
// reach the terminal, so one conversion's output can be collected and
// replayed in order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class console_stream : std::uint8_t { out, err };

// Foreground attribute: bit 0 blue, bit 1 green, bit 2 red, bit 3 bright.
using console_color = std::uint8_t;

namespace colors {
constexpr console_color dark_green = 2;
constexpr console_color dark_cyan = 3;
constexpr console_color dark_yellow = 6;
constexpr console_color gray = 8;
constexpr console_color bright_green = 10;
constexpr console_color bright_cyan = 11;
constexpr console_color bright_red = 12;
constexpr console_color white = 15;
}  // namespace colors

struct console_piece {
    console_stream stream;
    console_color color;
    std::string text;
};

// With `direct` set, pieces go straight to the console instead of being kept.
// A kept log stops keeping past `keep_limit` bytes and says so in `overflowed`,
// so a file that floods warnings cannot fill memory while it waits its turn.
struct console_log {
    bool direct = false;
    std::vector<console_piece> pieces;
    std::size_t kept_bytes = 0;
    std::size_t keep_limit = static_cast<std::size_t>(-1);
    bool overflowed = false;
};

void say(console_log& log, console_stream stream, console_color color, std::string text);
inline void say_out(console_log& log, std::string text, console_color color = colors::white) {
    say(log, console_stream::out, color, std::move(text));
}
inline void say_err(console_log& log, std::string text, console_color color = colors::white) {
    say(log, console_stream::err, color, std::move(text));
}

// Writes one piece to the real console: standard output is flushed before
// anything goes to standard error, so both keep their order on screen.
void write_piece(const console_piece& piece);
void write_pieces(const std::vector<console_piece>& pieces);

// Sets the console's foreground colour for text about to go to `stream`.
void set_console_color(console_stream stream, console_color color);

// Flushes standard output; called before the program reads standard input.
void flush_console();
