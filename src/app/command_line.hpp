#pragma once
#include <string>
#include <vector>

struct conversion_options {
    std::vector<std::string> files;  // in command-line order, as typed
    int scale = 1;                   // 2 with -y
};

conversion_options parse_command_line(int argc, const char* const* argv);

#ifdef _WIN32
// The wide arguments of wmain, carried as UTF-8: msvcrt's narrow argv is in the ANSI code page,
// which loses names outside it.
conversion_options parse_wide_command_line(int argc, const wchar_t* const* argv);
#endif
