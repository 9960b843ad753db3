// libFuzzer target: arbitrary bytes through the gdk-pixbuf loader module's own
// entry points, as gdk-pixbuf calls them: the incremental interface fed in
// slices whose lengths the input's own bytes choose (so the picture seeds serve
// as they are), then the whole-file load, then the whole file as an animation
// played through every frame.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "pixbuf_loader/pixbuf_module.hpp"

namespace {

// Pictures past this are declined at the size callback, as a file-info query
// does, so the fuzzer spends its time on structure rather than on big buffers.
constexpr std::int64_t most_pixels = std::int64_t{1} << 20;
// An animation holds all its frames: smaller pictures keep a few hundred frames cheap.
constexpr std::int64_t most_animation_pixels = std::int64_t{1} << 16;

struct load_state {
    int width = 0;
    int height = 0;
    bool declined = false;
    int prepared = 0;
    int updated = 0;
};

void on_size(gint* width, gint* height, gpointer data) {
    auto* state = static_cast<load_state*>(data);
    if (*width <= 0 || *height <= 0) {
        std::abort();  // a pixbuf cannot be empty: the loader must refuse first
    }
    state->width = *width;
    state->height = *height;
    if (std::int64_t{*width} * *height > most_pixels) {
        state->declined = true;
        *width = 0;
        *height = 0;
    }
}

void check_pixbuf(const GdkPixbuf* pixbuf, const load_state& state) {
    if (gdk_pixbuf_get_width(pixbuf) != state.width || gdk_pixbuf_get_height(pixbuf) != state.height) {
        std::abort();
    }
    // Every byte is read, so a pixbuf whose buffer is short fails under AddressSanitizer.
    const gsize length = gdk_pixbuf_get_byte_length(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    unsigned sum = 0;
    for (gsize i = 0; i < length; ++i) {
        sum += pixels[i];
    }
    static volatile unsigned sink = 0;
    sink = sink + sum;
}

void on_prepared(GdkPixbuf* pixbuf, GdkPixbufAnimation* animation, gpointer data) {
    auto* state = static_cast<load_state*>(data);
    ++state->prepared;
    check_pixbuf(pixbuf, *state);
    if (animation != nullptr && gdk_pixbuf_animation_get_static_image(animation) != pixbuf) {
        std::abort();  // the picture handed over is the animation's first frame
    }
}

void on_updated(GdkPixbuf* /*pixbuf*/, int x, int y, int width, int height, gpointer data) {
    auto* state = static_cast<load_state*>(data);
    ++state->updated;
    if (x != 0 || y != 0 || width != state->width || height != state->height) {
        std::abort();
    }
}

void check_error(GError* error) {
    if (error == nullptr || error->domain != GDK_PIXBUF_ERROR || error->message == nullptr ||
        error->message[0] == '\0') {
        std::abort();  // a failure must say why, in gdk-pixbuf's domain
    }
    g_error_free(error);
}

// Slices of 1 to 256 bytes: each one byte longer than a byte of the file picked by where it starts.
load_state load_in_slices(const GdkPixbufModule& module, std::span<const std::uint8_t> file) {
    load_state state;
    GError* error = nullptr;
    gpointer context = module.begin_load(on_size, on_prepared, on_updated, &state, &error);
    if (context == nullptr) {
        std::abort();
    }
    std::size_t at = 0;
    bool fed = true;
    while (at < file.size() && fed) {
        const std::size_t slice = std::size_t{file[(at * 31 + 7) % file.size()]} + 1;
        const std::size_t count = std::min(slice, file.size() - at);
        fed = module.load_increment(context, file.data() + at, static_cast<guint>(count), &error) != 0;
        at += count;
    }
    if (!fed) {
        check_error(error);
        error = nullptr;
    }
    const bool done = module.stop_load(context, fed ? &error : nullptr) != 0;
    if (fed && !done) {
        check_error(error);
    } else if (fed && !state.declined && (state.prepared != 1 || state.updated != 1)) {
        std::abort();  // a load that succeeded hands over exactly one picture
    }
    return state;
}

void load_whole(const GdkPixbufModule& module, std::span<const std::uint8_t> file, const load_state& sliced) {
    if (sliced.declined || file.empty()) {
        return;
    }
    FILE* stream = fmemopen(const_cast<std::uint8_t*>(file.data()), file.size(), "rb");
    if (stream == nullptr) {
        return;
    }
    GError* error = nullptr;
    GdkPixbuf* pixbuf = module.load(stream, &error);
    std::fclose(stream);
    if (pixbuf == nullptr) {
        check_error(error);
        if (sliced.prepared != 0) {
            std::abort();  // the same bytes, whole or sliced, are the same picture
        }
        return;
    }
    if (sliced.prepared != 1) {
        std::abort();
    }
    check_pixbuf(pixbuf, sliced);
    g_object_unref(pixbuf);
}

// gdk-pixbuf's animation interface takes times as GTimeVal, which GLib has deprecated.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

// Every frame once round the loop and back to the first, each of the picture's size.
void play(GdkPixbufAnimation* animation, const load_state& sliced) {
    if (gdk_pixbuf_animation_get_width(animation) != sliced.width ||
        gdk_pixbuf_animation_get_height(animation) != sliced.height) {
        std::abort();
    }
    GTimeVal now{100, 0};
    GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &now);
    GdkPixbuf* first = gdk_pixbuf_animation_iter_get_pixbuf(iter);
    if (first != gdk_pixbuf_animation_get_static_image(animation)) {
        std::abort();
    }
    for (int step = 0; step < 1000; ++step) {
        check_pixbuf(gdk_pixbuf_animation_iter_get_pixbuf(iter), sliced);
        const int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
        if (delay < 0) {
            if (gdk_pixbuf_animation_is_static_image(animation) == 0) {
                std::abort();  // only a still is shown for ever
            }
            break;
        }
        if (delay == 0) {
            std::abort();  // a frame that is never seen
        }
        g_time_val_add(&now, glong{delay} * 1000);
        if (gdk_pixbuf_animation_iter_advance(iter, &now) == 0) {
            std::abort();  // at the end of its time a frame gives way to the next
        }
        if (gdk_pixbuf_animation_iter_get_pixbuf(iter) == first) {
            break;
        }
    }
    g_object_unref(iter);
}

G_GNUC_END_IGNORE_DEPRECATIONS

void load_animation(const GdkPixbufModule& module, std::span<const std::uint8_t> file, const load_state& sliced) {
    if (sliced.declined || file.empty() || std::int64_t{sliced.width} * sliced.height > most_animation_pixels) {
        return;
    }
    FILE* stream = fmemopen(const_cast<std::uint8_t*>(file.data()), file.size(), "rb");
    if (stream == nullptr) {
        return;
    }
    GError* error = nullptr;
    GdkPixbufAnimation* animation = module.load_animation(stream, &error);
    std::fclose(stream);
    if (animation == nullptr) {
        check_error(error);
        if (sliced.prepared != 0) {
            std::abort();  // what loads as a picture loads as an animation
        }
        return;
    }
    if (sliced.prepared != 1) {
        std::abort();
    }
    play(animation, sliced);
    g_object_unref(animation);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static GdkPixbufModule module = [] {
        GdkPixbufModule filled{};
        pixbuf_fill_vtable(&filled);
        return filled;
    }();
    const std::span<const std::uint8_t> file(data, size);
    const load_state sliced = load_in_slices(module, file);
    load_whole(module, file, sliced);
    load_animation(module, file, sliced);
    return 0;
}
