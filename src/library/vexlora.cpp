// The C face over the library: handles, limits, statuses and notes as values; no
// exception leaves a function of this file.
#include "vexlora/vexlora.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "iff/text_chunks.hpp"
#include "library/picture_library.hpp"
#include "library/vexlora_notes.hpp"

using namespace vexlora::detail;

// Wraps the library's opening, decoding and frame reading in C functions that work on opaque
// handles. Opening stores a view of the caller's bytes with the header, texts and frames found in
// them, and decoding and frame readers then start from that handle. Decoding checks the limits,
// lets target_in choose where the decoder writes, and has finish_layout bring the result to the
// asked layout and stride. Throwing work there runs inside guarded, which makes a status and a
// note of an exception. A frame reader points back at its picture, so the picture and the file
// bytes must outlive it.
struct vexlora_picture {
    // A view, not a copy: the caller's bytes must stay in place for as long as the picture is
    // decoded or its frames are read.
    std::span<const std::uint8_t> file;
    // Zero in either limit switches that limit off; what the machine can address still bounds the
    // memory.
    vexlora_limits limits{VEXLORA_DEFAULT_MAX_MEMORY, 0};
    // Counting, opening and finding frames are all given this same flag, so that a picture index
    // means the same picture in each of them.
    bool keep_cut_image = false;
    // Also set when the limits refuse the picture: the header getters then answer, while `frames`
    // stays empty.
    std::optional<opened_picture> opened;
    std::optional<picture_frames> frames;  // found at open, before any of them is decoded
    note_list frames_notes;                // what finding them said, for their reader
    std::vector<std::pair<std::string, std::string>> texts;
    std::uint32_t index = 0;
    // Mutable so that vexlora_picture_count, which takes a const handle, can keep the result of
    // its walk. Opening with an index other than 0 fills it too.
    mutable std::optional<std::uint32_t> count;  // walked only when asked
    vexlora_notes notes;
};

// Rows are packed, so the stride is not stored: vexlora_image_stride works it out from the width
// and the layout.
struct vexlora_image {
    byte_buffer bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    vexlora_layout layout = VEXLORA_RGB8;
};

// Holds its own copy of the picture's frames: reading advances this copy, and the one in the
// picture stays as it was found at open.
struct vexlora_frames {
    // Not owned. The limits are read through it again for every frame.
    const vexlora_picture* picture = nullptr;
    picture_frames frames;
    vexlora_notes notes;
    // Set as soon as no further frame comes, be it the end or a failure; later calls answer
    // VEXLORA_END without decoding.
    bool ended = false;
};

// vexlora_note_code_of casts the C++ code straight to the C one, so both enums must number their
// codes alike. A code slipped in before one of these in only one enum stops the build.
static_assert(static_cast<int>(note_code::internal) == VEXLORA_NOTE_INTERNAL);
static_assert(static_cast<int>(note_code::cut_chunk) == VEXLORA_NOTE_CUT_CHUNK);
static_assert(static_cast<int>(note_code::empty_rows) == VEXLORA_NOTE_EMPTY_ROWS);
static_assert(static_cast<int>(note_severity::error) == VEXLORA_ERROR);

