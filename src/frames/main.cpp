// vexlora-frames [-y] [file ...]. Unlike the converter's -h, which only ends its option scan,
// -h, --help and --version here answer and end the program before any file is read.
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

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            return answer(usage);
        }
        if (argument == "--version") {
            return answer("vexlora-frames " VEXLORA_VERSION "\n");
        }
    }
    return run_frames(parse_command_line(argc, argv));
}
