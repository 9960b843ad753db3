#include "app/batch.hpp"
#include "app/command_line.hpp"

#ifdef _WIN32
#include <windows.h>

#include <string>
#include <vector>

// msvcrt's narrow argv is in the ANSI code page, which loses names outside it:
// take the wide arguments and carry them as UTF-8.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
        if (size > 0) {
            WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, utf8.data(), size, nullptr, nullptr);
        }
        utf8.resize(utf8.size() - 1);
        arguments.push_back(std::move(utf8));
    }
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    return run_batch(parse_command_line(argc, pointers.data()));
}
#else
int main(int argc, char** argv) {
    return run_batch(parse_command_line(argc, argv));
}
#endif