namespace {

constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;
// Doubles as the mark for a need too large to count: plus stops at it, and within_limits puts it
// in words instead of MiB.
constexpr std::uint64_t unbounded = std::numeric_limits<std::uint64_t>::max();

std::string mebibytes(std::uint64_t bytes) {
    // Rounds up, so 1 byte reads as 1 MiB and 1,048,577 bytes as 2 MiB. Adding after the division
    // cannot wrap, even for the largest value.
    return std::to_string(bytes / mebibyte + (bytes % mebibyte != 0 ? 1 : 0)) + " MiB";
}

std::string picture_size(const picture_header& header) {
    return std::to_string(header.width) + " x " + std::to_string(header.height);
}

// The status of the first error noted from `from` on.
vexlora_status status_of(const note_list& notes, std::size_t from) {
    // Callers pass the list's size from before the decoder ran, so an error left by an earlier
    // call on the same handle does not decide this call's status.
    for (std::size_t i = from; i < notes.size(); ++i) {
        if (notes[i].severity != note_severity::error) {
            continue;
        }
        switch (notes[i].code) {
            case note_code::not_a_picture: return VEXLORA_ERROR_NOT_A_PICTURE;
            case note_code::unsupported: return VEXLORA_ERROR_UNSUPPORTED;
            case note_code::too_large: return VEXLORA_ERROR_TOO_LARGE;
            case note_code::out_of_memory: return VEXLORA_ERROR_OUT_OF_MEMORY;
            // Codes without a C status of their own all come out as damage.
            case note_code::general:
            case note_code::missing_chunk:
            case note_code::damaged_line_palette:
            case note_code::empty_rows:
            case note_code::cut_chunk:
            case note_code::internal: return VEXLORA_ERROR_DAMAGED;
        }
    }
    // Reached when a call failed with nothing but warnings, or no note at all: the failure still
    // needs a status.
    return VEXLORA_ERROR_DAMAGED;
}

// Notes and returns in one step, so that a refusal is a single return statement at the caller.
vexlora_status fail(note_list& notes, vexlora_status status, std::string text, note_code code) {
    note_error(notes, std::move(text), code);
    return status;
}

// Runs `work`, turning what it throws into an error note and a status.
template <typename Work>
vexlora_status guarded(note_list& notes, Work&& work) noexcept {
    // The function is noexcept, so an exception that slipped past these handlers would end the
    // program. std::bad_alloc is caught first because it is a std::exception as well and would
    // otherwise be reported as damage.
    try {
        return work();
    } catch (const std::bad_alloc&) {
        // Adding the note allocates and can itself throw; the status then goes out without a note.
        try {
            return fail(notes, VEXLORA_ERROR_OUT_OF_MEMORY, "Out of memory.", note_code::out_of_memory);
        } catch (...) {
            return VEXLORA_ERROR_OUT_OF_MEMORY;
        }
    } catch (const std::exception& thrown) {
        // Copying the message may run out of memory, hence the different status in the inner
        // handler.
        try {
            return fail(notes, VEXLORA_ERROR_DAMAGED, thrown.what(), note_code::internal);
        } catch (...) {
            return VEXLORA_ERROR_OUT_OF_MEMORY;
        }
    } catch (...) {
        try {
            return fail(notes, VEXLORA_ERROR_DAMAGED, "Unknown exception occurred.", note_code::internal);
        } catch (...) {
            return VEXLORA_ERROR_OUT_OF_MEMORY;
        }
    }
}

// Any value but VEXLORA_RGBA8 counts as three channels, so a caller's layout has to pass
// valid_layout before it gets here.
std::size_t channels_of(vexlora_layout layout) { return layout == VEXLORA_RGBA8 ? 4 : 3; }

// What a C caller gave for an enum parameter, as the int it is: C allows any int there, while
// loading a value outside the C++ enum's range is undefined (and may be assumed away).
template <typename Enum>
int raw_value(const Enum& given) {
    // The copy below fills one int from the whole enum, which holds only where enums are as wide
    // as int; a build with shorter enums stops here.
    static_assert(sizeof(Enum) == sizeof(int));
    int raw = 0;
    // Copying the bytes reads the value without ever loading it as the enum.
    std::memcpy(&raw, &given, sizeof raw);
    return raw;
}

// Taken by reference, so that a bad layout is checked before it is ever loaded as the enum.
bool valid_layout(const vexlora_layout& layout) {
    const int raw = raw_value(layout);
    return raw == VEXLORA_RGB8 || raw == VEXLORA_RGBA8;
}

bool gives_alpha(const picture_header& header, vexlora_layout layout) {
    // Both must hold before an alpha buffer is made. RGBA asked of a picture without alpha gets
    // 255 in every fourth byte instead.
    return layout == VEXLORA_RGBA8 && header.has_alpha;
}

// A decoding that needs `need` bytes, beside the picture's own `width` x `height` sides.
bool within_limits(const vexlora_limits& limits, const picture_header& header, std::uint64_t need,
                   note_list& notes) {
    // A side equal to the limit passes; only a longer one is refused.
    if (limits.max_side != 0 && (header.width > limits.max_side || header.height > limits.max_side)) {
        note_error(notes,
                   "The picture is " + picture_size(header) + ", larger than the limit of " +
                       std::to_string(limits.max_side) + " pixels a side.",
                   note_code::too_large);
        return false;
    }
    // However large the limit, what this machine's addresses cannot hold is never tried.
    if (need > std::numeric_limits<std::size_t>::max() || (limits.max_memory != 0 && need > limits.max_memory)) {
        // The limit to name in the note: the caller's when there is one, else what the machine can
        // address.
        const std::uint64_t limit = limits.max_memory != 0 ? limits.max_memory : std::numeric_limits<std::size_t>::max();
        std::string needed = need == unbounded ? std::string("more memory than there is") : mebibytes(need);
        std::string allowed = mebibytes(limit);
        // Both rounded up to the same MiB, the two would read as equal.
        if (needed == allowed) {
            // With a limit of 1,500,000 bytes and a need of 1,600,000, both would read as 2 MiB,
            // so the note gives the exact bytes.
            needed = std::to_string(need) + " bytes";
            allowed = std::to_string(limit) + " bytes";
        }
        note_error(notes,
                   "The picture needs " + needed + " to decode, more than the limit of " + allowed + ": " +
                       picture_size(header) + ".",
                   note_code::too_large);
        return false;
    }
    return true;
}

std::uint64_t image_bytes(const picture_header& header, vexlora_layout layout) {
    // Widening the width first makes the whole product 64-bit. Callers narrow the result to size_t
    // only after within_limits has passed.
    return std::uint64_t{header.width} * header.height * channels_of(layout);
}

// a + b, or unbounded where it would wrap.
std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return a > unbounded - b ? unbounded : a + b; }

std::uint64_t picture_need(const opened_picture& picture, vexlora_layout layout) {
    const picture_header& header = picture.header;
    const bool alpha = gives_alpha(header, layout);
    // Asks for alpha only when it will be given, so that the need counts that buffer exactly when
    // decode_to makes it.
    const std::uint64_t rgb = decode_memory_need(picture, decode_options{alpha});
    // RGB needs nothing on top, and an unbounded need cannot grow.
    if (layout == VEXLORA_RGB8 || rgb == unbounded) {
        return rgb;
    }
    // The fourth byte of every pixel beside what decoding holds.
    return plus(rgb, std::uint64_t{header.width} * header.height);
}

std::uint64_t frames_need(const picture_frames& frames, vexlora_layout layout) {
    // A still's frame is the picture itself and may carry alpha, so it is measured in the same
    // way.
    if (frames.source == frames_source::still) {
        return picture_need(frames.picture, layout);
    }
    // Frames of an animation or a colour cycle are given without alpha, so RGBA costs just the
    // fourth byte of each pixel here.
    const std::uint64_t rgb = frames_memory_need(frames);
    return layout == VEXLORA_RGB8 ? rgb
                                  : plus(rgb, std::uint64_t{frames.picture.header.width} * frames.picture.header.height);
}

