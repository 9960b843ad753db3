#pragma once
// A GdkPixbufAnimation of decoded frames, each shown for its own time, looping.
// gdk-pixbuf's GdkPixbufSimpleAnim has one rate for every frame, which an ANIM's
// frames do not share. The frames are whole pixbufs, made before the animation.
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

struct animation_frame {
    GdkPixbuf* pixbuf = nullptr;  // one reference, the animation's once it is made
    int milliseconds = 0;
};

// The shortest time a frame is shown: one display frame of an NTSC Amiga, since
// no player showed a frame for less, and a frame of no time would never be seen.
inline constexpr int shortest_frame_milliseconds = 17;

// Takes the frames' references, also when it fails. At least one frame, all of
// one size. Nothing (the references dropped) when there is no memory for it.
GdkPixbufAnimation* frame_animation_new(std::vector<animation_frame>&& frames) noexcept;
