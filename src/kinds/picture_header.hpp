#pragma once
// What a picture's header chunks say, read before any big buffer exists.
#include <cstddef>
#include <cstdint>

#include "ilbm/bitmap_header.hpp"

// How a DEEP pixel is laid out: which bytes carry red, green and blue.
struct deep_layout {
    std::uint16_t compression = 0;  // 0 none, 1 pixel runs, 5 TVDC deltas
    std::size_t element_count = 0;
    std::size_t pixel_bytes = 0;
    bool wide_elements = false;     // any element of 16 bits
    std::size_t red_at = 0;         // byte offsets within a pixel: the high byte of a 16-bit element
    std::size_t green_at = 0;
    std::size_t blue_at = 0;
    bool has_alpha = false;         // an alpha element (type 4 or 17), at alpha_at
    std::size_t alpha_at = 0;
};

// How an RGFX pixel is stored.
struct rgfx_layout {
    std::uint32_t pixel_type = 0;  // the low bits of bitmapType: 0x001 chunky ... 0x200 float ARGB
    std::size_t pixel_bytes = 0;
    bool zlib = false;
    bool alpha_inverted = false;   // alpha runs from opaque at 0 to transparent at the top
};

// What a front end asks of decoding beyond the RGB pixels.
struct decode_options {
    bool alpha = false;  // the alpha bytes too, where the picture has any
};

struct picture_header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t working_bytes = 0;  // what decoding holds beside the pixels, at most
    std::uint64_t alpha_working_bytes = 0;  // and beside those when it gives alpha
    // The pixel's width to its height as the file gives it; 0 when it does not.
    std::uint16_t x_aspect = 0;
    std::uint16_t y_aspect = 0;
    // The picture has a mask, a transparent colour or an alpha channel, which
    // decoding gives as its alpha bytes when asked.
    bool has_alpha = false;
    bitmap_header bitmap;             // every kind but DEEP
    deep_layout deep;
    rgfx_layout rgfx;
};
