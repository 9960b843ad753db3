#include "app/command_line.hpp"

#include <string_view>

conversion_options parse_command_line(int argc, const char* const* argv) {
    conversion_options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            break;  // the help flag ends the scan; later arguments are ignored
        }
        if (argument == "-y") {
            options.scale = 2;
        } else {
            options.files.emplace_back(argument);
        }
    }
    return options;
}
