#pragma once
// The script for ffmpeg's concat demuxer that plays the frames at their speed.
#include <cstdint>
#include <string>

#include "vexlora/vexlora.h"

// decode_png/<stem>/<stem>_0001.png...: at least 4 digits, more when `most`, the
// most frames the file can have, needs them.
std::string frame_file_name(const std::string& stem, std::size_t index, std::size_t most);

// A duration as ffmpeg reads it: seconds to the microsecond.
std::string duration_text(vexlora_duration duration);

// The script is written as the frames come, so it costs no memory per frame:
// its first line, each frame's file and duration, and the ending, which names
// the last file once more, since the demuxer gives an entry's duration only
// when another entry follows it.
std::string ffconcat_start();
std::string ffconcat_entry(const std::string& stem, std::size_t index, std::size_t most, vexlora_duration duration);
std::string ffconcat_ending(const std::string& stem, std::size_t count, std::size_t most);
