#pragma once
// Every frame of a FORM ANIM, decoded one after the other: the first frame a
// full picture, later ones deltas on a copy of the frame `interleave` back.
// Only as many planes as the interleave reaches back are kept, however many
// frames the file holds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "anim/frame_timing.hpp"
#include "iff/picture_form.hpp"
#include "ilbm/bitmap_header.hpp"
#include "ilbm/display_mode.hpp"
#include "ilbm/palette.hpp"
#include "ilbm/plane_buffers.hpp"
#include "image/rgb_image.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// Walks an ANIM's FORM ILBMs in order, into nested ANIMs, over other FORMs.
struct frame_cursor {
    std::span<const std::uint8_t> file;
    std::size_t position = 0;
    std::array<std::size_t, 8> ends{};    // of the ANIMs around the position, innermost last
    std::array<std::size_t, 8> resume{};  // where each resumes in its parent once walked
    std::size_t depth = 0;
    bool keep_cut_image = false;  // a frame's image chunk cut by the file's end is kept, as the picture's is
};

// The decoding state: where the next frame is, and the newest frames' planes.
struct anim_state {
    frame_cursor cursor;
    palette colours;
    std::vector<plane_buffers> frames;  // frame i in slot i % size
    std::vector<palette> palettes;
    std::size_t decoded = 0;
};

struct anim_reader {
    std::span<const std::uint8_t> file;
    std::size_t anim_start = 0;
    std::size_t anim_end = 0;
    picture_form first;  // frame 0's FORM
    bitmap_header bitmap;
    display_mode mode = display_mode::indexed;
    std::size_t buffer_count = 2;
    // The FORMs to read; once counted, the frames given, loop frames and a damaged end left out.
    std::size_t frame_count = 0;
    std::uint8_t fps = 0;  // DPAN's, 0 when reltime counts
    bool counted = false;
    palette start_colours;
    anim_state state;
    bool keep_cut_image = false;
};

// Frames counted past this are not read: a file of tiny FORMs must not make
// millions of pictures.
constexpr std::size_t max_anim_frames = 100000;

// The ANIM whose chunks lie between `start` and `end` (just after its type),
// from its headers alone: no buffer is made before the caller has checked
// anim_working_bytes. Nothing when its first frame is no bit-plane picture the
// animation can be read from.
std::optional<anim_reader> open_anim(std::span<const std::uint8_t> file, std::size_t start, std::size_t end,
                                     note_list& notes, bool keep_cut_image = false);

// Beside the pixels: the planes of every buffer, the two kept for finding loop frames, palettes.
std::uint64_t anim_working_bytes(const anim_reader& anim);

// The next frame and how long it is shown; nothing after the last. The first
// call decodes every frame once to count them (frame_count is exact from then on).
std::optional<rgb_image> next_anim_frame(anim_reader& anim, frame_duration& duration, note_list& notes);
// The same into the bytes given, laid out as `layout` says (planes_to_rgb); false after the last.
bool next_anim_frame(anim_reader& anim, frame_duration& duration, std::span<std::uint8_t> rgb, note_list& notes,
                     pixel_layout layout = {});

}  // namespace vexlora::detail
