// libFuzzer target: arbitrary bytes through the library's C face, as a program that
// links libvexlora calls it: every picture of the file opened (a few), its description
// and text read, decoded in both layouts into the caller's bytes at a padded stride and
// into the library's images, and its frames read; then all again with
// VEXLORA_READ_CUT_CHUNKS. What the face promises and breaks aborts, so the input is kept.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "vexlora/vexlora.hpp"

namespace {

// As fuzz_decode's budget, give or take: a header asking for more is refused at open.
constexpr vexlora_limits limits{std::uint64_t{24} << 20, 0};
constexpr std::uint32_t pictures_to_open = 4;
constexpr std::uint32_t frames_to_read = 64;
// Counting an animation's frames decodes each FORM once: many FORMs of a big picture are slow by design.
constexpr std::uint64_t frames_work = std::uint64_t{256} << 20;
constexpr std::size_t stride_pad = 3;
constexpr std::uint8_t guard_byte = 0xC5;
constexpr std::size_t guard_size = 16;

// The line that failed is printed, so that a kept input says which promise it broke.
void require(bool condition, int line = __builtin_LINE()) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_face.cpp:%d: a promise of the face is broken\n", line);
        std::abort();
    }
}

std::size_t error_notes_since(const vexlora_notes* notes, std::size_t from) {
    std::size_t errors = 0;
    for (std::size_t i = from; i < vexlora_notes_count(notes); ++i) {
        if (vexlora_note_severity(notes, i) == VEXLORA_ERROR) {
            require(vexlora_note_text(notes, i)[0] != '\0');
            ++errors;
        }
        // Every line of a note can be read, a run's first one being its text.
        const std::uint64_t lines = vexlora_note_lines(notes, i);
        require(lines >= 1);
        char line[160];
        const std::size_t length = vexlora_note_line(notes, i, lines - 1, line, sizeof line);
        require(length != 0 && std::strlen(line) == (length < sizeof line ? length : sizeof line - 1));
        require(vexlora_note_line(notes, i, lines, line, sizeof line) == 0 && line[0] == '\0');
    }
    return errors;
}

// A call's status and the notes it added agree: an error says why, a success says no error.
void require_told(const vexlora_notes* notes, std::size_t from, vexlora_status status) {
    const std::size_t errors = error_notes_since(notes, from);
    if (status == VEXLORA_OK || status == VEXLORA_END) {
        require(errors == 0);
    } else {
        require(errors >= 1 && vexlora_notes_first_error(notes)[0] != '\0');
    }
}

bool valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            continue;
        }
        // Latin-1 gives only two-byte sequences, of U+0080 to U+00FF.
        if ((byte != 0xC2 && byte != 0xC3) || i + 1 >= text.size() ||
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80) {
            return false;
        }
        ++i;
    }
    return true;
}

void read_description(const vexlora_picture* picture, std::uint32_t index) {
    require(vexlora_kind(picture)[0] != '\0');
    require(vexlora_picture_count(picture) >= 1 && vexlora_picture_index(picture) == index);
    require(index < vexlora_picture_count(picture));
    require(vexlora_frame_bound(picture) >= 1);
    const std::size_t texts = vexlora_text_count(picture);
    for (std::size_t i = 0; i < texts; ++i) {
        const char* key = vexlora_text_key(picture, i);
        const char* value = vexlora_text_value(picture, i);
        require(key != nullptr && value != nullptr && key[0] != '\0' && valid_utf8(value));
    }
    require(vexlora_text_key(picture, texts) == nullptr && vexlora_text_value(picture, texts) == nullptr);
    const std::uint64_t pixels = std::uint64_t{vexlora_width(picture)} * vexlora_height(picture);
    const std::uint64_t rgb = vexlora_memory_need(picture, VEXLORA_RGB8);
    const std::uint64_t rgba = vexlora_memory_need(picture, VEXLORA_RGBA8);
    require(rgb >= pixels * 3 && rgba >= rgb && rgba >= pixels * 4);
}

std::size_t channels(vexlora_layout layout) { return layout == VEXLORA_RGBA8 ? 4 : 3; }

