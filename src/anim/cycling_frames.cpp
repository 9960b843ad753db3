/*
 * Plays a still picture with moving colour ranges as a series of frames. open_cycling reads the
 * palette and ranges and counts the frames, but decodes no pixels. The planes are filled once, by
 * the first next_cycling_frame, and later frames only convert them again with another palette.
 * Both ways of advancing share one tick, so each call to either uses up a step.
 */
#include "anim/cycling_frames.hpp"

#include "ilbm/palette.hpp"
#include "ilbm/pixels.hpp"

namespace vexlora::detail {

std::optional<cycling_frames> open_cycling(const picture_form& form, std::size_t form_end, const bitmap_header& bitmap,
                                           plane_filler fill) {
    if (bitmap.plane_count == 0 || is_true_colour(bitmap) || !form.chunks.contains(ids::cmap)) {
        return std::nullopt;
    }
    note_list quiet;  // the first frame's decoding notes them
    std::optional<palette> colours = build_palette(form.chunks, bitmap, quiet);
    if (!colours) {
        return std::nullopt;
    }
    const display_mode mode = read_display_mode(form.chunks, bitmap);
    colour_cycle cycle = read_colour_cycle(form.file, form.chunks_start, form_end, *colours,
                                           cycling_registers(form.chunks, bitmap, mode));
    if (cycle.ranges.empty()) {
        return std::nullopt;
    }
    cycling_frames frames{form, bitmap, fill, mode, std::move(cycle), 0, std::nullopt, std::move(*colours), 0, false};
    // Steps exactly as next_cycled_palette does, so the count equals the number of palettes it
    // will give.
    for (std::uint32_t tick = 0; tick < frames.cycle.loop_ticks; tick = next_cycle_step(frames.cycle, tick)) {
        ++frames.frame_count;
    }
    return frames;
}

std::optional<palette> next_cycled_palette(cycling_frames& frames, frame_duration& duration) {
    if (frames.done) {
        return std::nullopt;
    }
    // Works on a copy: the stored palette stays as at tick 0, and each frame is turned from there.
    palette colours = frames.colours;
    apply_colour_cycle(frames.cycle, frames.tick, colours);
    const std::uint32_t next = next_cycle_step(frames.cycle, frames.tick);
    // A frame lasts until the next step, so going from tick 4 to tick 6 gives 2/60 s.
    duration = {next - frames.tick, 60};
    frames.tick = next;
    frames.done = next >= frames.cycle.loop_ticks;
    return colours;
}

std::optional<rgb_image> next_cycling_frame(cycling_frames& frames, frame_duration& duration, note_list& notes) {
    rgb_image frame{frames.bitmap.width, frames.bitmap.height,
                    rgb_pixels(std::size_t{frames.bitmap.width} * frames.bitmap.height * 3)};
    if (!next_cycling_frame(frames, duration, frame.pixels, notes)) {
        return std::nullopt;
    }
    return frame;
}

bool next_cycling_frame(cycling_frames& frames, frame_duration& duration, std::span<std::uint8_t> rgb,
                        note_list& notes, pixel_layout layout) {
    if (frames.done || frames.fill == nullptr) {
        return false;
    }
    if (!frames.planes) {
        plane_buffers planes = create_plane_buffers(frames.bitmap);
        // A picture that cannot be decoded ends the series for good, so later calls do not try
        // again.
        if (!frames.fill(frames.form.chunks, frames.bitmap, planes, notes)) {
            frames.done = true;
            return false;
        }
        frames.planes = std::move(planes);
    }
    // Has to be read before next_cycled_palette moves the tick on.
    const bool first = frames.tick == 0;
    palette colours = *next_cycled_palette(frames, duration);
    // The half-bright colours are made after the turn, so that they follow the cycled base
    // registers.
    if (frames.mode == display_mode::half_bright) {
        make_half_bright(colours);
    }
    // Line palettes change the turned palette as they change the stored one.
    std::optional<line_palettes> lines = picture_line_palettes(frames.form, frames.bitmap, colours.size());
    planes_to_rgb(*frames.planes, frames.bitmap, colours, frames.mode, lines ? &*lines : nullptr, rgb, layout);
    // Line palettes are read anew for each frame, so their damage is noted with the first one
    // only.
    if (first && lines) {
        note_line_palette_damage(*lines, notes);
    }
    return true;
}

}  // namespace vexlora::detail
