#pragma once
#include <string>
#include <vector>

struct conversion_options {
    std::vector<std::string> files;  // in command-line order, as typed
    int scale = 1;                   // 2 with -y
};

conversion_options parse_command_line(int argc, const char* const* argv);