struct decoded {
    vexlora_status status = VEXLORA_ERROR_DAMAGED;
    std::vector<std::uint8_t> pixels;  // packed, in the layout
};

// Into the caller's bytes at a padded stride, guarded past their end, then into an image: the same.
decoded decode_both_ways(vexlora_picture* picture, vexlora_layout layout) {
    const vexlora_notes* notes = vexlora_picture_notes(picture);
    const std::size_t width = vexlora_width(picture);
    const std::size_t height = vexlora_height(picture);
    const std::size_t row = width * channels(layout);
    const std::size_t stride = row + stride_pad;
    // A picture of no pixels (the other side may be in the billions) takes no bytes.
    const bool empty = width == 0 || height == 0;
    const std::size_t size = empty ? 0 : stride * (height - 1) + row;
    std::vector<std::uint8_t> buffer(size + guard_size, guard_byte);
    std::size_t before = vexlora_notes_count(notes);
    decoded out;
    out.status = vexlora_decode(picture, layout, buffer.data(), stride, size);
    require_told(notes, before, out.status);
    for (std::size_t i = size; i < buffer.size(); ++i) {
        require(buffer[i] == guard_byte);
    }
    // Refused for its size exactly when the layout's need passes the limit.
    require((out.status == VEXLORA_ERROR_TOO_LARGE) == (vexlora_memory_need(picture, layout) > limits.max_memory));
    if (out.status == VEXLORA_OK && !empty) {
        for (std::size_t y = 0; y < height; ++y) {
            out.pixels.insert(out.pixels.end(), buffer.begin() + static_cast<std::ptrdiff_t>(y * stride),
                              buffer.begin() + static_cast<std::ptrdiff_t>(y * stride + row));
        }
    }

    before = vexlora_notes_count(notes);
    vexlora_status status = VEXLORA_ERROR_DAMAGED;
    const vexlora::image_ptr image = vexlora::decode_image(picture, layout, &status);
    require_told(notes, before, status);
    require(status == out.status && (status == VEXLORA_OK) == (image != nullptr));
    if (image) {
        require(vexlora_image_width(image.get()) == width && vexlora_image_height(image.get()) == height);
        require(vexlora_image_stride(image.get()) == row && vexlora_image_layout(image.get()) == layout);
        require(width * height == 0 || vexlora_image_pixels(image.get()) != nullptr);
        require(out.pixels.empty() ||
                std::memcmp(vexlora_image_pixels(image.get()), out.pixels.data(), out.pixels.size()) == 0);
    }
    return out;
}

// The layouts agree, but where RGBA's larger need passes the limit that RGB's is within.
void check_layouts(const vexlora_picture* picture, const decoded& rgb, const decoded& rgba) {
    if (rgba.status == VEXLORA_ERROR_TOO_LARGE) {
        return;
    }
    require(rgb.status == rgba.status);
    if (rgb.status != VEXLORA_OK) {
        return;
    }
    const std::size_t pixels = rgb.pixels.size() / 3;
    require(rgba.pixels.size() == pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        require(std::memcmp(&rgb.pixels[i * 3], &rgba.pixels[i * 4], 3) == 0);
        require(vexlora_has_alpha(picture) != 0 || rgba.pixels[i * 4 + 3] == 255);
    }
}

