#pragma once
// Every piece of text the program prints is a (stream, colour, text) piece.
// Stages append pieces to a console_log; the batch driver decides when they
// reach the terminal, so one conversion's output can be collected and
// replayed in order.
#include <cstddef>
#include <cstdint>
#include <functional>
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

// Sets `line` to the next line of a repeated piece; false when there are no more.
using line_source = std::function<bool(std::string& line)>;

// `text`, or with `lines` a piece of many lines in its colour, each made only as
// it is written: a piece of millions of lines costs no memory while it waits.
struct console_piece {
    console_stream stream;
    console_color color;
    std::string text;
    line_source lines{};
};

// With `direct` set, pieces go straight to the console instead of being kept.
struct console_log {
    bool direct = false;
    std::vector<console_piece> pieces;
};

void say(console_log& log, console_stream stream, console_color color, std::string text);
void say_lines(console_log& log, console_stream stream, console_color color, line_source lines);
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
