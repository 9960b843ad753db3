#include "console/text.hpp"

std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
    try {
        return path.string();
    } catch (...) {
        // A name the code page cannot hold is still shown, as UTF-8.
        const std::u8string utf8 = path.u8string();
        return {utf8.begin(), utf8.end()};
    }
#else
    return path.native();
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
