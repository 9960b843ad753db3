// vexlora-thumbnailer -s SIZE INPUT OUTPUT: the freedesktop thumbnailer's command line.
// Exit 0 with OUTPUT written, or non-zero with one line on standard error and no OUTPUT;
// -h, --help or --version as the first argument answers on standard output instead.
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "png_output/png_output.hpp"
#include "thumbnailer/make_thumbnail.hpp"

namespace {

// Turns one command line into one PNG, with run making every decision and returning the exit
// status that main passes on. Control goes through parse_size, a check of the output's folder,
// read_input, make_thumbnail and write_png_file, and the first step to fail ends the run through
// fail. Helpers hand back an empty optional instead of exiting, so run alone picks the status: 2
// for a bad command line, 1 for other failures. Exceptions from any step end in main's handlers,
// which also give 1.
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;
constexpr std::uint32_t largest_size = 65535;  // the widest side an IFF header can give

constexpr const char* usage =
    "usage: vexlora-thumbnailer -s SIZE INPUT OUTPUT\n"
    "Writes a PNG of the IFF picture INPUT to OUTPUT, shown at the picture's pixel aspect, its longer\n"
    "side at most SIZE pixels (1 to 65535) and never larger than the picture. Exits 0, or non-zero\n"
    "with one line on standard error and no OUTPUT.\n"
    "  -s SIZE     the longest side the thumbnail may have\n"
    "  -h, --help  prints this and exits\n"
    "  --version   prints the version and exits\n";

// The flush forces buffered text out now, so a full disk or closed output turns into exit 1
// instead of being lost after the return.
int answer(const char* text) { return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : exit_failed; }

int fail(const std::string& line, int status = exit_failed) {
    std::fputs((line + "\n").c_str(), stderr);
    return status;
}

std::optional<std::uint32_t> parse_size(std::string_view text) {
    std::uint32_t size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    // Parsing must consume the whole argument: "128px" stops at "p" and is refused, "-5" never
    // starts, and 70000 parses but exceeds the limit.
    if (error != std::errc() || end != text.data() + text.size() || size == 0 || size > largest_size) {
        return std::nullopt;
    }
    return size;
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::optional<byte_buffer> read_input(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Cannot open " + quoted(path) + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::error_code code;
    const std::uintmax_t size = std::filesystem::file_size(path, code);
    if (code) {
        error = "Cannot read " + quoted(path) + ": " + code.message();
        return std::nullopt;
    }
    // Tested before the buffer is allocated, so an oversized file costs no memory; the shift by 20
    // turns bytes into MiB for the message.
    if (size > thumbnail_memory_cap) {
        error = "The file is larger than the limit of " + std::to_string(thumbnail_memory_cap >> 20) + " MiB.";
        return std::nullopt;
    }
    byte_buffer bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after its size was taken gives a short count and is refused. An empty
    // file passes, 0 equalling 0, and goes on to make_thumbnail as no bytes.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        error = "Cannot read " + quoted(path) + ".";
        return std::nullopt;
    }
    return bytes;
}

int run(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "-h" || first == "--help") {
        return answer(usage);
    }
    if (first == "--version") {
        return answer("vexlora-thumbnailer " VEXLORA_VERSION "\n");
    }
    // The count is tested first, so argv[2] to argv[4] are read only when they exist.
    const std::optional<std::uint32_t> size = argc == 5 && std::string_view(argv[1]) == "-s"
                                                  ? parse_size(argv[2])
                                                  : std::nullopt;
    if (!size) {
        return fail("usage: vexlora-thumbnailer -s SIZE INPUT OUTPUT (SIZE from 1 to 65535)", exit_usage);
    }
    const std::filesystem::path input = argv[3];
    const std::filesystem::path output = argv[4];
    // The output's folder is the caller's: unlike the converter's decode_png/, it is never made here.
    const std::filesystem::path output_folder = output.has_parent_path() ? output.parent_path() : ".";
    std::error_code code;
    // Must come before write_png_file, which would create a missing folder. Coming before the read
    // as well, it spares decoding a picture that has nowhere to go.
    if (!std::filesystem::is_directory(output_folder, code) || std::filesystem::is_directory(output, code)) {
        return fail("Failed to write PNG: " + quoted(output));
    }
    std::string error;
    const std::optional<byte_buffer> file = read_input(input, error);
    if (!file) {
        return fail(error);
    }
    const thumbnail_result thumbnail = make_thumbnail(*file, *size);
    if (!thumbnail.picture) {
        return fail(thumbnail.error);
    }
    // Refers into thumbnail, which must stay alive until the write is done.
    const pixel_rows& rows = *thumbnail.picture;
    if (write_png_file(output, rgb_rows{rows.pixels, rows.width, rows.height, rows.stride}) != png_write_result::written) {
        return fail("Failed to write PNG: " + quoted(output));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // bad_alloc derives from std::exception, so its handler has to stay first to be reached.
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        return fail("Out of memory.");
    } catch (const std::exception& error) {
        return fail(std::string("Exception: ") + error.what());
    }
}
