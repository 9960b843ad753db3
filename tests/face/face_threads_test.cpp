// Handles on separate threads, one thread a handle, as the header promises: the same
// bytes decoded and read frame by frame at once give what one thread alone gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "support/anim_builder.hpp"
#include "vexlora/vexlora.hpp"

namespace {

// Every frame's RGBA pixels, one after the other.
std::vector<std::uint8_t> all_frames(const fixture::bytes& file) {
    // Gives an empty vector when the picture cannot be opened, so a caller has to check the size
    // before it takes the result for pixels.
    std::vector<std::uint8_t> out;
    const vexlora::picture_ptr picture = vexlora::make_picture();
    if (!picture || vexlora_open(picture.get(), file.data(), file.size(), nullptr, 0, 0) != VEXLORA_OK) {
        return out;
    }
    const vexlora::frames_ptr frames = vexlora::open_frames(picture.get());
    const std::size_t size = std::size_t{vexlora_width(picture.get())} * vexlora_height(picture.get()) * 4;
    std::vector<std::uint8_t> frame(size);
    // Reads until the status is anything but OK. The end of the frames and an error both stop the
    // loop, and the frames read so far are returned. The stride is one row without padding, width
    // times 4.
    while (frames && vexlora_frames_next(frames.get(), VEXLORA_RGBA8, frame.data(), size / vexlora_height(picture.get()),
                                         size, nullptr) == VEXLORA_OK) {
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

TEST(FaceThreads, HandlesOnSeparateThreadsGiveWhatOneThreadGives) {
    fixture::anim_plan a;
    a.width = 120;
    a.height = 70;
    a.plane_count = 4;
    a.palette = fixture::ramp_palette(16);
    a.operation = 7;
    a.frames = fixture::moving_block(120, 70, 16, 12);
    const fixture::bytes file = fixture::anim_file(a);
    const std::vector<std::uint8_t> alone = all_frames(file);
    // The expected size is 403200 bytes for 12 frames. This check must come first: if decoding
    // failed everywhere, empty results would equal each other and the test would pass.
    ASSERT_EQ(alone.size(), std::size_t{120} * 70 * 4 * 12);

    constexpr int thread_count = 4;
    constexpr int rounds = 8;
    // One slot for each thread. The vector keeps its size while they run and no two threads write
    // the same slot, so no lock is needed.
    std::vector<int> differences(thread_count, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        // `t` is captured by value because the loop goes on changing it; the file and the expected
        // pixels are shared and only read.
        threads.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                differences[t] += all_frames(file) != alone ? 1 : 0;
            }
        });
    }
    // Joining makes the counts visible to this thread, and a std::thread destroyed while still
    // joinable would end the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(differences, std::vector<int>(thread_count, 0));
}

}  // namespace