// The caller's buffer holds the picture's rows in the layout at the stride.
bool buffer_fits(const picture_header& header, vexlora_layout layout, const std::uint8_t* pixels, std::size_t stride,
                 std::size_t size) {
    const std::uint64_t row = std::uint64_t{header.width} * channels_of(layout);
    // With a stride shorter than a row, each row would overwrite the end of the one before.
    if (stride < row) {
        return false;
    }
    // Nothing is written for an empty picture, so null pixels and a size of 0 are accepted. This
    // also keeps height - 1 below from wrapping.
    if (header.width == 0 || header.height == 0) {
        return true;
    }
    // stride x (height - 1) + row, in 128 bits' worth of care: each step checked against the size.
    const std::uint64_t rows_before = header.height - 1;
    // Divides instead of multiplying, so that the sum in the last line is known to fit in 64 bits
    // before it is worked out.
    if (rows_before != 0 && stride > (unbounded - row) / rows_before) {
        return false;
    }
    // The last row needs no padding after it. For 10 x 3 in RGB at a stride of 32, 2 x 32 + 30 =
    // 94 bytes are enough, not 96.
    return pixels != nullptr && rows_before * stride + row <= size;
}

// Packed RGB rows at the start of `pixels` moved out to their stride and layout, the last
// row first and each row from its end, so that nothing is overwritten before it is read.
void spread_rows(std::uint8_t* pixels, const picture_header& header, std::size_t stride, vexlora_layout layout,
                 const std::uint8_t* alpha) {
    const std::size_t width = header.width;
    const std::size_t packed = width * 3;
    // Packed RGB at a packed stride already lies where it belongs.
    if (pixels == nullptr || width == 0 || header.height == 0 || (layout == VEXLORA_RGB8 && stride == packed)) {
        return;
    }
    // The stride is at least as long as a packed row, so a row moves towards the end or stays put.
    // Going backwards, it lands only on bytes that have been read.
    for (std::size_t y = header.height; y-- > 0;) {
        const std::uint8_t* from = pixels + y * packed;
        std::uint8_t* to = pixels + y * stride;
        if (layout == VEXLORA_RGB8) {
            // memmove, because a row can overlap its own target: with 30 packed bytes and a stride
            // of 32, row 1 moves from byte 30 to byte 32.
            std::memmove(to, from, packed);
            continue;
        }
        // A pixel moves as four bytes, its fourth then set: the byte read past it is inside the
        // buffer (RGBA rows are longer than RGB ones) and not yet written, and one load and one
        // store a pixel take a third less time than a byte at a time.
        std::uint8_t pixel[4];
        if (alpha == nullptr) {
            // With two pixels, x = 1 reads bytes 3 to 6 and writes 4 to 7, then x = 0 reads and
            // writes 0 to 3. Going forwards, the first write would destroy byte 3, the second
            // pixel's red, before it was read.
            for (std::size_t x = width; x-- > 0;) {
                std::memcpy(pixel, from + 3 * x, 4);
                pixel[3] = 255;
                std::memcpy(to + 4 * x, pixel, 4);
            }
            continue;
        }
        // The alpha plane is packed at one byte a pixel, whatever the stride of the pixels.
        const std::uint8_t* row_alpha = alpha + y * width;
        for (std::size_t x = width; x-- > 0;) {
            std::memcpy(pixel, from + 3 * x, 4);
            pixel[3] = row_alpha[x];
            std::memcpy(to + 4 * x, pixel, 4);
        }
    }
}

// The alpha bytes into the fourth byte of each RGBA pixel, where the decoder put 255.
void put_alpha(std::uint8_t* pixels, const picture_header& header, std::size_t stride, const byte_buffer& alpha) {
    // Empty means no alpha was asked for or the picture has none, and the decoder's 255 stays.
    // gives_alpha demands RGBA, so the step of four bytes below never meets an RGB row.
    if (alpha.empty()) {
        return;
    }
    const std::size_t width = header.width;
    for (std::size_t y = 0; y < header.height; ++y) {
        std::uint8_t* row = pixels + y * stride;
        const std::uint8_t* row_alpha = alpha.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            row[4 * x + 3] = row_alpha[x];
        }
    }
}

// Where decoding writes the caller's bytes: in the layout at the stride, when the decoder takes
// any layout (`direct`); otherwise packed RGB at their start, cleared unless already `zeroed`.
pixel_target target_in(const picture_header& header, vexlora_layout layout, std::uint8_t* pixels, std::size_t stride,
                       bool direct, bool zeroed, std::span<std::uint8_t> alpha) {
    const std::size_t width = header.width;
    const std::size_t height = header.height;
    // An empty target keeps the header's size but has no pixel bytes; without this, height - 1
    // would wrap for a height of 0.
    if (pixels == nullptr || width == 0 || height == 0) {
        return {header.width, header.height, {}, alpha};
    }
    if (direct) {
        // The same extent that buffer_fits checked: the last row ends without padding, so the span
        // never reaches past the caller's buffer.
        const std::size_t extent = stride * (height - 1) + width * channels_of(layout);
        // Not cleared, since a decoder that takes any layout does not need zeroed bytes.
        return {header.width, header.height, std::span(pixels, extent), alpha, {channels_of(layout), stride}};
    }
    // This always fits in a buffer that passed buffer_fits, because a stride is never shorter than
    // a packed RGB row.
    const std::span<std::uint8_t> rgb(pixels, width * height * 3);
    if (!zeroed) {
        // The packed area can run over the padding between the caller's rows, so that padding does
        // not keep its contents.
        std::fill(rgb.begin(), rgb.end(), 0);
    }
    return {header.width, header.height, rgb, alpha};
}

