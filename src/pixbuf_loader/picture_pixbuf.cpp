/*
 * Turns a file's bytes into a GdkPixbuf, or into an animation of several, by way of the vexlora
 * library. Both entries at the end open the picture under the loader's memory cap, tell its size
 * to the caller's callback and only then decode. The animation path decodes the still picture
 * first and goes on to the frames only if that worked and the file has some. Each step hands back
 * a result whose error text or stopped flag ends the work, and exceptions thrown on the way become
 * such results in the two entries. A pixbuf passes from step to step as one reference, which the
 * final result hands to the caller.
 */
#include "pixbuf_loader/picture_pixbuf.hpp"

#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pixbuf_loader/frame_animation.hpp"
#include "vexlora/vexlora.hpp"

namespace {

pixbuf_result failure(GdkPixbufError code, std::string text) {
    pixbuf_result result;
    result.code = code;
    result.error = std::move(text);
    return result;
}

// The first error among the notes is the text shown, with a general sentence in its place when no
// error was noted. The status picks only the code.
pixbuf_result failure_from(vexlora_status status, const vexlora_notes* notes) {
    std::string text = vexlora_notes_first_error(notes);
    if (text.empty()) {
        text = "The file holds no picture.";
    }
    // No default case, so a compiler that checks switches over enums can point out a status added
    // later. Those that break out share the corrupt-image code below.
    switch (status) {
        case VEXLORA_ERROR_UNSUPPORTED: return failure(GDK_PIXBUF_ERROR_UNKNOWN_TYPE, std::move(text));
        case VEXLORA_ERROR_TOO_LARGE:
        case VEXLORA_ERROR_OUT_OF_MEMORY: return failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, std::move(text));
        case VEXLORA_OK:
        case VEXLORA_END:
        case VEXLORA_ERROR_NOT_A_PICTURE:
        case VEXLORA_ERROR_DAMAGED:
        case VEXLORA_ERROR_INVALID_ARGUMENT:
        case VEXLORA_ERROR_NOT_OPEN: break;
    }
    return failure(GDK_PIXBUF_ERROR_CORRUPT_IMAGE, std::move(text));
}

// The pixel pointer goes unused because the pixels belong to the image and go with it.
void free_image(guchar* /*pixels*/, gpointer image) { vexlora_image_free(static_cast<vexlora_image*>(image)); }

// The library's image becomes the pixbuf's pixels, not a copy of them.
GdkPixbuf* adopt_image(vexlora::image_ptr image) {
    // The smart pointer keeps the image until the pixbuf exists, so a null pixbuf leaves the image
    // to be freed on return. Releasing it earlier would leak it then.
    vexlora_image* held = image.get();
    const bool alpha = vexlora_image_layout(held) == VEXLORA_RGBA8;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
        vexlora_image_pixels(held), GDK_COLORSPACE_RGB, alpha ? TRUE : FALSE, 8,
        static_cast<int>(vexlora_image_width(held)), static_cast<int>(vexlora_image_height(held)),
        static_cast<int>(vexlora_image_stride(held)), free_image, held);
    if (pixbuf != nullptr) {
        // The pixbuf owns the image from here: free_image frees it with the pixbuf.
        static_cast<void>(image.release());
    }
    return pixbuf;
}

// A pixel x_aspect wide to y_aspect high has fewer of them to the inch across.
void set_aspect_options(GdkPixbuf* pixbuf, const vexlora_picture* picture) {
    // A zero aspect gives no usable ratio and would divide by zero below; equal aspects are square
    // pixels, which need no options.
    const std::uint32_t x_aspect = vexlora_x_aspect(picture);
    const std::uint32_t y_aspect = vexlora_y_aspect(picture);
    if (x_aspect == 0 || y_aspect == 0 || x_aspect == y_aspect) {
        return;
    }
    constexpr unsigned base_dpi = 72;
    // Rounded to the nearest whole number by adding half the divisor. Aspect 10:11 gives (72 * 11
    // + 5) / 10 = 79 across against 72 down; 20:10 gives (720 + 10) / 20 = 36.
    const unsigned x_dpi = (base_dpi * y_aspect + x_aspect / 2U) / x_aspect;
    // Very wide pixels can round to 0, as 200:1 does with (72 + 100) / 200, and are then given as
    // 1.
    gdk_pixbuf_set_option(pixbuf, "x-dpi", std::to_string(x_dpi == 0 ? 1 : x_dpi).c_str());
    gdk_pixbuf_set_option(pixbuf, "y-dpi", std::to_string(base_dpi).c_str());
}

// Sizes are in bytes; the shift by 20 gives whole MiB, rounded down.
std::string loader_refusal(const char* what, std::uint64_t need) {
    return std::string("The ") + what + " needs " + std::to_string(need >> 20) + " MiB to decode, more than the loader's " +
           std::to_string(pixbuf_memory_cap >> 20) + " MiB.";
}

