/*
 * Turns the bytes of an IFF file into a GdkPixbuf or a looping animation, and reports failure as a
 * code and text in the result. A still goes through header, size callback, memory check and
 * decoding, in that order, so a refusal comes before the big buffers. An animation first decodes
 * the same file as a still, which settles whether it is readable at all, and then makes a pixbuf
 * of each frame. The two entry points at the end turn exceptions thrown on the way into error
 * results.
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

#include "library/picture_library.hpp"
#include "pixbuf_loader/frame_animation.hpp"

namespace {

pixbuf_result failure(GdkPixbufError code, std::string text) {
    pixbuf_result result;
    result.code = code;
    result.error = std::move(text);
    return result;
}

// Code and text both come from the first error, so they describe the same note: a warning followed
// by an unsupported error gives UNKNOWN_TYPE. With no error in the list the code is CORRUPT_IMAGE
// and the fallback text is used.
pixbuf_result failure_from(const note_list& notes) {
    std::string text = first_error(notes);
    bool unsupported = false;
    for (const note& noted : notes) {
        if (noted.severity == note_severity::error) {
            unsupported = noted.code == note_code::unsupported;
            break;
        }
    }
    return failure(unsupported ? GDK_PIXBUF_ERROR_UNKNOWN_TYPE : GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
                   text.empty() ? std::string("The file holds no picture.") : std::move(text));
}

// What the pixbuf adds to decode_memory_need. A 320 x 200 picture with alpha adds 256000 bytes.
// The product starts from a 64-bit width so that it is not cut to 32 bits.
std::uint64_t pixbuf_bytes(const picture_header& header) {
    // An RGB picture's pixels become the pixbuf's; RGBA ones are copied into it.
    return header.has_alpha ? std::uint64_t{header.width} * header.height * 4 : 0;
}

// Called by gdk-pixbuf when the pixbuf dies. The pixels belong to the rgb_image, so deleting that
// frees both.
void free_picture(guchar* /*pixels*/, gpointer picture) {
    delete static_cast<rgb_image*>(picture);
}

// Hands the decoded buffer to the pixbuf without copying it. The image moves to the heap first,
// because the pixbuf goes on pointing into its pixels after this function returns. Rows are
// packed, hence a stride of width * 3.
GdkPixbuf* rgb_pixbuf(rgb_image&& pixels) {
    auto owned = std::make_unique<rgb_image>(std::move(pixels));
    const int width = static_cast<int>(owned->width);
    const int height = static_cast<int>(owned->height);
    guchar* data = owned->pixels.data();
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_data(data, GDK_COLORSPACE_RGB, FALSE, 8, width, height, width * 3, free_picture, owned.get());
    // Until this point the unique_ptr still owns the image, so a failed creation frees it.
    if (pixbuf != nullptr) {
        // The pixbuf owns the picture from here: free_picture deletes it with the pixbuf.
        static_cast<void>(owned.release());
    }
    return pixbuf;
}

GdkPixbuf* rgba_pixbuf(const rgb_image& pixels) {
    const int width = static_cast<int>(pixels.width);
    const int height = static_cast<int>(pixels.height);
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    if (pixbuf == nullptr) {
        return nullptr;
    }
    // gdk-pixbuf may pad its rows, so output rows step by its stride while the packed source steps
    // by width. Pixel 2 of a row reads RGB bytes 6 to 8 and alpha byte 2, and writes bytes 8 to
    // 11.
    const std::size_t stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    guchar* out = gdk_pixbuf_get_pixels(pixbuf);
    const std::size_t row_pixels = pixels.width;
    for (std::size_t y = 0; y < pixels.height; ++y) {
        const std::uint8_t* rgb = pixels.pixels.data() + y * row_pixels * 3;
        const std::uint8_t* alpha = pixels.alpha.data() + y * row_pixels;
        guchar* row = out + y * stride;
        for (std::size_t x = 0; x < row_pixels; ++x) {
            row[4 * x] = rgb[3 * x];
            row[4 * x + 1] = rgb[3 * x + 1];
            row[4 * x + 2] = rgb[3 * x + 2];
            row[4 * x + 3] = alpha[x];
        }
    }
    return pixbuf;
}

