#pragma once
// A picture file's bytes to a GdkPixbuf, or the reason it cannot be one. C++
// inside, nothing thrown out: the module's C entry points call only this.
#include <cstdint>
#include <span>
#include <string>

#include <gdk-pixbuf/gdk-pixbuf.h>

// The most memory one picture may take to decode, its pixbuf included. A 4096 x
// 4096 picture of 32 planes, larger than anything the Amiga family's tools
// wrote, takes about 200 MiB; the cap leaves room for five times that, and keeps
// a viewer that opens a hostile header (65535 x 65535 is 16 GiB of RGBA) alive.
inline constexpr std::uint64_t pixbuf_memory_cap = std::uint64_t{1} << 30;

struct pixbuf_size {
    int width = 0;
    int height = 0;
};

// What the loader learns before decoding and may act on: the size gdk-pixbuf's
// size callback is told, and leave to stop there (a file-info query).
using size_decision = bool (*)(pixbuf_size size, void* context);

struct pixbuf_result {
    GdkPixbuf* pixbuf = nullptr;  // owned by the caller
    GdkPixbufError code = GDK_PIXBUF_ERROR_FAILED;
    std::string error;            // the reason, as plain text, when there is no pixbuf
    bool stopped = false;         // the size callback asked for nothing more
};

// Never throws. RGBA where the picture has alpha, RGB otherwise; the pixel
// aspect as x-dpi and y-dpi options.
pixbuf_result picture_pixbuf(std::span<const std::uint8_t> file, size_decision on_size, void* context);

struct animation_result {
    GdkPixbuf* pixbuf = nullptr;              // a still's picture (owned by the caller)
    GdkPixbufAnimation* animation = nullptr;  // or frames to play (owned by the caller)
    GdkPixbufError code = GDK_PIXBUF_ERROR_FAILED;
    std::string error;
    bool stopped = false;
};

// Never throws. An ANIM, or a still whose colours cycle, as an animation whose
// first frame is its picture; any other picture as picture_pixbuf gives it. Every
// frame is decoded here, and every frame counts against the memory cap before
// the first is decoded. A damaged animation keeps the frames before the damage.
animation_result picture_animation(std::span<const std::uint8_t> file, size_decision on_size, void* context);
