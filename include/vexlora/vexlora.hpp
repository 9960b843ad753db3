// libvexlora for C++: the C face's handles owned by std::unique_ptr, and its notes as a
// range. Header-only; everything else is the C face of vexlora/vexlora.h.
//
//     vexlora::picture_ptr picture = vexlora::make_picture();
//     if (picture && vexlora_open(picture.get(), bytes.data(), bytes.size(), nullptr, 0, 0) == VEXLORA_OK) {
//         vexlora::image_ptr image = vexlora::decode_image(picture.get(), VEXLORA_RGB8);
//     }
#ifndef VEXLORA_HPP
#define VEXLORA_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "vexlora/vexlora.h"

namespace vexlora {

struct picture_deleter {
    void operator()(vexlora_picture* picture) const noexcept { vexlora_picture_free(picture); }
};
struct image_deleter {
    void operator()(vexlora_image* image) const noexcept { vexlora_image_free(image); }
};
struct frames_deleter {
    void operator()(vexlora_frames* frames) const noexcept { vexlora_frames_free(frames); }
};

using picture_ptr = std::unique_ptr<vexlora_picture, picture_deleter>;
using image_ptr = std::unique_ptr<vexlora_image, image_deleter>;
using frames_ptr = std::unique_ptr<vexlora_frames, frames_deleter>;

// Empty when there is no memory for a handle.
inline picture_ptr make_picture() noexcept { return picture_ptr(vexlora_picture_new()); }

// The image, or empty with the status in `status` (when given) and the reason in the notes.
inline image_ptr decode_image(vexlora_picture* picture, vexlora_layout layout,
                              vexlora_status* status = nullptr) noexcept {
    vexlora_image* image = nullptr;
    const vexlora_status result = vexlora_decode_image(picture, layout, &image);
    if (status != nullptr) {
        *status = result;
    }
    return image_ptr(image);
}

inline frames_ptr open_frames(vexlora_picture* picture, vexlora_status* status = nullptr) noexcept {
    vexlora_frames* frames = nullptr;
    const vexlora_status result = vexlora_frames_open(picture, &frames);
    if (status != nullptr) {
        *status = result;
    }
    return frames_ptr(frames);
}

// Line `line` of note `index`, whatever its length.
inline std::string note_line(const vexlora_notes* notes, std::size_t index, std::uint64_t line) {
    char small[128];
    const std::size_t length = vexlora_note_line(notes, index, line, small, sizeof small);
    if (length < sizeof small) {
        return std::string(small, length);
    }
    std::string text(length + 1, '\0');
    vexlora_note_line(notes, index, line, text.data(), text.size());
    text.resize(length);
    return text;
}

}  // namespace vexlora

#endif