// The decoded pixels to the layout and stride, and their alpha in place.
void finish_layout(std::uint8_t* pixels, const picture_header& header, std::size_t stride, vexlora_layout layout,
                   bool direct, const byte_buffer& alpha) {
    if (direct) {
        // The decoder has already written the layout and the stride; only the separate alpha plane
        // is still to be merged.
        put_alpha(pixels, header, stride, alpha);
    } else {
        // Packed RGB is moved out and given its alpha in a single pass.
        spread_rows(pixels, header, stride, layout, alpha.empty() ? nullptr : alpha.data());
    }
}

// The picture into the caller's bytes. `zeroed` bytes, as the library's own images come, need no
// clearing first.
vexlora_status decode_to(vexlora_picture& picture, vexlora_layout layout, std::uint8_t* pixels, std::size_t stride,
                         bool zeroed) {
    // Callers have made sure that a picture is open.
    const opened_picture& opened = *picture.opened;
    const picture_header& header = opened.header;
    note_list& notes = picture.notes.list;
    // For vexlora_decode this is the only check of the limits. vexlora_decode_image makes it
    // earlier too, because it allocates the pixels before coming here.
    if (!within_limits(picture.limits, header, picture_need(opened, layout), notes)) {
        return VEXLORA_ERROR_TOO_LARGE;
    }
    // Of size 0 when no alpha is wanted: the decoder gives alpha only where the target has room
    // for it.
    byte_buffer alpha(gives_alpha(header, layout) ? std::size_t{header.width} * header.height : 0);
    const bool direct = takes_any_layout(opened);
    // Marks where this decoding's notes begin, for status_of.
    const std::size_t from = notes.size();
    if (!decode_into(opened, target_in(header, layout, pixels, stride, direct, zeroed, alpha), notes)) {
        return status_of(notes, from);
    }
    finish_layout(pixels, header, stride, layout, direct, alpha);
    return VEXLORA_OK;
}

