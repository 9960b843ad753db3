#pragma once
#include <filesystem>
#include <string>

inline constexpr const char* separator_line = "-------------------------------------------------\n";

// Lower case in ASCII only, byte by byte, whatever the locale.
std::string ascii_lower(std::string text);

// The path's text: its native bytes, or UTF-8 on Windows (where no name can make it fail).
std::string path_text(const std::filesystem::path& path);

// The path a text names: its native bytes, or UTF-8 on Windows, as path_text gives it.
std::filesystem::path path_of_text(const std::string& text);

// Appends the path between double quotes, with every '"' and '\' escaped by a backslash.
void write_quoted_path(std::string& out, const std::filesystem::path& path);
std::string quoted_path(const std::filesystem::path& path);
