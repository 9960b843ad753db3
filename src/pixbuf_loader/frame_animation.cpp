/*
 * Registers two GObject types: an animation that owns decoded frames and a table of the times at
 * which they end, and an iterator that works out from a clock which frame is showing.
 * frame_animation_new fills the table and hands the frames over. gdk-pixbuf then asks the
 * animation for an iterator, calls advance with the time, and reads the delay and pixbuf that the
 * last advance settled. The iterator holds a reference to its animation, so the frames live at
 * least as long as it does.
 */
#include "pixbuf_loader/frame_animation.hpp"

#include <cstdint>
#include <new>
#include <utility>

// gdk-pixbuf's animation interface takes times as GTimeVal, which GLib has deprecated.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace {

struct animation_state {
    std::vector<animation_frame> frames;
    // Running totals, strictly increasing because a frame counts for at least
    // shortest_frame_milliseconds: frames of 20, 5 and 40 ms give 20, 37 and 77. The last entry is
    // the length of the loop.
    std::vector<std::int64_t> ends;  // when each frame's time is over, from the loop's start
};

struct frame_animation {
    // Must stay the first member, since GObject uses one pointer for the instance and its parent
    // part.
    GdkPixbufAnimation parent;
    // Owned by the animation and deleted in animation_finalize. GObject zero-fills new instances,
    // so it is null until frame_animation_new sets it.
    animation_state* state;
};

struct frame_animation_class {
    GdkPixbufAnimationClass parent_class;
};

struct frame_iter {
    GdkPixbufAnimationIter parent;
    frame_animation* animation;  // one reference
    std::int64_t start;          // milliseconds
    std::int64_t into_loop;      // milliseconds since the loop's start
    std::size_t current;
};

struct frame_iter_class {
    GdkPixbufAnimationIterClass parent_class;
};

GType frame_animation_type();
GType frame_iter_type();

frame_animation* as_animation(gpointer object) {
    return G_TYPE_CHECK_INSTANCE_CAST(object, frame_animation_type(), frame_animation);
}

frame_iter* as_iter(gpointer object) {
    return G_TYPE_CHECK_INSTANCE_CAST(object, frame_iter_type(), frame_iter);
}

// A null time means now. 2 s and 500000 microseconds give 2500.
std::int64_t milliseconds(const GTimeVal* time) {
    if (time == nullptr) {
        return g_get_real_time() / 1000;
    }
    return std::int64_t{time->tv_sec} * 1000 + time->tv_usec / 1000;
}

gpointer animation_parent = nullptr;
gpointer iter_parent = nullptr;

// Drops the frames' references before deleting the list that names them, and chains to the parent
// last, as the instance must not be touched after that.
void animation_finalize(GObject* object) {
    frame_animation* animation = as_animation(object);
    if (animation->state != nullptr) {
        for (const animation_frame& frame : animation->state->frames) {
            g_object_unref(frame.pixbuf);
        }
        delete animation->state;
        animation->state = nullptr;
    }
    G_OBJECT_CLASS(animation_parent)->finalize(object);
}

gboolean animation_is_static(GdkPixbufAnimation* animation) {
    return as_animation(animation)->state->frames.size() == 1 ? TRUE : FALSE;
}

// Lends the first frame without adding a reference; it stays the animation's.
GdkPixbuf* animation_static_image(GdkPixbufAnimation* animation) {
    return as_animation(animation)->state->frames.front().pixbuf;
}

void animation_size(GdkPixbufAnimation* animation, int* width, int* height) {
    GdkPixbuf* first = as_animation(animation)->state->frames.front().pixbuf;
    if (width != nullptr) {
        *width = gdk_pixbuf_get_width(first);
    }
    if (height != nullptr) {
        *height = gdk_pixbuf_get_height(first);
    }
}

// Only the animation and the start are set: into_loop and current are zero from g_object_new, so a
// new iterator shows the first frame even before any advance.
GdkPixbufAnimationIter* animation_iter(GdkPixbufAnimation* animation, const GTimeVal* start_time) {
    frame_iter* iter = as_iter(g_object_new(frame_iter_type(), nullptr));
    iter->animation = as_animation(g_object_ref(animation));
    iter->start = milliseconds(start_time);
    return &iter->parent;
}

void animation_class_init(gpointer klass, gpointer /*data*/) {
    animation_parent = g_type_class_peek_parent(klass);
    G_OBJECT_CLASS(klass)->finalize = animation_finalize;
    auto* animation_class = static_cast<GdkPixbufAnimationClass*>(klass);
    animation_class->is_static_image = animation_is_static;
    animation_class->get_static_image = animation_static_image;
    animation_class->get_size = animation_size;
    animation_class->get_iter = animation_iter;
}