std::string trimmed_id(fourcc id) {
    std::string text = fourcc_text(id);
    // IFF ids are four characters padded with spaces, so "(c) " becomes the key "(c)".
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

void read_texts(vexlora_picture& picture, const opened_picture& opened) {
    // Begins with a copy of the texts the form inherited; the same list then goes through the
    // search of the form's own chunks.
    std::vector<text_chunk_ref> found = opened.form.inherited_texts;
    // Chunks in a FOR4 group are padded to four bytes, not to two as in a FORM, and the walk would
    // lose its place with the wrong padding.
    const bool aligned4 = kind_row(opened.kind).group == ids::for4;
    find_text_chunks(opened.form.file, opened.form.chunks_start, opened.form.chunks_end, aligned4, found);
    // Taking the smaller count means the list can only shrink. Cutting it before the loop saves
    // converting texts that would be dropped.
    found.resize(std::min(found.size(), max_text_chunks));
    for (const text_chunk_ref& text : found) {
        // Keys and values are stored as strings of the handle's own, so the pointers the text
        // getters return last until the next open or the free.
        picture.texts.emplace_back(trimmed_id(text.id), latin1_to_utf8(text.chunk));
    }
}

void note_cut_chunk(const opened_picture& opened, note_list& notes) {
    const chunk_index& chunks = opened.form.chunks;
    // A kind that keeps its cut chunk anyway may be cut by its group's end, which no download does.
    if (chunks.cut_id == 0 || chunks.cut_id != kind_row(opened.kind).image_chunk ||
        opened.form.chunks_end != opened.form.file.size()) {
        return;
    }
    const chunk_ref* cut = chunks.find(chunks.cut_id);
    // The indexed size is what is really in the file; a cut chunk that is not in the index counts
    // as 0 bytes held.
    const std::uint32_t held = cut != nullptr ? cut->size : 0;
    // A warning, so vexlora_notes_first_error and status_of pass over it and the open still
    // succeeds. A chunk that claims 8000 bytes with 5000 present reads "5000 of its 8000 bytes are
    // there".
    note_warning(notes,
                 "The file ends inside " + fourcc_text(chunks.cut_id) + ": " + std::to_string(held) + " of its " +
                     std::to_string(chunks.cut_claimed) + " bytes are there, and the picture is shown as far as they go.",
                 note_code::cut_chunk);
}

vexlora_status open_picture_in(vexlora_picture& picture, std::uint32_t index) {
    note_list& notes = picture.notes.list;
    // Picture 0 is opened without walking the file to count its pictures.
    if (index != 0) {
        const std::uint32_t count = count_pictures(picture.file, image_chunk_of, picture.keep_cut_image);
        // Kept so that vexlora_picture_count need not walk the file again.
        picture.count = count;
        // Indexes start at 0: a file of 3 pictures takes 1 and 2 here and refuses 3.
        if (index >= count) {
            return fail(notes, VEXLORA_ERROR_INVALID_ARGUMENT,
                        "The file holds " + std::to_string(count) + (count == 1 ? " picture" : " pictures") +
                            ": there is no picture " + std::to_string(index) + ".",
                        note_code::general);
        }
    }
    std::optional<opened_picture> opened =
        open_picture(picture.file, picture_query{index, picture.keep_cut_image}, notes);
    if (!opened) {
        // vexlora_open cleared the notes just before, so looking from 0 sees only this opening's
        // errors.
        return status_of(notes, 0);
    }
    if (picture.keep_cut_image) {
        note_cut_chunk(*opened, notes);
    }
    // Read before the limits are checked, so a picture that is too large still has its texts.
    read_texts(picture, *opened);
    picture.index = index;
    // A picture past the limits keeps its header, to say what it is; it is never decoded.
    const bool within = within_limits(picture.limits, opened->header, picture_need(*opened, VEXLORA_RGB8), notes);
    if (within) {
        // The notes go to a list of their own, which vexlora_frames_open copies into each reader;
        // the picture's notes do not show them.
        picture.frames = frames_of(picture.file, *opened, picture.frames_notes, picture.keep_cut_image);
    }
    // Moved last, because the steps above still read from it.
    picture.opened = std::move(opened);
    return within ? VEXLORA_OK : VEXLORA_ERROR_TOO_LARGE;
}

// Makes the handle ready for another file. Text and note strings handed out earlier are no longer
// valid after this. The limits and the cut flag are left, as vexlora_open sets them anew.
void forget(vexlora_picture& picture) {
    picture.file = {};
    picture.opened.reset();
    picture.frames.reset();
    picture.frames_notes.clear();
    picture.texts.clear();
    picture.index = 0;
    picture.count.reset();
    picture.notes.list.clear();
}

// Lets the getters treat a null handle and a handle with nothing open alike.
const opened_picture* opened_of(const vexlora_picture* picture) {
    return picture != nullptr && picture->opened ? &*picture->opened : nullptr;
}

// Null for a missing list as well as for an index past its end, so the note getters need one
// check.
const note* note_at(const vexlora_notes* notes, std::size_t index) {
    return notes != nullptr && index < notes->list.size() ? &notes->list[index] : nullptr;
}

std::uint64_t run_lines(const row_run& run) {
    // Keeps the subtraction below from wrapping. It also gives a run without planes 0 lines, so
    // vexlora_note_line never divides by 0.
    if (run.row_end <= run.first_row || run.planes == 0) {
        return 0;
    }
    // The run starts at first_plane of its first row and goes on to the last plane of its last
    // row. Rows 10 and 11 with 5 planes, starting at plane 3, make 2 x 5 - 3 = 7 lines.
    return std::uint64_t{run.row_end - run.first_row} * run.planes - run.first_plane;
}

vexlora_status next_frame_to(vexlora_frames& reader, vexlora_layout layout, std::uint8_t* pixels, std::size_t stride,
                             bool zeroed, vexlora_duration& duration) {
    if (reader.ended) {
        return VEXLORA_END;
    }
    const picture_header& header = reader.frames.picture.header;
    note_list& notes = reader.notes.list;
    // Checked for every frame, as the layout may change between calls. A refusal does not end the
    // reader, so the caller can go on with RGB where RGBA was too much.
    if (!within_limits(reader.picture->limits, header, frames_need(reader.frames, layout), notes)) {
        return VEXLORA_ERROR_TOO_LARGE;
    }
    // Only a still's frame can carry alpha; other frames in RGBA get 255.
    const bool alpha_wanted = reader.frames.source == frames_source::still && gives_alpha(header, layout);
    byte_buffer alpha(alpha_wanted ? std::size_t{header.width} * header.height : 0);
    const bool direct = takes_any_layout(reader.frames);
    const std::size_t from = notes.size();
    // Taken before the call, to tell a failure of the very first frame from one further on.
    const std::size_t given = reader.frames.given;
    frame_duration length;
    if (!next_frame_into(reader.frames, length, target_in(header, layout, pixels, stride, direct, zeroed, alpha),
                         notes)) {
        reader.ended = true;
        // Only a first frame that fails with an error note is reported as a failure. After a frame
        // has been given, trouble just ends the sequence, and its note stays in the reader's list.
        const bool failed = given == 0 && std::any_of(notes.begin() + static_cast<std::ptrdiff_t>(from), notes.end(),
                                                      [](const note& n) { return n.severity == note_severity::error; });
        return failed ? status_of(notes, from) : VEXLORA_END;
    }
    finish_layout(pixels, header, stride, layout, direct, alpha);
    // The length is count / per_second seconds. A still has a count of 0 and so lasts 0 s.
    duration = {reader.frames.source == frames_source::still ? 0 : length.count, length.per_second};
    return VEXLORA_OK;
}

}  // namespace

