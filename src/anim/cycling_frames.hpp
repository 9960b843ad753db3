#pragma once
// The frames of a still picture whose palette cycles: its planes decoded once,
// each frame the same planes through the palette as it stands at that tick.
#include <cstdint>
#include <optional>
#include <span>

#include "anim/colour_cycling.hpp"
#include "anim/frame_timing.hpp"
#include "ilbm/bitplane_picture.hpp"
#include "ilbm/display_mode.hpp"
#include "image/rgb_image.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

struct cycling_frames {
    picture_form form;
    bitmap_header bitmap;
    plane_filler fill = nullptr;
    display_mode mode = display_mode::indexed;
    colour_cycle cycle;
    std::size_t frame_count = 0;
    // Made by the first frame, so that nothing big exists before the memory check.
    std::optional<plane_buffers> planes;
    palette colours;  // the palette before cycling, EHB halves not yet made
    std::uint32_t tick = 0;
    bool done = false;
};

// Nothing when no range of the picture moves. `form_end` bounds the walk for range
// chunks. Without `fill` (chunky pictures), frames come from next_cycled_palette.
std::optional<cycling_frames> open_cycling(const picture_form& form, std::size_t form_end, const bitmap_header& bitmap,
                                           plane_filler fill);

std::optional<rgb_image> next_cycling_frame(cycling_frames& frames, frame_duration& duration, note_list& notes);
// The same into the bytes given, laid out as `layout` says (planes_to_rgb); false after the last.
bool next_cycling_frame(cycling_frames& frames, frame_duration& duration, std::span<std::uint8_t> rgb,
                        note_list& notes, pixel_layout layout = {});

// The next frame's palette as the file's CMAP would hold it (EHB halves not made),
// for decoding the picture again through it; nothing after the last.
std::optional<palette> next_cycled_palette(cycling_frames& frames, frame_duration& duration);

}  // namespace vexlora::detail
