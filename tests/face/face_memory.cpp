// The memory decoding really takes, counted block by block, against what the face says
// it needs: for every picture of every file given (or in a folder given), into the caller's
// bytes and into the library's image, in both layouts, and frame by frame. Decoding into
// the caller's bytes takes nothing of the image inside the library, and a picture refused
// at open takes nothing of its size.
// Usage: face_memory [-v] FILE_OR_FOLDER... Exits 1 when any need falls short; -v shows
// every measurement.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "face/counting_allocator.hpp"
#include "vexlora/vexlora.h"

namespace {

namespace fs = std::filesystem;

// What an open may take: its notes and the texts it copies, which grow with the file, never
// with the picture (measured at under 1.5 KiB on every file here).
constexpr std::uint64_t open_allowance = std::uint64_t{4} << 10;
// Past the largest fixed block a decoder holds (the zlib reader's 64 KiB), no block is as
// large as the image the caller's bytes hold.
constexpr std::uint64_t largest_fixed_block = std::uint64_t{64} << 10;
// Pictures that would need more are refused at open, which is measured; a test run stays small.
constexpr vexlora_limits limits{std::uint64_t{256} << 20, 0};
constexpr std::uint32_t pictures_to_read = 8;
constexpr std::uint32_t frames_to_read = 64;

struct run_state {
    bool verbose = false;
    int shortfalls = 0;
    int measured = 0;
};

std::size_t channels(vexlora_layout layout) { return layout == VEXLORA_RGBA8 ? 4 : 3; }

const char* layout_name(vexlora_layout layout) { return layout == VEXLORA_RGBA8 ? "RGBA8" : "RGB8"; }

// `taken` bytes held above the mark, where `allowed` was said.
void judge(run_state& run, const std::string& what, std::uint64_t allowed, std::uint64_t taken) {
    ++run.measured;
    const bool short_of = taken > allowed;
    if (short_of) {
        ++run.shortfalls;
    }
    if (short_of || run.verbose) {
        std::printf("%s %s: %llu bytes taken, %llu said\n", short_of ? "SHORT" : "ok   ", what.c_str(),
                    static_cast<unsigned long long>(taken), static_cast<unsigned long long>(allowed));
    }
}

std::uint64_t above(const counting::usage& before) { return counting::now().peak - before.live; }

void measure_decodes(run_state& run, vexlora_picture* picture, const std::string& name) {
    const std::uint64_t pixels = std::uint64_t{vexlora_width(picture)} * vexlora_height(picture);
    for (const vexlora_layout layout : {VEXLORA_RGB8, VEXLORA_RGBA8}) {
        const std::uint64_t need = vexlora_memory_need(picture, layout);
        const std::uint64_t image = pixels * channels(layout);
        // A padded stride, so that spreading the rows out is measured too; no bytes for no pixels.
        const std::size_t stride = std::size_t{vexlora_width(picture)} * channels(layout) + 5;
        std::vector<std::uint8_t> buffer(pixels == 0 ? 0 : stride * vexlora_height(picture));
        counting::mark();
        const counting::usage before = counting::now();
        const vexlora_status decoded = vexlora_decode(picture, layout, buffer.data(), stride, buffer.size());
        // The caller's bytes are the image: the library holds only its own buffers beside them.
        judge(run, name + " decode " + layout_name(layout), need > image ? need - image : 0, above(before));
        const std::uint64_t largest = counting::now().largest;
        if (largest >= image && largest > largest_fixed_block) {
            ++run.shortfalls;
            std::printf("SHORT %s decode %s: a block of %llu bytes for an image of %llu\n", name.c_str(),
                        layout_name(layout), static_cast<unsigned long long>(largest),
                        static_cast<unsigned long long>(image));
        }
        if (decoded != VEXLORA_OK && run.verbose) {
            std::printf("      (%s)\n", vexlora_notes_first_error(vexlora_picture_notes(picture)));
        }
        counting::mark();
        const counting::usage image_before = counting::now();
        vexlora_image* made = nullptr;
        vexlora_decode_image(picture, layout, &made);
        judge(run, name + " decode_image " + layout_name(layout), need, above(image_before));
        vexlora_image_free(made);
    }
}

void measure_frames(run_state& run, vexlora_picture* picture, const std::string& name) {
    for (const vexlora_layout layout : {VEXLORA_RGB8, VEXLORA_RGBA8}) {
        const std::uint64_t image =
            std::uint64_t{vexlora_width(picture)} * vexlora_height(picture) * channels(layout);
        const std::size_t stride = std::size_t{vexlora_width(picture)} * channels(layout);
        std::vector<std::uint8_t> buffer(stride * vexlora_height(picture));
        counting::mark();
        const counting::usage before_open = counting::now();
        vexlora_frames* frames = nullptr;
        if (vexlora_frames_open(picture, &frames) != VEXLORA_OK) {
            continue;
        }
        const std::uint64_t need = vexlora_frames_memory_need(frames, layout);
        std::uint64_t held_most = above(before_open);
        std::uint64_t step_most = 0;
        vexlora_duration duration{0, 0};
        for (std::uint32_t i = 0; i < frames_to_read; ++i) {
            counting::mark();
            const counting::usage before = counting::now();
            const vexlora_status status =
                vexlora_frames_next(frames, layout, buffer.data(), stride, buffer.size(), &duration);
            step_most = std::max(step_most, above(before));
            held_most = std::max(held_most, counting::now().peak - before_open.live);
            if (status != VEXLORA_OK) {
                break;
            }
        }
        const std::uint64_t own = need > image ? need - image : 0;
        judge(run, name + " frames_next " + layout_name(layout), own, step_most);
        judge(run, name + " frames reader " + layout_name(layout), own, held_most);
        vexlora_frames_free(frames);

        // The same frames into images the library makes.
        if (vexlora_frames_open(picture, &frames) != VEXLORA_OK) {
            continue;
        }
        std::uint64_t image_most = 0;
        for (std::uint32_t i = 0; i < frames_to_read; ++i) {
            counting::mark();
            const counting::usage before = counting::now();
            vexlora_image* made = nullptr;
            const vexlora_status status = vexlora_frames_next_image(frames, layout, &made, &duration);
            image_most = std::max(image_most, above(before));
            vexlora_image_free(made);
            if (status != VEXLORA_OK) {
                break;
            }
        }
        judge(run, name + " frames_next_image " + layout_name(layout), need, image_most);
        vexlora_frames_free(frames);
    }
}

void measure_file(run_state& run, const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vexlora_picture* picture = vexlora_picture_new();
    for (std::uint32_t index = 0; index < pictures_to_read; ++index) {
        std::string name = path.filename().string();
        if (index != 0) {
            name += '#';
            name += std::to_string(index);
        }
        counting::mark();
        const counting::usage before = counting::now();
        const vexlora_status opened = vexlora_open(picture, bytes.data(), bytes.size(), &limits, index, 0);
        const std::uint64_t open_taken = above(before);
        if (opened == VEXLORA_ERROR_INVALID_ARGUMENT) {
            break;  // past the last picture
        }
        // Nothing of the picture's size at open: its bookkeeping grows with the file, not the picture.
        judge(run, name + " open", open_allowance + 2 * std::uint64_t{bytes.size()}, open_taken);
        if (opened != VEXLORA_OK) {
            if (run.verbose) {
                std::printf("      (%s)\n", vexlora_notes_first_error(vexlora_picture_notes(picture)));
            }
            if (opened != VEXLORA_ERROR_TOO_LARGE) {
                break;
            }
            continue;
        }
        measure_decodes(run, picture, name);
        measure_frames(run, picture, name);
        if (index + 1 >= vexlora_picture_count(picture)) {
            break;
        }
    }
    vexlora_picture_free(picture);
}

}  // namespace

int main(int argc, char** argv) {
    run_state run;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-v") {
            run.verbose = true;
        } else if (fs::is_directory(argument)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(argument)) {
                if (entry.is_regular_file()) {
                    files.push_back(entry.path());
                }
            }
        } else {
            files.emplace_back(argument);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: face_memory [-v] FILE_OR_FOLDER...\n");
        return 2;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        measure_file(run, file);
    }
    std::printf("face_memory: %zu files, %d measurements, %d short\n", files.size(), run.measured, run.shortfalls);
    return run.shortfalls == 0 ? 0 : 1;
}