// Opens the picture, a download cut short shown as far as it goes. The size is told before
// any limit is applied, so that a query for it alone gets it.
pixbuf_result open_for_pixbuf(std::span<const std::uint8_t> file, vexlora_picture* picture, size_decision on_size,
                              void* context) {
    const vexlora_limits limits{pixbuf_memory_cap, 0};
    const vexlora_status status =
        vexlora_open(picture, file.data(), file.size(), &limits, 0, VEXLORA_READ_CUT_CHUNKS);
    // Too large is let through here, because the width and height are still wanted for the
    // callback. It is refused further down, once the size has been told.
    if (status != VEXLORA_OK && status != VEXLORA_ERROR_TOO_LARGE) {
        return failure_from(status, vexlora_picture_notes(picture));
    }
    const std::uint32_t width = vexlora_width(picture);
    const std::uint32_t height = vexlora_height(picture);
    // Maya IFF's 32-bit sides can pass int, which no pixbuf takes, before any size is told.
    if (width > INT_MAX || height > INT_MAX) {
        return failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                       "Image too large for a pixbuf: " + std::to_string(width) + " x " + std::to_string(height) + ".");
    }
    // No pixbuf is empty, so the size is told only for a picture that has pixels.
    if (width != 0 && height != 0 && on_size != nullptr &&
        !on_size({static_cast<int>(width), static_cast<int>(height)}, context)) {
        // The callback's refusal is no error: only the flag is set and the text stays empty, so
        // callers must test both.
        pixbuf_result stopped;
        stopped.stopped = true;
        return stopped;
    }
    // Must be the same choice as in decode_opened, or the memory need checked here would be that
    // of another layout than the one decoded.
    const vexlora_layout layout = vexlora_has_alpha(picture) != 0 ? VEXLORA_RGBA8 : VEXLORA_RGB8;
    if (status == VEXLORA_ERROR_TOO_LARGE || vexlora_memory_need(picture, layout) > pixbuf_memory_cap) {
        return failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                       loader_refusal("picture", vexlora_memory_need(picture, layout)));
    }
    // No text and no flag means go on; the pixbuf is still to be made.
    return {};
}

// Expects a picture that open_for_pixbuf has passed, since the memory cap is not checked again
// here.
pixbuf_result decode_opened(vexlora_picture* picture) {
    const vexlora_layout layout = vexlora_has_alpha(picture) != 0 ? VEXLORA_RGBA8 : VEXLORA_RGB8;
    vexlora_status status = VEXLORA_OK;
    vexlora::image_ptr image = vexlora::decode_image(picture, layout, &status);
    if (!image) {
        return failure_from(status, vexlora_picture_notes(picture));
    }
    if (vexlora_image_width(image.get()) == 0 || vexlora_image_height(image.get()) == 0) {
        // After decoding, as the converter says it: a picture without a body is that first.
        return failure(GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "Image has no pixels (width or height is 0).");
    }
    pixbuf_result result;
    result.pixbuf = adopt_image(std::move(image));
    if (result.pixbuf == nullptr) {
        return failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory for the picture.");
    }
    set_aspect_options(result.pixbuf, picture);
    return result;
}

pixbuf_result decode_to_pixbuf(std::span<const std::uint8_t> file, size_decision on_size, void* context) {
    const vexlora::picture_ptr picture = vexlora::make_picture();
    if (!picture) {
        return failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory for the picture.");
    }
    pixbuf_result opened = open_for_pixbuf(file, picture.get(), on_size, context);
    if (opened.stopped || !opened.error.empty()) {
        return opened;
    }
    return decode_opened(picture.get());
}

// The pixbuf's one reference moves along with the pointer, with no new one taken, so the still
// result must not release it afterwards.
animation_result from_still(pixbuf_result&& still) {
    animation_result result;
    result.pixbuf = still.pixbuf;
    result.code = still.code;
    result.error = std::move(still.error);
    result.stopped = still.stopped;
    return result;
}

animation_result animation_failure(GdkPixbufError code, std::string text) {
    return from_still(failure(code, std::move(text)));
}

// Rounds to the nearest millisecond: 1 at 60 per second is (1000 + 30) / 60 = 17, and 5 are 83. A
// rate of 0 is taken as 60, which also avoids a division by zero, and long times are capped so
// that the result fits an int.
int frame_milliseconds(vexlora_duration duration) {
    const std::uint64_t per_second = duration.per_second == 0 ? 60 : duration.per_second;
    const std::uint64_t time = (std::uint64_t{duration.count} * 1000 + per_second / 2) / per_second;
    return time > INT_MAX / 4 ? INT_MAX / 4 : static_cast<int>(time);
}

// Frames made so far, whose pixbufs go with this unless handed on.
struct made_frames {
    std::vector<animation_frame> frames;
    made_frames() = default;
    // A copy would release the same pixbufs a second time.
    made_frames(const made_frames&) = delete;
    made_frames& operator=(const made_frames&) = delete;
    ~made_frames() {
        for (const animation_frame& frame : frames) {
            g_object_unref(frame.pixbuf);
        }
    }
};