extern "C" {

const char* vexlora_status_text(vexlora_status status) {
    // A C caller may pass any int, so the switch works on the raw value and an unknown one reaches
    // the last return.
    switch (raw_value(status)) {
        case VEXLORA_OK: return "success";
        case VEXLORA_END: return "no further frame";
        case VEXLORA_ERROR_NOT_A_PICTURE: return "not an IFF picture";
        case VEXLORA_ERROR_UNSUPPORTED: return "a kind of picture that is not read";
        case VEXLORA_ERROR_DAMAGED: return "a damaged picture";
        case VEXLORA_ERROR_TOO_LARGE: return "larger than the limits";
        case VEXLORA_ERROR_OUT_OF_MEMORY: return "out of memory";
        case VEXLORA_ERROR_INVALID_ARGUMENT: return "an invalid argument";
        case VEXLORA_ERROR_NOT_OPEN: return "no picture is open";
    }
    return "an unknown status";
}

uint32_t vexlora_version(void) { return VEXLORA_VERSION_NUMBER; }

const char* vexlora_version_string(void) { return VEXLORA_VERSION_STRING; }

// Gives null instead of throwing when there is no memory for the handle.
vexlora_picture* vexlora_picture_new(void) { return new (std::nothrow) vexlora_picture(); }

// Frame readers made from this picture still point at it and must not be read from afterwards.
// Freeing null does nothing.
void vexlora_picture_free(vexlora_picture* picture) { delete picture; }

vexlora_status vexlora_open(vexlora_picture* picture, const uint8_t* bytes, size_t size, const vexlora_limits* limits,
                            uint32_t index, uint32_t flags) {
    if (picture == nullptr) {
        return VEXLORA_ERROR_INVALID_ARGUMENT;
    }
    // Comes first, so that a failed open leaves nothing of the picture before it and one handle
    // can serve many files.
    forget(*picture);
    return guarded(picture->notes.list, [&] {
        // Null with a size of 0 is let through and treated as an empty file; only null with a size
        // is a wrong argument.
        if (bytes == nullptr && size != 0) {
            return fail(picture->notes.list, VEXLORA_ERROR_INVALID_ARGUMENT, "No bytes were given.", note_code::general);
        }
        picture->file = bytes == nullptr ? std::span<const std::uint8_t>() : std::span(bytes, size);
        // The limits are copied, so the caller's struct need not outlive the call.
        picture->limits = limits != nullptr ? *limits : vexlora_limits{VEXLORA_DEFAULT_MAX_MEMORY, 0};
        picture->keep_cut_image = (flags & VEXLORA_READ_CUT_CHUNKS) != 0;
        return open_picture_in(*picture, index);
    });
}

const char* vexlora_kind(const vexlora_picture* picture) {
    const opened_picture* opened = opened_of(picture);
    return opened != nullptr ? kind_row(opened->kind).name : "";
}

// 0 when nothing is open. After an open that ended in VEXLORA_ERROR_TOO_LARGE this still gives the
// real width, and the other header getters answer too.
uint32_t vexlora_width(const vexlora_picture* picture) {
    const opened_picture* opened = opened_of(picture);
    return opened != nullptr ? opened->header.width : 0;
}

uint32_t vexlora_height(const vexlora_picture* picture) {
    const opened_picture* opened = opened_of(picture);
    return opened != nullptr ? opened->header.height : 0;
}

uint32_t vexlora_x_aspect(const vexlora_picture* picture) {
    const opened_picture* opened = opened_of(picture);
    return opened != nullptr ? opened->header.x_aspect : 0;
}

uint32_t vexlora_y_aspect(const vexlora_picture* picture) {
    const opened_picture* opened = opened_of(picture);
    return opened != nullptr ? opened->header.y_aspect : 0;
}

int vexlora_has_alpha(const vexlora_picture* picture) {
    const opened_picture* opened = opened_of(picture);
    return opened != nullptr && opened->header.has_alpha ? 1 : 0;
}

uint32_t vexlora_picture_count(const vexlora_picture* picture) {
    if (opened_of(picture) == nullptr) {
        return 0;
    }
    if (!picture->count) {
        try {
            // A count that succeeds is kept, so the file is walked once at most for each open.
            picture->count = count_pictures(picture->file, image_chunk_of, picture->keep_cut_image);
        } catch (...) {
            // The open picture is at least one. The failure is not kept, so the next call tries
            // again.
            return 1;
        }
    }
    // A FORM without its image chunk can be open and is still a picture.
    return *picture->count == 0 ? 1 : *picture->count;
}

uint32_t vexlora_picture_index(const vexlora_picture* picture) {
    return opened_of(picture) != nullptr ? picture->index : 0;
}

vexlora_frames_source vexlora_frames_kind(const vexlora_picture* picture) {
    // A picture refused by the limits has no frames and is reported as a still.
    if (opened_of(picture) == nullptr || !picture->frames) {
        return VEXLORA_STILL;
    }
    switch (picture->frames->source) {
        case frames_source::still: return VEXLORA_STILL;
        case frames_source::animation: return VEXLORA_ANIMATION;
        case frames_source::cycling: return VEXLORA_CYCLING;
    }
    return VEXLORA_STILL;
}

uint32_t vexlora_frame_bound(const vexlora_picture* picture) {
    if (opened_of(picture) == nullptr || !picture->frames) {
        return 0;
    }
    // Asks the picture's own frames, which no reader advances, so this stays the upper bound even
    // after a reader has found the exact count.
    const std::size_t bound = frame_count(*picture->frames);
    // Stops at the largest 32-bit value instead of wrapping to a small count.
    return bound > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bound);
}

size_t vexlora_text_count(const vexlora_picture* picture) { return picture != nullptr ? picture->texts.size() : 0; }

const char* vexlora_text_key(const vexlora_picture* picture, size_t index) {
    return picture != nullptr && index < picture->texts.size() ? picture->texts[index].first.c_str() : nullptr;
}

const char* vexlora_text_value(const vexlora_picture* picture, size_t index) {
    return picture != nullptr && index < picture->texts.size() ? picture->texts[index].second.c_str() : nullptr;
}

uint64_t vexlora_memory_need(const vexlora_picture* picture, vexlora_layout layout) {
    const opened_picture* opened = opened_of(picture);
    // 0 when nothing is open or the layout is unknown. The layout is checked before picture_need
    // uses it.
    return opened != nullptr && valid_layout(layout) ? picture_need(*opened, layout) : 0;
}