void read_frames(vexlora_picture* picture, const decoded& still) {
    vexlora_status status = VEXLORA_ERROR_DAMAGED;
    const std::size_t before = vexlora_notes_count(vexlora_picture_notes(picture));
    const vexlora::frames_ptr frames = vexlora::open_frames(picture, &status);
    require((status == VEXLORA_OK) == (frames != nullptr));
    require(status == VEXLORA_OK || status == VEXLORA_ERROR_TOO_LARGE);
    if (!frames) {
        require_told(vexlora_picture_notes(picture), before, status);
        return;
    }
    const std::uint32_t bound = vexlora_frame_bound(picture);
    require(vexlora_frames_count(frames.get()) == bound);
    if (std::uint64_t{bound} * vexlora_frames_memory_need(frames.get(), VEXLORA_RGB8) > frames_work) {
        return;
    }
    const vexlora_frames_source source = vexlora_frames_kind(picture);
    const std::size_t row = std::size_t{vexlora_width(picture)} * 3;
    const std::size_t height = vexlora_height(picture);
    std::vector<std::uint8_t> frame(row * height);
    const vexlora_notes* notes = vexlora_frames_notes(frames.get());
    std::uint32_t given = 0;
    for (; given < frames_to_read; ++given) {
        vexlora_duration duration{0, 0};
        const std::size_t from = vexlora_notes_count(notes);
        status = vexlora_frames_next(frames.get(), VEXLORA_RGB8, frame.data(), row, frame.size(), &duration);
        require_told(notes, from, status);
        if (status != VEXLORA_OK) {
            // Only a first frame fails; later ones end the frames.
            require(status == VEXLORA_END || given == 0);
            require(vexlora_frames_next(frames.get(), VEXLORA_RGB8, frame.data(), row, frame.size(), &duration) ==
                    VEXLORA_END);
            break;
        }
        require(duration.per_second != 0);
        require((source == VEXLORA_STILL) == (duration.count == 0));
        require(given < vexlora_frames_count(frames.get()) && vexlora_frames_count(frames.get()) <= bound);
        // The first frame is the picture.
        if (given == 0 && source != VEXLORA_CYCLING && still.status == VEXLORA_OK) {
            require(still.pixels == frame);
        }
    }
    require(given == frames_to_read || given == vexlora_frames_count(frames.get()) || given == 0);
}

void open_every_picture(const std::uint8_t* data, std::size_t size, std::uint32_t flags,
                        std::vector<decoded>& first_pass) {
    const vexlora::picture_ptr picture = vexlora::make_picture();
    require(picture != nullptr);
    const vexlora_notes* notes = vexlora_picture_notes(picture.get());
    for (std::uint32_t index = 0; index < pictures_to_open; ++index) {
        const vexlora_status status = vexlora_open(picture.get(), data, size, &limits, index, flags);
        require_told(notes, 0, status);
        if (status == VEXLORA_ERROR_INVALID_ARGUMENT) {
            require(index > 0 && std::strcmp(vexlora_kind(picture.get()), "") == 0);
            return;
        }
        if (status != VEXLORA_OK) {
            // Refused for its size, it says what it is and is never decoded.
            if (status == VEXLORA_ERROR_TOO_LARGE) {
                require(vexlora_kind(picture.get())[0] != '\0');
                const std::size_t before = vexlora_notes_count(notes);
                vexlora_status refused = VEXLORA_OK;
                require(!vexlora::decode_image(picture.get(), VEXLORA_RGB8, &refused) &&
                        refused == VEXLORA_ERROR_TOO_LARGE);
                require_told(notes, before, refused);
            } else {
                require(vexlora_width(picture.get()) == 0 && std::strcmp(vexlora_kind(picture.get()), "") == 0);
            }
            return;
        }
        read_description(picture.get(), index);
        const bool has_cut_note = [&] {
            for (std::size_t i = 0; i < vexlora_notes_count(notes); ++i) {
                if (vexlora_note_code_of(notes, i) == VEXLORA_NOTE_CUT_CHUNK) {
                    return true;
                }
            }
            return false;
        }();
        require(flags != 0 || !has_cut_note);
        const decoded rgb = decode_both_ways(picture.get(), VEXLORA_RGB8);
        const decoded rgba = decode_both_ways(picture.get(), VEXLORA_RGBA8);
        check_layouts(picture.get(), rgb, rgba);
        // A second decoding gives the same pixels.
        require(decode_both_ways(picture.get(), VEXLORA_RGB8).pixels == rgb.pixels);
        read_frames(picture.get(), rgb);
        if (flags == 0) {
            first_pass.push_back(rgb);
        } else if (!has_cut_note && index < first_pass.size()) {
            // Without a cut image chunk the flag changes nothing.
            require(first_pass[index].status == rgb.status && first_pass[index].pixels == rgb.pixels);
        }
        if (index + 1 >= vexlora_picture_count(picture.get())) {
            return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<decoded> first_pass;
    open_every_picture(data, size, 0, first_pass);
    open_every_picture(data, size, VEXLORA_READ_CUT_CHUNKS, first_pass);
    return 0;
}
