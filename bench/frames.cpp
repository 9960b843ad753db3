// A frame of an ANIM decoded by the library, against the time its PNG takes to
// encode: decoding must stay a small share of writing the frames. Operation 5
// at 640 x 512 (5 planes, 100 frames), and operations 3 and 'l' at 352 x 240,
// the size of Videoscape 3D's animations.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>

#include "library/picture_library.hpp"
#include "png_output/png_output.hpp"
#include "support/anim_builder.hpp"

using namespace vexlora::detail;

namespace {

fixture::bytes make_animation(std::uint8_t operation, std::uint16_t width, std::uint16_t height) {
    fixture::anim_plan a;
    a.width = width;
    a.height = height;
    a.plane_count = 5;
    a.palette = fixture::ramp_palette(32);
    a.operation = operation;
    a.frames = fixture::moving_block(a.width, a.height, 32, 100);
    return fixture::anim_file(a);
}

const fixture::bytes& animation() {
    static const fixture::bytes file = make_animation(5, 640, 512);
    return file;
}

const fixture::bytes& short_delta_animation() {
    static const fixture::bytes file = make_animation(3, 352, 240);
    return file;
}

const fixture::bytes& word_column_animation() {
    static const fixture::bytes file = make_animation(108, 352, 240);
    return file;
}

void decode_frames_of(benchmark::State& state, const fixture::bytes& file) {
    note_list notes;
    std::optional<picture_frames> frames = open_frames(file, notes);
    for (auto _ : state) {
        std::optional<picture_frame> frame = next_frame(*frames, notes);
        if (!frame) {
            state.PauseTiming();
            frames = open_frames(file, notes);
            frame = next_frame(*frames, notes);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(frame->image.pixels.data());
    }
}

void encode_a_frame_of(benchmark::State& state, const fixture::bytes& file) {
    note_list notes;
    std::optional<picture_frames> frames = open_frames(file, notes);
    next_frame(*frames, notes);
    const rgb_image frame = next_frame(*frames, notes)->image;
    for (auto _ : state) {
        benchmark::DoNotOptimize(encode_png(packed_rgb(frame.pixels.data(), frame.width, frame.height)).data());
    }
}

void frame_decode(benchmark::State& state) { decode_frames_of(state, animation()); }
BENCHMARK(frame_decode)->Unit(benchmark::kMillisecond)->UseRealTime();

void frame_png_encode(benchmark::State& state) { encode_a_frame_of(state, animation()); }
BENCHMARK(frame_png_encode)->Unit(benchmark::kMillisecond)->UseRealTime();

void frame_decode_short_delta(benchmark::State& state) { decode_frames_of(state, short_delta_animation()); }
BENCHMARK(frame_decode_short_delta)->Unit(benchmark::kMicrosecond)->UseRealTime();

void frame_decode_word_columns(benchmark::State& state) { decode_frames_of(state, word_column_animation()); }
BENCHMARK(frame_decode_word_columns)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Both 352 x 240 animations show the same pictures.
void frame_png_encode_352x240(benchmark::State& state) { encode_a_frame_of(state, short_delta_animation()); }
BENCHMARK(frame_png_encode_352x240)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
