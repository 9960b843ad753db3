// The library through its face, on the pictures the WebAssembly build is measured on
// (web/bench/decode.mjs reads the same bytes): a 4096 x 4096 24-plane picture, a
// 1920 x 1080 HAM8 and a frame of an operation-5 ANIM, each decoded to RGB and to RGBA.
//   bench_face_decode write DIR      writes the three files into DIR
//   bench_face_decode [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "scenes.hpp"
#include "support/anim_builder.hpp"
#include "vexlora/vexlora.h"

namespace {

// The name serves twice: as the file name that write mode creates, and as part of the benchmark's
// name. Its extension also picks the benchmark in main, where .anim goes to animation_frame and
// anything else to still.
struct bench_picture {
    const char* name;
    fixture::bytes bytes;
};

const std::vector<bench_picture>& pictures() {
    // Built on the first call and kept until exit, so both modes of main work from the same bytes.
    static const std::vector<bench_picture> made = [] {
        fixture::anim_plan a;
        a.width = 640;
        a.height = 512;
        // Five planes give 2^5 = 32 colour indexes, one for each entry of the 32-colour ramp.
        a.plane_count = 5;
        a.palette = fixture::ramp_palette(32);
        a.frames = fixture::moving_block(a.width, a.height, 32, 100);
        return std::vector<bench_picture>{
            {"4096x4096x24.iff", fixture::ilbm_file(scenes::true_colour(4096, 4096, 4))},
            {"1920x1080ham8.iff", scenes::sliced_ham8_file(1920, 1080, 16)},
            {"640x512op5.anim", fixture::anim_file(a)},
        };
    }();
    return made;
}

std::size_t bytes_of(vexlora_layout layout) { return layout == VEXLORA_RGBA8 ? 4 : 3; }

// Opens the picture once, outside the timed loop, so that an iteration measures vexlora_decode
// alone, writing into the same buffer each time.
void still(benchmark::State& state, const fixture::bytes& bytes, vexlora_layout layout) {
    vexlora_picture* picture = vexlora_picture_new();
    if (vexlora_open(picture, bytes.data(), bytes.size(), nullptr, 0, 0) != VEXLORA_OK) {
        state.SkipWithError("the picture does not open");
        vexlora_picture_free(picture);
        return;
    }
    // Rows are packed without padding: 4096 pixels take 12288 bytes as RGB and 16384 as RGBA.
    // Widening to size_t first keeps the products out of 32-bit arithmetic.
    const std::size_t stride = std::size_t{vexlora_width(picture)} * bytes_of(layout);
    std::vector<std::uint8_t> pixels(stride * vexlora_height(picture));
    for (auto _ : state) {
        if (vexlora_decode(picture, layout, pixels.data(), stride, pixels.size()) != VEXLORA_OK) {
            state.SkipWithError("the picture does not decode");
            // SkipWithError does not leave a range-based loop by itself, so the break is needed;
            // the picture is still freed below.
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    vexlora_picture_free(picture);
}

// One frame after another, the reader opened again (untimed) after the last.
void animation_frame(benchmark::State& state, const fixture::bytes& bytes, vexlora_layout layout) {
    vexlora_picture* picture = vexlora_picture_new();
    vexlora_open(picture, bytes.data(), bytes.size(), nullptr, 0, 0);
    const std::size_t stride = std::size_t{vexlora_width(picture)} * bytes_of(layout);
    std::vector<std::uint8_t> pixels(stride * vexlora_height(picture));
    vexlora_frames* frames = nullptr;
    vexlora_frames_open(picture, &frames);
    vexlora_duration duration{};
    for (auto _ : state) {
        // A reader of N frames answers VEXLORA_END on call N + 1, which is the cue to start over.
        vexlora_status status = vexlora_frames_next(frames, layout, pixels.data(), stride, pixels.size(), &duration);
        if (status == VEXLORA_END) {
            state.PauseTiming();
            // Only the reader is replaced; the picture stays open and the pixel buffer is reused.
            vexlora_frames_free(frames);
            vexlora_frames_open(picture, &frames);
            state.ResumeTiming();
            // Timing is running again here, so an iteration that meets the end still measures one
            // decoded frame. The new status replaces VEXLORA_END, and a second failure stops the
            // run below.
            status = vexlora_frames_next(frames, layout, pixels.data(), stride, pixels.size(), &duration);
        }
        if (status != VEXLORA_OK) {
            state.SkipWithError("a frame does not decode");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    vexlora_frames_free(frames);
    vexlora_picture_free(picture);
}

}  // namespace

int main(int argc, char** argv) {
    // Handled before Google Benchmark sees the arguments; any other command line is left for its
    // option parser.
    if (argc == 3 && std::strcmp(argv[1], "write") == 0) {
        std::filesystem::create_directories(argv[2]);
        for (const bench_picture& p : pictures()) {
            fixture::write_file(std::filesystem::path(argv[2]) / p.name, p.bytes);
        }
        return 0;
    }
    for (const bench_picture& p : pictures()) {
        // Each picture is registered once per layout, giving names such as
        // face/4096x4096x24.iff/rgb and face/640x512op5.anim/rgba/frame.
        for (const auto& [layout, layout_name] : {std::pair{VEXLORA_RGB8, "rgb"}, std::pair{VEXLORA_RGBA8, "rgba"}}) {
            const std::string name = std::string("face/") + p.name + "/" + layout_name;
            if (std::string(p.name).ends_with(".anim")) {
                benchmark::RegisterBenchmark((name + "/frame").c_str(), animation_frame, p.bytes, layout)
                    ->Unit(benchmark::kMillisecond);
            } else {
                benchmark::RegisterBenchmark(name.c_str(), still, p.bytes, layout)->Unit(benchmark::kMillisecond);
            }
        }
    }
    // Registration has to come first, since RunSpecifiedBenchmarks runs only what is registered by
    // then.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