vexlora_status vexlora_decode(vexlora_picture* picture, vexlora_layout layout, uint8_t* pixels, size_t stride,
                              size_t size) {
    if (picture == nullptr) {
        return VEXLORA_ERROR_INVALID_ARGUMENT;
    }
    if (!picture->opened) {
        return VEXLORA_ERROR_NOT_OPEN;
    }
    return guarded(picture->notes.list, [&] {
        // The layout goes first, since buffer_fits would measure an unknown one as RGB.
        if (!valid_layout(layout) || !buffer_fits(picture->opened->header, layout, pixels, stride, size)) {
            return fail(picture->notes.list, VEXLORA_ERROR_INVALID_ARGUMENT,
                        "The buffer is too small for the picture in that layout.", note_code::general);
        }
        // The caller's bytes may hold anything, so they are passed as not zeroed.
        return decode_to(*picture, layout, pixels, stride, false);
    });
}

vexlora_status vexlora_decode_image(vexlora_picture* picture, vexlora_layout layout, vexlora_image** image) {
    if (picture == nullptr || image == nullptr) {
        return VEXLORA_ERROR_INVALID_ARGUMENT;
    }
    *image = nullptr;
    if (!picture->opened) {
        return VEXLORA_ERROR_NOT_OPEN;
    }
    return guarded(picture->notes.list, [&] {
        if (!valid_layout(layout)) {
            return fail(picture->notes.list, VEXLORA_ERROR_INVALID_ARGUMENT, "The layout is not one of the library's.",
                        note_code::general);
        }
        const picture_header& header = picture->opened->header;
        // The limits first: nothing of the picture's size exists before they pass.
        if (!within_limits(picture->limits, header, picture_need(*picture->opened, layout), picture->notes.list)) {
            return VEXLORA_ERROR_TOO_LARGE;
        }
        // Owned here until decoding succeeds, so a failure or an exception frees the pixels and
        // the caller's pointer stays null.
        auto made = std::make_unique<vexlora_image>();
        made->bytes = byte_buffer(static_cast<std::size_t>(image_bytes(header, layout)));
        made->width = header.width;
        made->height = header.height;
        made->layout = layout;
        // The buffer was made for exactly this layout at a packed stride, so buffer_fits is not
        // needed, and its bytes come zeroed.
        const vexlora_status status =
            decode_to(*picture, layout, made->bytes.data(), std::size_t{header.width} * channels_of(layout), true);
        if (status == VEXLORA_OK) {
            *image = made.release();
        }
        return status;
    });
}

uint32_t vexlora_image_width(const vexlora_image* image) { return image != nullptr ? image->width : 0; }

uint32_t vexlora_image_height(const vexlora_image* image) { return image != nullptr ? image->height : 0; }

size_t vexlora_image_stride(const vexlora_image* image) {
    return image != nullptr ? std::size_t{image->width} * channels_of(image->layout) : 0;
}

vexlora_layout vexlora_image_layout(const vexlora_image* image) {
    return image != nullptr ? image->layout : VEXLORA_RGB8;
}

// The pixels belong to the image and go with it when it is freed.
uint8_t* vexlora_image_pixels(vexlora_image* image) { return image != nullptr ? image->bytes.data() : nullptr; }

void vexlora_image_free(vexlora_image* image) { delete image; }

vexlora_status vexlora_frames_open(vexlora_picture* picture, vexlora_frames** frames) {
    if (picture == nullptr || frames == nullptr) {
        return VEXLORA_ERROR_INVALID_ARGUMENT;
    }
    *frames = nullptr;
    if (!picture->opened) {
        return VEXLORA_ERROR_NOT_OPEN;
    }
    // An open picture lacks frames only when the limits refused it at open, so the same status is
    // given again, without a second note.
    if (!picture->frames) {
        return VEXLORA_ERROR_TOO_LARGE;
    }
    return guarded(picture->notes.list, [&] {
        auto reader = std::make_unique<vexlora_frames>();
        reader->picture = picture;
        reader->frames = *picture->frames;
        // The reader's notes begin with what was said when its frames were found.
        reader->notes.list = picture->frames_notes;
        // The refusal is noted on the picture, because the caller gets no reader to ask. RGB is
        // the least that reading can need; each frame is checked again for its own layout.
        if (!within_limits(picture->limits, picture->opened->header, frames_need(reader->frames, VEXLORA_RGB8),
                           picture->notes.list)) {
            return VEXLORA_ERROR_TOO_LARGE;
        }
        *frames = reader.release();
        return VEXLORA_OK;
    });
}

void vexlora_frames_free(vexlora_frames* frames) { delete frames; }

uint64_t vexlora_frames_memory_need(const vexlora_frames* frames, vexlora_layout layout) {
    return frames != nullptr && valid_layout(layout) ? frames_need(frames->frames, layout) : 0;
}

vexlora_status vexlora_frames_next(vexlora_frames* frames, vexlora_layout layout, uint8_t* pixels, size_t stride,
                                   size_t size, vexlora_duration* duration) {
    if (frames == nullptr) {
        return VEXLORA_ERROR_INVALID_ARGUMENT;
    }
    return guarded(frames->notes.list, [&] {
        if (!valid_layout(layout) || !buffer_fits(frames->frames.picture.header, layout, pixels, stride, size)) {
            return fail(frames->notes.list, VEXLORA_ERROR_INVALID_ARGUMENT,
                        "The buffer is too small for a frame in that layout.", note_code::general);
        }
        // 0 over 1, a valid fraction until a frame sets its own length.
        vexlora_duration length{0, 1};
        const vexlora_status status = next_frame_to(*frames, layout, pixels, stride, false, length);
        // Written only when a frame was given, and the caller may pass null if the length is of no
        // interest.
        if (status == VEXLORA_OK && duration != nullptr) {
            *duration = length;
        }
        return status;
    });
}

