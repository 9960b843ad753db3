#include "console/text.hpp"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

std::string ascii_lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
    // libstdc++ would give UTF-8 too, but throws on a name that is not valid UTF-16 (a lone
    // surrogate); here such a unit shows as U+FFFD, so no name can stop the run.
    const std::wstring& wide = path.native();
    if (wide.empty()) {
        return {};
    }
    const int wide_size = static_cast<int>(wide.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, text.data(), size, nullptr, nullptr);
    return text;
#else
    return path.native();
#endif
}

std::filesystem::path path_of_text(const std::string& text) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(text);
#endif
}

void write_quoted_path(std::string& out, const std::filesystem::path& path) {
    out += '"';
    for (const char c : path_text(path)) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
}

std::string quoted_path(const std::filesystem::path& path) {
    std::string out;
    write_quoted_path(out, path);
    return out;
}
