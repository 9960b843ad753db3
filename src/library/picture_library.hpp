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

#include "iff/picture_form.hpp"
#include "image/rgb_image.hpp"
#include "kinds/picture_header.hpp"
#include "kinds/picture_kinds.hpp"
#include "notes/notes.hpp"

// A picture found in a file and its header read; it points into the file's bytes,
// which must outlive it.
struct opened_picture {
    picture_kind kind = picture_kind::ilbm;
    picture_form form;
    picture_header header;
};

// Finds the picture in the file and reads its header, without any big buffer.
// Nothing, with an error note, when the file holds no picture that can be read.
std::optional<opened_picture> open_picture(std::span<const std::uint8_t> file, note_list& notes);

// The most decoding holds at once: the pixels (and alpha when asked) and the decoder's own buffers.
std::uint64_t decode_memory_need(const opened_picture& picture, const decode_options& options = {});

// Width x height x 3 bytes of RGB, and with `options.alpha` the alpha bytes of a
// picture that has them, or nothing with an error note. Passes on the standard
// library's exceptions (std::bad_alloc): callers that must not throw catch them.
std::optional<rgb_image> decode_picture(const opened_picture& picture, const decode_options& options,
                                        note_list& notes);
std::optional<rgb_image> decode_picture(const opened_picture& picture, note_list& notes);