// A pixel x_aspect wide to y_aspect high has fewer of them to the inch across.
void set_aspect_options(GdkPixbuf* pixbuf, const picture_header& header) {
    // A zero side says nothing about the shape and would divide by zero below; equal sides are
    // square pixels, which need no options.
    if (header.x_aspect == 0 || header.y_aspect == 0 || header.x_aspect == header.y_aspect) {
        return;
    }
    constexpr unsigned base_dpi = 72;
    // Adding half the divisor rounds to nearest: an aspect of 10:11 gives (792 + 5) / 10 = 79
    // across against 72 down.
    const unsigned x_dpi = (base_dpi * header.y_aspect + header.x_aspect / 2U) / header.x_aspect;
    // Very wide pixels can round down to 0, as 200:1 does, and are then given as 1.
    gdk_pixbuf_set_option(pixbuf, "x-dpi", std::to_string(x_dpi == 0 ? 1 : x_dpi).c_str());
    gdk_pixbuf_set_option(pixbuf, "y-dpi", std::to_string(base_dpi).c_str());
}

// The order of the checks matters: the int range comes before the casts for the callback, and the
// callback comes before the memory check, so a caller may learn the size of a picture that is then
// refused.
pixbuf_result decode_to_pixbuf(std::span<const std::uint8_t> file, size_decision on_size, void* context) {
    note_list notes;
    const std::optional<opened_picture> picture = open_picture(file, notes);
    if (!picture) {
        return failure_from(notes);
    }
    const picture_header& header = picture->header;
    // Maya IFF's 32-bit sides can pass int, which no pixbuf takes, before any size is told.
    if (header.width > INT_MAX || header.height > INT_MAX) {
        return failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Image too large for a pixbuf: " +
                                                                 std::to_string(header.width) + " x " +
                                                                 std::to_string(header.height) + ".");
    }
    const bool empty = header.width == 0 || header.height == 0;
    // No pixbuf is empty, so the size is told only for a picture that has pixels.
    if (!empty && on_size != nullptr &&
        !on_size({static_cast<int>(header.width), static_cast<int>(header.height)}, context)) {
        // Stopping is the caller's choice, so the result carries neither a pixbuf nor an error
        // text, only the flag.
        pixbuf_result stopped;
        stopped.stopped = true;
        return stopped;
    }
    const decode_options options{.alpha = true};
    const std::uint64_t decoding = decode_memory_need(*picture, options);
    const std::uint64_t copying = pixbuf_bytes(header);
    // Sums that would wrap are held at UINT64_MAX, so a huge picture cannot come out as a small
    // need and pass the cap.
    const std::uint64_t need = decoding > UINT64_MAX - copying ? UINT64_MAX : decoding + copying;
    if (need > pixbuf_memory_cap) {
        return failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                       "The picture needs " + std::to_string(need >> 20) + " MiB to decode, more than the loader's " +
                           std::to_string(pixbuf_memory_cap >> 20) + " MiB.");
    }
    std::optional<rgb_image> pixels = decode_picture(*picture, options, notes);
    if (!pixels) {
        return failure_from(notes);
    }
    if (empty) {
        // After decoding, as the converter says it: a picture without a body is that first.
        return failure(GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "Image has no pixels (width or height is 0).");
    }
    pixbuf_result result;
    // The decoded alpha, not the header, picks the path: without it the buffer is handed over,
    // with it the two planes are woven into a new RGBA pixbuf.
    result.pixbuf = pixels->alpha.empty() ? rgb_pixbuf(std::move(*pixels)) : rgba_pixbuf(*pixels);
    if (result.pixbuf == nullptr) {
        return failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory for the picture.");
    }
    set_aspect_options(result.pixbuf, header);
    return result;
}

// Carries a still's outcome over unchanged, error and stop flag included; the pixbuf's reference
// goes with the pointer.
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

// Rounds to the nearest millisecond: 5 ticks at 60 a second give 5030 / 60 = 83. A rate of 0 is
// read as 60, and the upper limit keeps the result inside an int.
int frame_milliseconds(frame_duration duration) {
    const std::uint64_t per_second = duration.per_second == 0 ? 60 : duration.per_second;
    const std::uint64_t time = (std::uint64_t{duration.count} * 1000 + per_second / 2) / per_second;
    return time > INT_MAX / 4 ? INT_MAX / 4 : static_cast<int>(time);
}

// Frames made so far, whose pixbufs go with this unless handed on.
struct made_frames {
    std::vector<animation_frame> frames;
    made_frames() = default;
    // A copy would drop the same references a second time.
    made_frames(const made_frames&) = delete;
    made_frames& operator=(const made_frames&) = delete;
    ~made_frames() {
        for (const animation_frame& frame : frames) {
            g_object_unref(frame.pixbuf);
        }
    }
};

