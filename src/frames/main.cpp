// vexlora-frames [-y] [file ...]. Unlike the converter's -h, which only ends its option scan,
// -h, --help and --version here answer and end the program before any file is read.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "app/command_line.hpp"
#include "frames/frames_run.hpp"

namespace {

constexpr const char* usage =
    "usage: vexlora-frames [-y] [file ...]\n"
    "Writes every frame of each IFF animation or picture as PNGs, with a script for ffmpeg's concat\n"
    "demuxer, into decode_png/<stem>/ under the current folder.\n"
    "  file ...    the files to read; without them, every .ilbm, .iff and .anim file of the folder\n"
    "  -y          doubles every frame vertically\n"
    "  -h, --help  prints this and exits\n"
    "  --version   prints the version and exits\n";

int answer(const char* text) { return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1; }

// The answer to -h, --help or --version wherever it stands, or -1 to run.
template <typename Char>
int answer_asked(int argc, const Char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::basic_string_view<Char> argument = argv[i];
        const auto is = [&](std::string_view option) {
            return argument.size() == option.size() && std::equal(option.begin(), option.end(), argument.begin());
        };
        if (is("-h") || is("--help")) {
            return answer(usage);
        }
        if (is("--version")) {
            return answer("vexlora-frames " VEXLORA_VERSION "\n");
        }
    }
    return -1;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    const int answered = answer_asked(argc, argv);
    return answered >= 0 ? answered : run_frames(parse_wide_command_line(argc, argv));
}
#else
int main(int argc, char** argv) {
    const int answered = answer_asked(argc, argv);
    return answered >= 0 ? answered : run_frames(parse_command_line(argc, argv));
}
#endif