animation_result decode_to_animation(std::span<const std::uint8_t> file, size_decision on_size, void* context) {
    const vexlora::picture_ptr picture = vexlora::make_picture();
    if (!picture) {
        return animation_failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory for the picture.");
    }
    pixbuf_result opened = open_for_pixbuf(file, picture.get(), on_size, context);
    if (opened.stopped || !opened.error.empty()) {
        return from_still(std::move(opened));
    }
    // Only a file that is a picture is an animation: whole or in slices, the same bytes then
    // give the same picture (or the same reason), and the first frame is that picture.
    pixbuf_result still = decode_opened(picture.get());
    if (still.pixbuf == nullptr || vexlora_frames_kind(picture.get()) == VEXLORA_STILL) {
        return from_still(std::move(still));
    }
    // Owns the still's reference from here on, so every return below drops it; still.pixbuf is
    // then only borrowed.
    const std::unique_ptr<GdkPixbuf, void (*)(gpointer)> still_owner(still.pixbuf, g_object_unref);
    vexlora_status status = VEXLORA_OK;
    const vexlora::frames_ptr frames = vexlora::open_frames(picture.get(), &status);
    if (!frames) {
        return animation_failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory for the picture.");
    }
    const std::uint32_t width = vexlora_width(picture.get());
    const std::uint32_t height = vexlora_height(picture.get());
    // The most frames there can be, each a pixbuf of RGBA at most, beside the reader's own buffers.
    const std::uint64_t most_frames = vexlora_frames_count(frames.get());
    // Cannot overflow: open_for_pixbuf has held both sides to INT_MAX, and four times the square
    // of that is below 2^64.
    const std::uint64_t frame_bytes = std::uint64_t{width} * height * 4;
    const std::uint64_t decoding = vexlora_frames_memory_need(frames.get(), VEXLORA_RGB8);
    // Dividing first finds out whether the product and sum would pass 64 bits; if so the need
    // becomes the largest value instead of wrapping round to a small one. Fifty frames of 320 x
    // 200 add 256,000 * 50 = 12,800,000 bytes to the reader's own need.
    const std::uint64_t need = most_frames != 0 && frame_bytes > (UINT64_MAX - decoding) / most_frames
                                   ? UINT64_MAX
                                   : decoding + frame_bytes * most_frames;
    if (need > pixbuf_memory_cap) {
        return animation_failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, loader_refusal("animation", need));
    }
    made_frames made;
    // Reserved after the cap check, so the count is no longer unbounded. The loop stops at this
    // count, so push_back never has to grow the vector and cannot throw while a new pixbuf has no
    // owner yet.
    made.frames.reserve(static_cast<std::size_t>(most_frames));
    while (made.frames.size() < most_frames) {
        vexlora_image* image = nullptr;
        vexlora_duration duration{0, 1};
        // The end of the frames and a frame that fails both stop the loop, and the frames made
        // before it are kept.
        if (vexlora_frames_next_image(frames.get(), VEXLORA_RGB8, &image, &duration) != VEXLORA_OK) {
            break;
        }
        // The image gets an owner at once, so it is freed even if no pixbuf can be made of it.
        GdkPixbuf* pixbuf = adopt_image(vexlora::image_ptr(image));
        if (pixbuf == nullptr) {
            return animation_failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory for the picture.");
        }
        set_aspect_options(pixbuf, picture.get());
        made.frames.push_back({pixbuf, frame_milliseconds(duration)});
    }
    animation_result result;
    // The still has decoded, so an animation that gives less than two frames is shown as that still.
    if (made.frames.size() < 2) {
        // The result needs a reference of its own, as still_owner drops the other on return. A
        // single frame already made is released by made.
        result.pixbuf = static_cast<GdkPixbuf*>(g_object_ref(still.pixbuf));
        return result;
    }
    result.animation = frame_animation_new(std::move(made.frames));
    // The call has taken the references even if it failed, and an rvalue reference need not leave
    // the vector empty. Without this, the destructor would release the pixbufs a second time.
    made.frames.clear();
    if (result.animation == nullptr) {
        return animation_failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory for the picture.");
    }
    return result;
}

}  // namespace

// The callback may be null, in which case the size is told to nobody and decoding goes ahead.
pixbuf_result picture_pixbuf(std::span<const std::uint8_t> file, size_decision on_size, void* context) {
    try {
        return decode_to_pixbuf(file, on_size, context);
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, its base class, so that lack of memory keeps its own code.
        return failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory for the picture.");
    } catch (const std::exception& thrown) {
        return failure(GDK_PIXBUF_ERROR_FAILED, thrown.what());
    } catch (...) {
        return failure(GDK_PIXBUF_ERROR_FAILED, "The picture could not be decoded.");
    }
}

// On success the result holds either an animation or, for a file with fewer than two usable
// frames, a plain pixbuf, so the caller must look at both.
animation_result picture_animation(std::span<const std::uint8_t> file, size_decision on_size, void* context) {
    try {
        return decode_to_animation(file, on_size, context);
    } catch (const std::bad_alloc&) {
        return animation_failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory for the picture.");
    } catch (const std::exception& thrown) {
        return animation_failure(GDK_PIXBUF_ERROR_FAILED, thrown.what());
    } catch (...) {
        return animation_failure(GDK_PIXBUF_ERROR_FAILED, "The picture could not be decoded.");
    }
}