animation_result decode_to_animation(std::span<const std::uint8_t> file, size_decision on_size, void* context) {
    note_list notes;
    std::optional<picture_frames> frames = open_frames(file, notes);
    // Files that cannot be opened as frames also go this way, so their error comes from the still
    // decoder. Either path calls decode_to_pixbuf once, so the size callback runs at most once.
    if (!frames || frames->source == frames_source::still) {
        return from_still(decode_to_pixbuf(file, on_size, context));
    }
    // Only a file that is a picture is an animation: whole or in slices, the same bytes then
    // give the same picture (or the same reason), and the first frame is that picture.
    pixbuf_result still = decode_to_pixbuf(file, on_size, context);
    if (still.pixbuf == nullptr) {
        return from_still(std::move(still));
    }
    // Holds the still's reference through every return below, including those by exception.
    const std::unique_ptr<GdkPixbuf, void (*)(gpointer)> still_owner(still.pixbuf, g_object_unref);
    const picture_header& header = frames->picture.header;
    // The most frames there can be, each a pixbuf of RGBA at most, beside the decoder's own buffers.
    const std::uint64_t most_frames = frame_count(*frames);
    const std::uint64_t frame_bytes = std::uint64_t{header.width} * header.height * 4;
    const std::uint64_t decoding = frames_memory_need(*frames);
    // Dividing the room left after decoding tests the product for overflow without computing it.
    // The test for zero frames protects the division.
    const std::uint64_t need = most_frames != 0 && frame_bytes > (UINT64_MAX - decoding) / most_frames
                                   ? UINT64_MAX
                                   : decoding + frame_bytes * most_frames;
    if (need > pixbuf_memory_cap) {
        return animation_failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                                 "The animation needs " + std::to_string(need >> 20) +
                                     " MiB to decode, more than the loader's " +
                                     std::to_string(pixbuf_memory_cap >> 20) + " MiB.");
    }
    made_frames made;
    // With the room made now, the push in the loop does not allocate, so it cannot throw while a
    // new pixbuf is not yet owned by the list.
    made.frames.reserve(static_cast<std::size_t>(most_frames));
    // The memory check covered this many frames and no more. An early end, whether the last frame
    // or a damaged one, keeps the frames made before it.
    while (made.frames.size() < most_frames) {
        std::optional<picture_frame> frame = next_frame(*frames, notes);
        if (!frame) {
            break;
        }
        if (frame->image.width != header.width || frame->image.height != header.height) {
            break;  // no animation changes its size: a frame that does is damage
        }
        const int milliseconds = frame_milliseconds(frame->duration);
        GdkPixbuf* pixbuf =
            frame->image.alpha.empty() ? rgb_pixbuf(std::move(frame->image)) : rgba_pixbuf(frame->image);
        if (pixbuf == nullptr) {
            return animation_failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory for the picture.");
        }
        set_aspect_options(pixbuf, header);
        made.frames.push_back({pixbuf, milliseconds});
    }
    animation_result result;
    // The still has decoded, so an animation that gives less than two frames is shown as that still.
    if (made.frames.size() < 2) {
        // still_owner drops its own reference on return, so the result needs another.
        result.pixbuf = static_cast<GdkPixbuf*>(g_object_ref(still.pixbuf));
        return result;
    }
    result.animation = frame_animation_new(std::move(made.frames));
    // frame_animation_new has taken the references, or dropped them if it failed. Anything still
    // listed here would be released a second time by the destructor.
    made.frames.clear();
    if (result.animation == nullptr) {
        return animation_failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory for the picture.");
    }
    return result;
}

}  // namespace

// bad_alloc is caught ahead of std::exception, its base, so that running out of memory keeps its
// own code.
pixbuf_result picture_pixbuf(std::span<const std::uint8_t> file, size_decision on_size, void* context) {
    try {
        return decode_to_pixbuf(file, on_size, context);
    } catch (const std::bad_alloc&) {
        return failure(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory for the picture.");
    } catch (const std::exception& thrown) {
        return failure(GDK_PIXBUF_ERROR_FAILED, thrown.what());
    } catch (...) {
        return failure(GDK_PIXBUF_ERROR_FAILED, "The picture could not be decoded.");
    }
}

// Frames already made are released as the stack unwinds, before the failure result is built.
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
