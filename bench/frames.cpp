// A frame of an operation-5 ANIM (640 x 512, 5 planes, 100 frames) decoded by
// the library, against the time its PNG takes to encode: decoding must stay a
// small share of writing the frames.
#include <benchmark/benchmark.h>

#include <optional>

#include "library/picture_library.hpp"
#include "png_output/png_output.hpp"
#include "support/anim_builder.hpp"

namespace {

const fixture::bytes& animation() {
    static const fixture::bytes file = [] {
        fixture::anim_plan a;
        a.width = 640;
        a.height = 512;
        a.plane_count = 5;
        a.palette = fixture::ramp_palette(32);
        a.frames = fixture::moving_block(a.width, a.height, 32, 100);
        return fixture::anim_file(a);
    }();
    return file;
}

void frame_decode(benchmark::State& state) {
    note_list notes;
    std::optional<picture_frames> frames = open_frames(animation(), notes);
    for (auto _ : state) {
        std::optional<picture_frame> frame = next_frame(*frames, notes);
        if (!frame) {
            state.PauseTiming();
            frames = open_frames(animation(), notes);
            frame = next_frame(*frames, notes);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(frame->image.pixels.data());
    }
}
BENCHMARK(frame_decode)->Unit(benchmark::kMillisecond)->UseRealTime();

void frame_png_encode(benchmark::State& state) {
    note_list notes;
    std::optional<picture_frames> frames = open_frames(animation(), notes);
    next_frame(*frames, notes);
    const rgb_image frame = next_frame(*frames, notes)->image;
    for (auto _ : state) {
        benchmark::DoNotOptimize(encode_png(packed_rgb(frame.pixels.data(), frame.width, frame.height)).data());
    }
}
BENCHMARK(frame_png_encode)->Unit(benchmark::kMillisecond)->UseRealTime();

// Counting and checking every frame before the first is given.
void animation_open(benchmark::State& state) {
    for (auto _ : state) {
        note_list notes;
        benchmark::DoNotOptimize(open_frames(animation(), notes));
    }
}
BENCHMARK(animation_open)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
