/*
 * Builds the text of an ffconcat script piece by piece, together with the PNG names it refers to.
 * Entry and ending both take the name from frame_file_name, so a caller that gives the same stem
 * and `most` throughout gets lines that match the files it writes.
 */
#include "frames/ffconcat.hpp"

#include <algorithm>

namespace {

// Inside single quotes a quote is closed, escaped and reopened.
std::string quoted(const std::string& name) {
    std::string text = "'";
    for (const char c : name) {
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return text + "'";
}

}  // namespace

std::string frame_file_name(const std::string& stem, std::size_t index, std::size_t most) {
    const std::size_t digits = std::max<std::size_t>(4, std::to_string(most).size());
    std::string number = std::to_string(index + 1);
    // With `most` 12, index 0 gives 0001; with `most` 20000, it gives 00001.
    number.insert(0, digits - std::min(digits, number.size()), '0');
    return stem + "_" + number + ".png";
}

std::string duration_text(vexlora_duration duration) {
    const std::uint64_t per_second = std::max<std::uint32_t>(duration.per_second, 1);
    // Adding half the divisor rounds to the nearest: 1 of 60 is (1000000 + 30) / 60 = 16667,
    // printed as 0.016667.
    const std::uint64_t micros = (std::uint64_t{duration.count} * 1000000 + per_second / 2) / per_second;
    std::string fraction = std::to_string(micros % 1000000);
    fraction.insert(0, 6 - fraction.size(), '0');
    return std::to_string(micros / 1000000) + "." + fraction;
}

std::string ffconcat_start() {
    return "ffconcat version 1.0\n";
}

std::string ffconcat_entry(const std::string& stem, std::size_t index, std::size_t most, vexlora_duration duration) {
    std::string entry = "file " + quoted(frame_file_name(stem, index, most)) + "\n";
    // A frame of no duration gets only its file line.
    if (duration.count != 0) {
        entry += "duration " + duration_text(duration) + "\n";
    }
    return entry;
}

std::string ffconcat_ending(const std::string& stem, std::size_t count, std::size_t most) {
    return count == 0 ? std::string() : "file " + quoted(frame_file_name(stem, count - 1, most)) + "\n";
}