vexlora_status vexlora_frames_next_image(vexlora_frames* frames, vexlora_layout layout, vexlora_image** image,
                                         vexlora_duration* duration) {
    if (frames == nullptr || image == nullptr) {
        return VEXLORA_ERROR_INVALID_ARGUMENT;
    }
    *image = nullptr;
    return guarded(frames->notes.list, [&] {
        if (!valid_layout(layout)) {
            return fail(frames->notes.list, VEXLORA_ERROR_INVALID_ARGUMENT, "The layout is not one of the library's.",
                        note_code::general);
        }
        // Looked at before anything else is done, so that calls past the end do not allocate an
        // image for nothing.
        if (frames->ended) {
            return VEXLORA_END;
        }
        const picture_header& header = frames->frames.picture.header;
        // Comes before the image is made; next_frame_to repeats the check, but by then the pixels
        // would already exist.
        if (!within_limits(frames->picture->limits, header, frames_need(frames->frames, layout), frames->notes.list)) {
            return VEXLORA_ERROR_TOO_LARGE;
        }
        auto made = std::make_unique<vexlora_image>();
        made->bytes = byte_buffer(static_cast<std::size_t>(image_bytes(header, layout)));
        made->width = header.width;
        made->height = header.height;
        made->layout = layout;
        vexlora_duration length{0, 1};
        const vexlora_status status = next_frame_to(*frames, layout, made->bytes.data(),
                                                    std::size_t{header.width} * channels_of(layout), true, length);
        // At the end of the frames the image made above is dropped, and the caller's pointer stays
        // null.
        if (status == VEXLORA_OK) {
            *image = made.release();
            if (duration != nullptr) {
                *duration = length;
            }
        }
        return status;
    });
}

uint32_t vexlora_frames_count(const vexlora_frames* frames) {
    if (frames == nullptr) {
        return 0;
    }
    // Asks the reader's own copy, so the upper bound gives way to the exact count once its first
    // frame has been read.
    const std::size_t count = frame_count(frames->frames);
    return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

const vexlora_notes* vexlora_picture_notes(const vexlora_picture* picture) {
    // Points into the handle: the address stays the same when another file is opened, but the
    // notes behind it change.
    return picture != nullptr ? &picture->notes : nullptr;
}

const vexlora_notes* vexlora_frames_notes(const vexlora_frames* frames) {
    return frames != nullptr ? &frames->notes : nullptr;
}

size_t vexlora_notes_count(const vexlora_notes* notes) { return notes != nullptr ? notes->list.size() : 0; }

vexlora_severity vexlora_note_severity(const vexlora_notes* notes, size_t index) {
    const note* found = note_at(notes, index);
    // A missing note is reported as a warning, so an index past the end is never taken for an
    // error.
    return found != nullptr && found->severity == note_severity::error ? VEXLORA_ERROR : VEXLORA_WARNING;
}

vexlora_note_code vexlora_note_code_of(const vexlora_notes* notes, size_t index) {
    const note* found = note_at(notes, index);
    // The cast relies on the two enums numbering alike, which the static_asserts at the top check.
    return found != nullptr ? static_cast<vexlora_note_code>(found->code) : VEXLORA_NOTE_GENERAL;
}

const char* vexlora_note_text(const vexlora_notes* notes, size_t index) {
    const note* found = note_at(notes, index);
    return found != nullptr ? found->text.c_str() : "";
}

uint64_t vexlora_note_lines(const vexlora_notes* notes, size_t index) {
    const note* found = note_at(notes, index);
    if (found == nullptr) {
        return 0;
    }
    // One note can stand for a whole run of empty rows, and each plane of each row in it counts as
    // a line. Any other note is one line.
    return found->code == note_code::empty_rows ? run_lines(found->rows) : 1;
}

size_t vexlora_note_line(const vexlora_notes* notes, size_t index, uint64_t line, char* buffer, size_t size) {
    const note* found = note_at(notes, index);
    // Past the last line the buffer becomes an empty string and the length is 0.
    if (found == nullptr || line >= vexlora_note_lines(notes, index)) {
        if (buffer != nullptr && size != 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    std::string text;
    try {
        if (found->code == note_code::empty_rows) {
            const row_run& run = found->rows;
            const std::uint64_t at = run.first_plane + line;
            text = empty_row_text(static_cast<std::size_t>(run.first_row + at / run.planes),
                                  static_cast<std::size_t>(at % run.planes));
        } else {
            text = found->text;
        }
    } catch (...) {
        // Building the text can run out of memory; the caller then gets an empty line, and no
        // exception leaves.
        text.clear();
    }
    if (buffer != nullptr && size != 0) {
        // Leaves a byte for the terminator: an 8-character text in a buffer of 8 keeps 7
        // characters.
        const std::size_t kept = text.size() < size ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), kept);
        buffer[kept] = '\0';
    }
    // The full length without the terminator, even when the text was cut. A call with a null
    // buffer thus asks for the size, and a result of `size` or more means the text did not fit.
    return text.size();
}

const char* vexlora_notes_first_error(const vexlora_notes* notes) {
    if (notes == nullptr) {
        return "";
    }
    // Notes pile up until the next open, so on a picture this finds the earliest error since then,
    // not that of the latest call.
    for (const note& noted : notes->list) {
        if (noted.severity == note_severity::error) {
            return noted.text.c_str();
        }
    }
    return "";
}

}  // extern "C"
