// The thumbnailer's own work on one file, timed inside one process: the file read into a
// picture buffer as vexlora-thumbnailer reads it, and make_thumbnail with the arguments of
// Explorer's handler. What bench/windows_thumbnail.sh holds the handler's calls against,
// like with like: neither a process start nor the PNG's writing is in it.
//
//   bench_thumbnail_calls [--repeat N] [--size S] [--keep MIB] FILE
//
// --keep (Windows only) keeps MIB MiB of freed picture blocks for reuse, as the handler does.
// Prints "NAME: WxH" and "NAME: N calls, first F ms, then median M ms, mean A ms, min m ms,
// max x ms" as thumbnail_host.exe --repeat does, then the medians of the stages: the read and
// make_thumbnail from those calls, and from as many calls again the decoding alone and the
// averaging alone. Built for Windows too, where it splits the handler's time the same way.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory/picture_allocator.hpp"
#include "thumbnailer/make_thumbnail.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

std::optional<byte_buffer> read_whole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code code;
    const std::uintmax_t size = std::filesystem::file_size(path, code);
    if (!in || code || size > thumbnail_memory_cap) {
        return std::nullopt;
    }
    byte_buffer bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        return std::nullopt;
    }
    return bytes;
}

double milliseconds(clock_type::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

// make_thumbnail's two halves apart: the face's decoding into a new image, and box_filter.
struct stage_times {
    double decoding = 0;
    double averaging = 0;
};

std::optional<stage_times> time_stages(const byte_buffer& file, std::uint32_t width, std::uint32_t height) {
    const vexlora::picture_ptr picture = vexlora::make_picture();
    const vexlora_limits limits{thumbnail_memory_cap - file.size(), 0};
    if (!picture || file.size() > thumbnail_memory_cap ||
        vexlora_open(picture.get(), file.data(), file.size(), &limits, 0, VEXLORA_READ_CUT_CHUNKS) != VEXLORA_OK) {
        return std::nullopt;
    }
    const vexlora_layout layout = vexlora_has_alpha(picture.get()) != 0 ? VEXLORA_RGBA8 : VEXLORA_RGB8;
    const clock_type::time_point start = clock_type::now();
    vexlora_status status = VEXLORA_OK;
    vexlora::image_ptr image = vexlora::decode_image(picture.get(), layout, &status);
    const clock_type::time_point decoded = clock_type::now();
    if (!image) {
        return std::nullopt;
    }
    const pixel_rows rows{vexlora_image_pixels(image.get()), vexlora_image_width(image.get()),
                          vexlora_image_height(image.get()), vexlora_image_stride(image.get()),
                          layout == VEXLORA_RGBA8 ? 4U : 3U};
    const thumbnail_pixels scaled = box_filter(rows, width, height);
    const clock_type::time_point end = clock_type::now();
    if (scaled.pixels.empty()) {
        return std::nullopt;
    }
    return stage_times{milliseconds(decoded - start), milliseconds(end - decoded)};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 20;
    std::uint32_t size = 256;
    int first = 1;
    for (; first + 1 < argc && std::string_view(argv[first]).starts_with("--"); first += 2) {
        const std::string_view option = argv[first];
        const long value = std::strtol(argv[first + 1], nullptr, 10);
        if (option == "--repeat" && value >= 1 && value <= 100000) {
            repeat = static_cast<int>(value);
        } else if (option == "--size" && value >= 1 && value <= 65535) {
            size = static_cast<std::uint32_t>(value);
#if defined(_WIN32)
        } else if (option == "--keep" && value >= 0 && value <= 4096) {
            keep_freed_picture_bytes(static_cast<std::size_t>(value) << 20);
#endif
        } else {
            first = argc;
        }
    }
    if (first != argc - 1) {
        std::fputs("usage: bench_thumbnail_calls [--repeat N] [--size S] [--keep MIB] FILE\n", stderr);
        return 2;
    }
    const std::filesystem::path path = argv[first];
    const std::string name = path.filename().string();
    std::vector<double> calls;
    std::vector<double> reads;
    std::vector<double> thumbnails;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    for (int call = 0; call < repeat; ++call) {
        const clock_type::time_point start = clock_type::now();
        const std::optional<byte_buffer> file = read_whole(path);
        const clock_type::time_point read = clock_type::now();
        if (!file) {
            std::fprintf(stderr, "%s: cannot be read\n", name.c_str());
            return 1;
        }
        const thumbnail_result thumbnail = make_thumbnail(*file, size, thumbnail_memory_cap, thumbnail_alpha::kept);
        const clock_type::time_point end = clock_type::now();
        if (!thumbnail.picture) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), thumbnail.error.c_str());
            return 1;
        }
        width = thumbnail.picture->width;
        height = thumbnail.picture->height;
        calls.push_back(milliseconds(end - start));
        reads.push_back(milliseconds(read - start));
        thumbnails.push_back(milliseconds(end - read));
    }
    std::printf("%s: %ux%u\n", name.c_str(), width, height);
    if (repeat == 1) {
        std::printf("%s: 1 call, %.1f ms\n", name.c_str(), calls[0]);
        return 0;
    }
    const std::vector<double> rest(calls.begin() + 1, calls.end());
    double total = 0;
    for (const double value : rest) {
        total += value;
    }
    std::printf("%s: %d calls, first %.1f ms, then median %.1f ms, mean %.1f ms, min %.1f ms, max %.1f ms\n",
                name.c_str(), repeat, calls[0], median(rest), total / static_cast<double>(rest.size()),
                *std::min_element(rest.begin(), rest.end()), *std::max_element(rest.begin(), rest.end()));
    std::vector<double> decodings;
    std::vector<double> averagings;
    const std::optional<byte_buffer> file = read_whole(path);
    for (int call = 0; file && call < repeat; ++call) {
        const std::optional<stage_times> stages = time_stages(*file, width, height);
        if (!stages) {
            std::fprintf(stderr, "%s: the stages cannot be timed\n", name.c_str());
            return 1;
        }
        decodings.push_back(stages->decoding);
        averagings.push_back(stages->averaging);
    }
    std::printf("%s: stages, medians after the first call: read %.1f ms, make_thumbnail %.1f ms (decoding %.1f ms, "
                "averaging %.1f ms)\n",
                name.c_str(), median({reads.begin() + 1, reads.end()}), median({thumbnails.begin() + 1, thumbnails.end()}),
                median({decodings.begin() + 1, decodings.end()}), median({averagings.begin() + 1, averagings.end()}));
    return 0;
}
