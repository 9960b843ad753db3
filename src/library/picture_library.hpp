#pragma once
// VEXLORA's picture library: IFF picture files in memory to RGB pixels.
//
//   note_list notes;
//   std::optional<opened_picture> picture = open_picture(file_bytes, notes);
//   if (picture && decode_memory_need(*picture) <= my_limit) {
//       std::optional<rgb_image> pixels = decode_picture(*picture, notes);
//   }
//
// Bytes in; the picture, or its header alone with the memory decoding will take,
// and notes out. No files, no console, no global state: every front end (the
// converter, the thumbnailer, the gdk-pixbuf loader) speaks to the library
// through this header alone, and turns the notes into what its world expects.
#include <cstdint>
#include <optional>
#include <span>

#include "anim/anim_frames.hpp"
#include "anim/cycling_frames.hpp"
#include "anim/frame_timing.hpp"
#include "iff/picture_form.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "kinds/picture_kinds.hpp"
#include "notes/notes.hpp"

namespace vexlora::detail {

// A picture found in a file and its header read; it points into the file's bytes,
// which must outlive it.
struct opened_picture {
    picture_kind kind{};
    picture_form form;
    picture_header header;
};

// Finds the picture in the file and reads its header, without any big buffer.
// Nothing, with an error note, when the file holds no picture that can be read.
std::optional<opened_picture> open_picture(std::span<const std::uint8_t> file, note_list& notes);
std::optional<opened_picture> open_picture(std::span<const std::uint8_t> file, const picture_query& query,
                                           note_list& notes);

// The most decoding holds at once: the pixels (and alpha when asked) and the decoder's own buffers.
std::uint64_t decode_memory_need(const opened_picture& picture, const decode_options& options = {});

// Width x height x 3 bytes of RGB, and with `options.alpha` the alpha bytes of a
// picture that has them, or nothing with an error note. Passes on the standard
// library's exceptions (std::bad_alloc): callers that must not throw catch them.
std::optional<rgb_image> decode_picture(const opened_picture& picture, const decode_options& options,
                                        note_list& notes);
// The same into the bytes given (zero, with room for the header's size); alpha when `out` has room for it.
// Only a picture that takes_any_layout may be given a layout other than packed RGB, and its bytes need not be zero.
bool decode_into(const opened_picture& picture, const pixel_target& out, note_list& notes);
bool takes_any_layout(const opened_picture& picture);
std::optional<rgb_image> decode_picture(const opened_picture& picture, note_list& notes);

// Every frame of a picture, one after the other: an ANIM's frames (DPaint's loop
// frames left out), the loop of a still's colour cycling, or a still's one frame.
//
//   std::optional<picture_frames> frames = open_frames(file_bytes, notes);
//   if (frames && frames_memory_need(*frames) <= my_limit) {
//       while (std::optional<picture_frame> frame = next_frame(*frames, notes)) { ... }
//   }
//
// However many frames there are, decoding holds the same few buffers.
enum class frames_source : std::uint8_t { still, animation, cycling };

struct picture_frames {
    opened_picture picture;
    frames_source source = frames_source::still;
    std::optional<anim_reader> animation;
    std::optional<cycling_frames> cycling;
    std::size_t given = 0;
};

struct picture_frame {
    rgb_image image;
    frame_duration duration;  // 0 s for a still
};

std::optional<picture_frames> open_frames(std::span<const std::uint8_t> file, note_list& notes);
// The frames of a picture opened from `file`: its animation or cycling when it has one. With
// `keep_cut_image` (as the picture was opened) an animation's frames keep an image chunk cut
// by the file's end, as the picture does.
picture_frames frames_of(std::span<const std::uint8_t> file, const opened_picture& picture, note_list& notes,
                         bool keep_cut_image = false);

// Before the first frame, the most there can be: an animation's FORMs. Exact
// once the first frame is given, which counts the animation's frames: DPaint's
// loop frames and a damaged frame with those after it are left out.
std::size_t frame_count(const picture_frames& frames);

std::uint64_t frames_memory_need(const picture_frames& frames);

// The next frame, or nothing after the last (or with an error note when even
// the first cannot be decoded). Passes on std::bad_alloc as decode_picture does.
std::optional<picture_frame> next_frame(picture_frames& frames, note_list& notes);
// The same into `out` (zero, the picture's size; alpha only for a still's frame that has room for it).
// Only frames that take_any_layout may be given a layout other than packed RGB, in bytes that need not be zero.
bool next_frame_into(picture_frames& frames, frame_duration& duration, const pixel_target& out, note_list& notes);
bool takes_any_layout(const picture_frames& frames);

}  // namespace vexlora::detail