void iter_finalize(GObject* object) {
    frame_iter* iter = as_iter(object);
    if (iter->animation != nullptr) {
        g_object_unref(iter->animation);
        iter->animation = nullptr;
    }
    G_OBJECT_CLASS(iter_parent)->finalize(object);
}

int iter_delay(GdkPixbufAnimationIter* base) {
    const frame_iter* iter = as_iter(base);
    const animation_state& state = *iter->animation->state;
    if (state.frames.size() == 1) {
        return -1;  // shown for ever
    }
    // Above zero, because advance leaves into_loop below the current frame's end. With ends of 20,
    // 37 and 77, 23 ms into the loop, frame 1 has 14 ms left.
    return static_cast<int>(state.ends[iter->current] - iter->into_loop);
}

GdkPixbuf* iter_pixbuf(GdkPixbufAnimationIter* base) {
    const frame_iter* iter = as_iter(base);
    return iter->animation->state->frames[iter->current].pixbuf;
}

gboolean iter_loading(GdkPixbufAnimationIter* /*iter*/) {
    return FALSE;  // every frame is decoded before the animation is handed over
}

gboolean iter_advance(GdkPixbufAnimationIter* base, const GTimeVal* current_time) {
    frame_iter* iter = as_iter(base);
    const animation_state& state = *iter->animation->state;
    const std::int64_t now = milliseconds(current_time);
    if (now < iter->start) {
        iter->start = now;  // the clock went back: start again from here
    }
    // The remainder is below the last end, so the search that follows stops within the table. A
    // start of 1000 and a time of 1100 in a 77 ms loop leave 23: past 20 but not 37, so frame 1. A
    // time equal to an end already belongs to the next frame.
    iter->into_loop = (now - iter->start) % state.ends.back();
    std::size_t frame = 0;
    while (state.ends[frame] <= iter->into_loop) {
        ++frame;
    }
    // Compares positions only, so an advance by exactly one whole loop reports no change.
    const bool changed = frame != iter->current;
    iter->current = frame;
    return changed ? TRUE : FALSE;
}

void iter_class_init(gpointer klass, gpointer /*data*/) {
    iter_parent = g_type_class_peek_parent(klass);
    G_OBJECT_CLASS(klass)->finalize = iter_finalize;
    auto* iter_class = static_cast<GdkPixbufAnimationIterClass*>(klass);
    iter_class->get_delay_time = iter_delay;
    iter_class->get_pixbuf = iter_pixbuf;
    iter_class->on_currently_loading_frame = iter_loading;
    iter_class->advance = iter_advance;
}

GType frame_animation_type() {
    static gsize type = 0;
    // One thread registers the type while others wait here; later calls skip straight to the
    // stored value.
    if (g_once_init_enter(&type) != 0) {
        const GType made = g_type_register_static_simple(
            GDK_TYPE_PIXBUF_ANIMATION, g_intern_static_string("VexloraFrameAnimation"), sizeof(frame_animation_class),
            animation_class_init, sizeof(frame_animation), nullptr, static_cast<GTypeFlags>(0));
        g_once_init_leave(&type, made);
    }
    return type;
}

GType frame_iter_type() {
    static gsize type = 0;
    if (g_once_init_enter(&type) != 0) {
        const GType made = g_type_register_static_simple(
            GDK_TYPE_PIXBUF_ANIMATION_ITER, g_intern_static_string("VexloraFrameAnimationIter"),
            sizeof(frame_iter_class), iter_class_init, sizeof(frame_iter), nullptr, static_cast<GTypeFlags>(0));
        g_once_init_leave(&type, made);
    }
    return type;
}

}  // namespace

GdkPixbufAnimation* frame_animation_new(std::vector<animation_frame>&& frames) noexcept {
    auto* state = new (std::nothrow) animation_state;
    bool filled = state != nullptr;
    if (filled) {
        // The function is noexcept, so a failed allocation has to be caught here. The reserve does
        // the allocating; the pushes then fit in its room. The frames are not moved until this has
        // succeeded, which lets the failure path still find and drop their references.
        try {
            std::int64_t end = 0;
            state->ends.reserve(frames.size());
            for (const animation_frame& frame : frames) {
                end += frame.milliseconds < shortest_frame_milliseconds ? shortest_frame_milliseconds
                                                                        : frame.milliseconds;
                state->ends.push_back(end);
            }
        } catch (const std::bad_alloc&) {
            filled = false;
        }
    }
    if (!filled) {
        for (const animation_frame& frame : frames) {
            g_object_unref(frame.pixbuf);
        }
        delete state;
        return nullptr;
    }
    state->frames = std::move(frames);
    frame_animation* animation = as_animation(g_object_new(frame_animation_type(), nullptr));
    animation->state = state;
    return &animation->parent;
}

G_GNUC_END_IGNORE_DEPRECATIONS
