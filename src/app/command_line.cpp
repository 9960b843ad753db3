/*
 * Turns the program's arguments into `conversion_options`. The wide variant converts each argument
 * to UTF-8 and hands the result to the narrow parser, so the flags are interpreted in one place.
 */
#include "app/command_line.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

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
            // Anything that is not a known flag counts as a file name, even if it starts with a
            // dash.
            options.files.emplace_back(argument);
        }
    }
    return options;
}

#ifdef _WIN32
conversion_options parse_wide_command_line(int argc, const wchar_t* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        // Length -1 makes the size include the terminating null, which the resize below drops; a
        // failed conversion leaves an empty argument.
        const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
        if (size > 0) {
            WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, utf8.data(), size, nullptr, nullptr);
        }
        utf8.resize(utf8.size() - 1);
        arguments.push_back(std::move(utf8));
    }
    // Pointers are taken once the vector is complete, as its growth could move the strings.
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    return parse_command_line(argc, pointers.data());
}
#endif
