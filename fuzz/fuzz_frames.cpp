// libFuzzer target: arbitrary bytes through the library's frame decoder, as the
// frames program and the gdk-pixbuf loader read animations and colour cycling.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "library/picture_library.hpp"

using namespace vexlora::detail;

namespace {

// As fuzz_decode's: a header asking for more fails fast, as designed.
constexpr std::uint64_t budget_bytes = std::uint64_t{16} << 20;
// Enough frames to pass every buffer the interleave reaches, not so many that one input takes seconds.
constexpr std::size_t frames_to_decode = 300;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    note_list notes;
    std::optional<picture_frames> frames = open_frames(std::span(data, size), notes);
    if (!frames) {
        if (!has_error(notes)) {
            std::abort();  // a failure must say why
        }
        return 0;
    }
    if (frames_memory_need(*frames) > budget_bytes) {
        return 0;
    }
    // Counting copies a frame's planes per FORM: many FORMs of a big picture are slow by design, not a hang.
    if (frame_count(*frames) * frames_memory_need(*frames) > (std::uint64_t{512} << 20)) {
        return 0;
    }
    if (frame_count(*frames) == 0) {
        std::abort();
    }
    const picture_header& header = frames->picture.header;
    std::size_t given = 0;
    while (given < frames_to_decode) {
        std::optional<picture_frame> frame = next_frame(*frames, notes);
        if (!frame) {
            break;
        }
        const rgb_image& image = frame->image;
        if (image.width != header.width || image.height != header.height ||
            image.pixels.size() != std::size_t{image.width} * image.height * 3 || frame->duration.per_second == 0) {
            std::abort();
        }
        ++given;
    }
    // Counting decoded every frame of an animation once: the second pass must find them all again.
    const std::size_t count = frame_count(*frames);
    if (frames->source == frames_source::animation && given > 0 && given < std::min(count, frames_to_decode)) {
        std::abort();
    }
    if (given > count || (given == 0 && !has_error(notes))) {
        std::abort();
    }
    return 0;
}
