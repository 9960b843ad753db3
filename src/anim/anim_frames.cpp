/*
 * Walks the ILBM FORMs inside an ANIM, turns each into bitplanes and renders those as RGB.
 * open_anim checks the first FORM, builds the starting colours and sizes a ring of plane buffers
 * from the ANHDs, without decoding a picture. The first next_anim_frame call then decodes the
 * whole animation once to settle how many frames it gives, rewinds, and from there decodes one
 * frame per call. Frame n lives in slot n modulo the ring size, with its palette in the same slot,
 * and deltas start from an older slot, so frames have to be decoded in order from 0.
 */
#include "anim/anim_frames.hpp"

#include <algorithm>
#include <string>

#include "anim/anim_deltas.hpp"
#include "iff/chunk_walk.hpp"
#include "ilbm/bitplane_picture.hpp"
#include "ilbm/pixels.hpp"
#include "ilbm/vdat.hpp"

namespace vexlora::detail {

namespace {

// The zero defaults stand for absent fields: operation 0 is none that is_delta_operation accepts,
// so a DLTA without an ANHD ends the animation, and interleave 0 reads as two frames back.
struct anim_header {
    std::uint8_t operation = 0;
    std::uint32_t reltime = 0;
    std::uint8_t interleave = 0;
    std::uint32_t bits = 0;
};

// A short ANHD gives the fields it holds; the rest stay 0.
anim_header read_anim_header(const chunk_index& chunks) {
    anim_header header;
    const chunk_ref* anhd = chunks.find(ids::anhd);
    if (anhd == nullptr) {
        return header;
    }
    if (anhd->size >= 1) {
        header.operation = anhd->data[0];
    }
    // Each test asks for the field's last byte: reltime fills bytes 14 to 17 and bits fills 20 to
    // 23. A 20-byte ANHD therefore gives operation, reltime and interleave, and leaves bits at 0.
    if (anhd->size >= 18) {
        header.reltime = read_be32(anhd->data + 14);
    }
    if (anhd->size >= 19) {
        header.interleave = anhd->data[18];
    }
    if (anhd->size >= 24) {
        header.bits = read_be32(anhd->data + 20);
    }
    return header;
}

// How many frames back a frame's delta reaches. Writers leave garbage in the
// field: only the values the ANIM documents define count, and 0 and the rest
// mean two.
std::size_t reach_back(const anim_header& header) {
    const std::uint8_t k = header.interleave;
    return k == 1 || k == 2 || k == 4 ? k : 2;
}

frame_cursor cursor_at(std::span<const std::uint8_t> file, std::size_t start, std::size_t end, bool keep_cut_image) {
    // Depth starts at 1 because ends[0] is already in use for the outer ANIM; at depth 0 the walk
    // is over.
    frame_cursor cursor{file, start, {}, {}, 1, keep_cut_image};
    cursor.ends[0] = end;
    return cursor;
}

// A frame's FORM. It is cut when it, or a chunk inside it, claims more bytes
// than its ANIM or the file holds: the index leaves such a chunk out, so the
// frame would show a delta half read, or none.
struct frame_form {
    picture_form form;
    bool cut = false;
};

bool claims_more(std::span<const std::uint8_t> file, std::size_t position, const chunk_at& chunk) {
    // Compares the size field as written in the file with the size the walk gave the chunk, so a
    // smaller walked size means that the data stops early.
    return read_be32(file.data() + position + 4) > chunk.chunk.size;
}

// Looks at the direct children of a FORM only; `start` has to lie past the FORM's type, on a chunk
// header.
bool holds_cut_chunk(std::span<const std::uint8_t> file, std::size_t start, std::size_t end) {
    std::size_t at = start;
    while (const std::optional<chunk_at> chunk = chunk_at_position(file, at, end)) {
        if (claims_more(file, at, *chunk)) {
            return true;
        }
        at = chunk->next;
    }
    return false;
}

// Gives the next ILBM FORM in file order, descending into nested ANIMs with a small stack instead
// of recursion. Level i ends at ends[i], and resume[i] is where its parent goes on afterwards.
// Once depth reaches 0, further calls keep returning empty.
std::optional<frame_form> next_frame_form(frame_cursor& cursor) {
    const std::span<const std::uint8_t> file = cursor.file;
    while (cursor.depth > 0) {
        const std::size_t position = cursor.position;
        const std::optional<chunk_at> chunk = chunk_at_position(file, position, cursor.ends[cursor.depth - 1]);
        if (!chunk) {
            // Leaving a level: after the decrement, depth is the index the level was pushed under,
            // so resume[depth] is the position just past the nested ANIM. The outermost level has
            // no parent and leaves the position alone.
            --cursor.depth;
            cursor.position = cursor.depth > 0 ? cursor.resume[cursor.depth] : cursor.position;
            continue;
        }
        // Moved on before the chunk is looked at, so every way out of this pass, skipped chunk or
        // returned frame, leaves the cursor behind the chunk.
        cursor.position = chunk->next;
        // A FORM under 4 bytes has no room for its type, which is read next.
        if (chunk->id != ids::form || chunk->chunk.size < 4) {
            continue;
        }
        const fourcc type = read_be32(chunk->chunk.data);
        const auto data = static_cast<std::size_t>(chunk->chunk.data - file.data());
        const std::size_t data_end = data + chunk->chunk.size;
        if (type == ids::ilbm) {
            // A cut image is kept only in a FORM that reaches the very end of the file, where the
            // file itself may have been truncated.
            const bool keep_cut_image = cursor.keep_cut_image && data_end == file.size();
            return frame_form{picture_form{type, data + 4,
                                           build_chunk_index(file.first(data_end), data + 4, keep_cut_image),
                                           file, data_end, {}},
                              claims_more(file, position, *chunk) || holds_cut_chunk(file, data + 4, data_end)};
        }
        // An ANIM nested deeper than the stack holds is passed over whole, as the position is
        // already behind it.
        if (type == ids::anim && cursor.depth < cursor.ends.size()) {
            cursor.resume[cursor.depth] = cursor.position;
            cursor.ends[cursor.depth] = data_end;
            ++cursor.depth;
            cursor.position = data + 4;
        }
    }
    return std::nullopt;
}

// Overwrites only the entries the CMAP holds; the others keep the colours of the frame before. A
// CMAP of 10 bytes sets three entries and its last byte is ignored.
void take_colour_map(const chunk_index& chunks, palette& colours) {
    const chunk_ref* cmap = chunks.find(ids::cmap);
    if (cmap == nullptr) {
        return;
    }
    const std::size_t count = std::min(colours.size(), std::size_t{cmap->size} / 3);
    for (std::size_t i = 0; i < count; ++i) {
        colours[i] = rgb_entry{cmap->data[3 * i], cmap->data[3 * i + 1], cmap->data[3 * i + 2]};
    }
}

void clear_planes(plane_buffers& planes) {
    for (byte_buffer& plane : planes) {
        std::fill(plane.begin(), plane.end(), 0);
    }
}

// The buffer still holds an older frame of the ring, so it is cleared before the body is decoded
// into it.
bool fill_body(const anim_reader& anim, const chunk_index& chunks, plane_buffers& planes, note_list& notes) {
    const plane_filler fill = anim.bitmap.compression == vdat_compression ? decode_vdat_body : decode_body;
    clear_planes(planes);
    return fill(chunks, anim.bitmap, planes, notes);
}

std::string frame_text(std::size_t index) {
    return "ANIM frame " + std::to_string(index + 1) + ": ";
}

// `index` counts from 0 and the text from 1: index 3 reads "ANIM frame 4: ...; the animation ends
// with frame 3."
void note_ending(std::size_t index, const std::string& why, note_list& notes) {
    note_warning(notes, frame_text(index) + why + "; the animation ends with frame " + std::to_string(index) + ".");
}

// Decodes frame `index` from its FORM into its buffer. A frame that cannot be
// read gets a warning (frame 0 an error) and false.
bool decode_frame(anim_reader& anim, anim_state& state, const frame_form& frame, std::size_t index,
                  note_list& notes) {
    // Frame 0 is exempt: a cut first picture is still tried, since without it there would be no
    // animation at all.
    if (index > 0 && frame.cut) {
        note_ending(index, "cut short", notes);
        return false;
    }
    const picture_form& form = frame.form;
    const std::size_t count = state.frames.size();
    plane_buffers& planes = state.frames[index % count];
    const anim_header header = read_anim_header(form.chunks);
    const chunk_ref* dlta = form.chunks.find(ids::dlta);
    if (index == 0) {
        if (form.chunks.contains(ids::body)) {
            if (!fill_body(anim, form.chunks, planes, notes)) {
                return false;
            }
        } else if (dlta != nullptr &&
                   (header.operation == short_long_vertical_delta || header.operation == word_vertical_delta)) {
            // These operations may build the first frame on an empty picture.
            clear_planes(planes);
            if (!apply_delta(header.operation, header.bits, std::span(dlta->data, dlta->size), anim.bitmap, planes)) {
                note_error(notes, frame_text(index) + "damaged DLTA.");
                return false;
            }
        } else {
            note_error(notes, frame_text(index) + "no BODY.");
            return false;
        }
        // No CMAP is taken here because the colours the state starts with were built from this
        // same FORM.
        state.palettes[0] = state.colours;
        return true;
    }
    take_colour_map(form.chunks, state.colours);
    // Redone for each frame, as a CMAP may have changed the colours that the half-bright ones
    // derive from.
    if (anim.mode == display_mode::half_bright) {
        make_half_bright(state.colours);
    }
    if (form.chunks.contains(ids::body)) {
        // A full picture in a later frame is that frame only, not the other buffers.
        note_list body_notes;
        // The decoder's own notes are dropped in favour of the one warning that says where the
        // animation ends.
        if (!fill_body(anim, form.chunks, planes, body_notes)) {
            note_ending(index, "damaged BODY", notes);
            return false;
        }
    } else {
        // Finds the frame the delta builds on. With two buffers, frame 5 reaching back 2 starts
        // from frame 3, which already sits in slot 1, so nothing is copied; reaching back 1 it
        // copies frame 4 from slot 0. Frame 1 reaching back 2 falls back to frame 0.
        const std::size_t back = std::min(reach_back(header), count);
        const std::size_t source = index >= back ? index - back : 0;
        if (source % count != index % count) {
            planes = state.frames[source % count];
        }
        // With neither BODY nor DLTA the frame repeats its source picture, possibly in new
        // colours.
        if (dlta != nullptr) {
            if (!is_delta_operation(header.operation, header.bits)) {
                note_ending(index, "delta operation " + std::to_string(header.operation) + " is not read", notes);
                return false;
            }
            // A failed delta leaves the buffer partly changed, so callers must stop at the first
            // false and not go on to later frames.
            if (!apply_delta(header.operation, header.bits, std::span(dlta->data, dlta->size), anim.bitmap, planes)) {
                note_ending(index, "damaged DLTA", notes);
                return false;
            }
        }
    }
    state.palettes[index % count] = state.colours;
    return true;
}

// Needs buffer_count and bitmap to be final: the ring size set here decides every slot computed
// later.
anim_state fresh_state(const anim_reader& anim, const palette& colours) {
    anim_state state;
    state.cursor = cursor_at(anim.file, anim.anim_start, anim.anim_end, anim.keep_cut_image);
    state.colours = colours;
    state.frames.reserve(anim.buffer_count);
    for (std::size_t i = 0; i < anim.buffer_count; ++i) {
        state.frames.push_back(create_plane_buffers(anim.bitmap));
    }
    state.palettes.assign(anim.buffer_count, colours);
    return state;
}

// Palettes of different lengths compare as unequal.
bool same_colours(const palette& a, const palette& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const rgb_entry& x, const rgb_entry& y) {
        return x.red == y.red && x.green == y.green && x.blue == y.blue;
    });
}

// DPaint's last two frames rebuild the first two, so that a player can loop from the third.
bool ends_with_loop_frames(const anim_state& state, std::size_t frames, const plane_buffers& first,
                           const plane_buffers& second, const palette& first_colours, const palette& second_colours) {
    // With fewer than four frames the last two would overlap the first two and be compared with
    // themselves.
    if (frames < 4) {
        return false;
    }
    const std::size_t count = state.frames.size();
    const std::size_t a = (frames - 2) % count;
    const std::size_t b = (frames - 1) % count;
    return state.frames[a] == first && state.frames[b] == second && same_colours(state.palettes[a], first_colours) &&
           same_colours(state.palettes[b], second_colours);
}

// Two buffers are the least: a delta reaches two frames back by default, and the loop test needs
// the last two frames at once.
struct frame_plan {
    std::size_t forms = 0;
    std::size_t buffers = 2;
};

// Each frame copies a frame's planes: the frames read are bounded so that the copying is too.
constexpr std::uint64_t max_copied_bytes = std::uint64_t{1} << 35;

std::size_t frame_limit(const bitmap_header& bitmap) {
    // The floor of 1 keeps the division below defined for an empty picture. Planes of 40000 bytes
    // allow 858993 frames before max_anim_frames is applied.
    const std::uint64_t planes =
        std::max<std::uint64_t>(1, std::uint64_t{stored_plane_count(bitmap)} * bitmap.row_bytes * bitmap.height);
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(max_copied_bytes / planes, 2, max_anim_frames));
}

// The frames' FORMs and how far back any delta reaches, from their ANHDs alone.
frame_plan plan_frames(std::span<const std::uint8_t> file, std::size_t start, std::size_t end, std::size_t limit,
                       bool keep_cut_image, note_list& notes) {
    frame_plan plan;
    frame_cursor walk = cursor_at(file, start, end, keep_cut_image);
    while (const std::optional<frame_form> frame = next_frame_form(walk)) {
        const chunk_index& chunks = frame->form.chunks;
        // Tested once another frame has been found, so an ANIM with exactly `limit` frames gets no
        // warning.
        if (plan.forms == limit) {
            note_warning(notes, "ANIM holds more than " + std::to_string(limit) + " frames; only the first " +
                                    std::to_string(limit) + " are read.");
            break;
        }
        // The first frame and frames with a BODY copy no earlier planes, so their interleave does
        // not enlarge the ring.
        if (plan.forms > 0 && !chunks.contains(ids::body)) {
            plan.buffers = std::max(plan.buffers, reach_back(read_anim_header(chunks)));
        }
        ++plan.forms;
    }
    return plan;
}

// Bytes 2 and 3 hold the frame count and byte 4 the rate. A rate above 60 becomes 0, which makes
// duration_of use the ANHD times instead.
std::uint16_t dpan_frames(const chunk_index& chunks, std::uint8_t& fps) {
    const chunk_ref* dpan = chunks.find(ids::dpan);
    if (dpan == nullptr || dpan->size < 5) {
        fps = 0;
        return 0;
    }
    fps = dpan->data[4] <= 60 ? dpan->data[4] : 0;
    return read_be16(dpan->data + 2);
}

}  // namespace

// Returns empty when this is no animation the decoder can start. The frame count set here is only
// the number of FORMs found; count_frames corrects it later.
std::optional<anim_reader> open_anim(std::span<const std::uint8_t> file, std::size_t start, std::size_t end,
                                     note_list& notes, bool keep_cut_image) {
    anim_reader anim{file, start, end, {}, {}, display_mode::indexed, 2, 0, 0, false, {}, {}, keep_cut_image};
    frame_cursor walk = cursor_at(file, start, end, keep_cut_image);
    std::optional<frame_form> first = next_frame_form(walk);
    if (!first) {
        return std::nullopt;
    }
    anim.first = first->form;
    const chunk_index& chunks = anim.first.chunks;
    const anim_header header = read_anim_header(chunks);
    // Accepts the same starts as decode_frame does for index 0: a BODY, or a DLTA of the two
    // operations that may build on an empty picture.
    const bool starts_full = chunks.contains(ids::body) ||
                             (chunks.contains(ids::dlta) && (header.operation == short_long_vertical_delta ||
                                                             header.operation == word_vertical_delta));
    const std::optional<bitmap_header> bitmap = read_bitmap_header(chunks, notes);
    // fill_body tests for VDAT alone and hands everything else to decode_body, so higher
    // compression values have to be refused here.
    if (!starts_full || !bitmap || bitmap->plane_count == 0 || is_true_colour(*bitmap) ||
        bitmap->compression > vdat_compression) {
        return std::nullopt;
    }
    anim.bitmap = *bitmap;
    anim.mode = read_display_mode(chunks, anim.bitmap);
    std::optional<palette> colours = build_palette(chunks, anim.bitmap, notes);
    if (!colours) {
        return std::nullopt;
    }
    if (anim.mode == display_mode::half_bright) {
        make_half_bright(*colours);
    }
    anim.start_colours = std::move(*colours);
    const frame_plan plan = plan_frames(file, start, end, frame_limit(anim.bitmap), keep_cut_image, notes);
    anim.buffer_count = plan.buffers;
    anim.frame_count = plan.forms;
    return anim;
}

namespace {

// Every frame is decoded once, planes only, before the first is given: that
// finds a damaged frame and DPaint's loop frames. False when not even the
// first frame decodes.
bool count_frames(anim_reader& anim, note_list& notes) {
    anim_state state = fresh_state(anim, anim.start_colours);
    plane_buffers first;
    plane_buffers second;
    palette first_colours;
    palette second_colours;
    std::size_t frames = 0;
    for (; frames < anim.frame_count; ++frames) {
        std::optional<frame_form> frame = next_frame_form(state.cursor);
        if (!frame || !decode_frame(anim, state, *frame, frames, notes)) {
            break;
        }
        // The first two frames are copied out because later frames overwrite their slots.
        if (frames < 2) {
            (frames == 0 ? first : second) = state.frames[frames % state.frames.size()];
            (frames == 0 ? first_colours : second_colours) = state.palettes[frames % state.frames.size()];
        }
    }
    const std::uint16_t nframes = dpan_frames(anim.first.chunks, anim.fps);
    // The DPAN count is taken only if that many frames decoded: 10 stands when 12 decode, but 12
    // is ignored when only 5 do, and the loop test decides next.
    if (nframes >= 1 && nframes <= frames) {
        anim.frame_count = nframes;
    } else if (ends_with_loop_frames(state, frames, first, second, first_colours, second_colours)) {
        anim.frame_count = frames - 2;
    } else {
        anim.frame_count = frames;
    }
    // Set even when no frame decoded: frame_count is then 0, and later calls stop at once without
    // decoding or noting the error again.
    anim.counted = true;
    // The counting state is dropped before the frames' own is made.
    state = {};
    anim.state = fresh_state(anim, anim.start_colours);
    return frames > 0;
}

}  // namespace

// Estimates the peak, reached during counting: the ring plus count_frames' copies of the first two
// frames. The second state adds nothing, since the counting state is released first.
std::uint64_t anim_working_bytes(const anim_reader& anim) {
    const std::uint64_t planes =
        std::uint64_t{stored_plane_count(anim.bitmap)} * anim.bitmap.row_bytes * anim.bitmap.height;
    const std::uint64_t palettes = (anim.buffer_count + 3) * 256 * sizeof(rgb_entry);
    return planes * (anim.buffer_count + 2) + palettes + line_palette_bytes(anim.first.chunks, anim.bitmap.height);
}

namespace {

// `after` is taken by value, so looking ahead at the next frame does not move the caller's cursor.
frame_duration duration_of(const anim_reader& anim, const picture_form& form, frame_cursor after) {
    if (anim.fps >= 1) {
        return {1, anim.fps};
    }
    // reltime is the wait before a frame is shown: the next frame's says how long this one stays.
    const std::optional<frame_form> next = next_frame_form(after);
    // The last frame, or one before a cut frame, has no usable successor and falls back on its own
    // reltime. A value of 6 gives 6/60 of a second, and 0 is raised to 1/60.
    const std::uint32_t jiffies = read_anim_header(next && !next->cut ? next->form.chunks : form.chunks).reltime;
    return {jiffies == 0 ? 1 : jiffies, 60};
}

}  // namespace

std::optional<rgb_image> next_anim_frame(anim_reader& anim, frame_duration& duration, note_list& notes) {
    // Three bytes a pixel, so this overload leaves the layout argument at its default.
    rgb_image frame{anim.bitmap.width, anim.bitmap.height,
                    rgb_pixels(std::size_t{anim.bitmap.width} * anim.bitmap.height * 3)};
    if (!next_anim_frame(anim, duration, frame.pixels, notes)) {
        return std::nullopt;
    }
    return frame;
}

bool next_anim_frame(anim_reader& anim, frame_duration& duration, std::span<std::uint8_t> rgb, note_list& notes,
                     pixel_layout layout) {
    if (!anim.counted && !count_frames(anim, notes)) {
        return false;
    }
    anim_state& state = anim.state;
    // FORMs may remain in the file at this point, such as loop frames that count_frames left out.
    if (state.decoded >= anim.frame_count) {
        return false;
    }
    const std::optional<frame_form> form = next_frame_form(state.cursor);
    const std::size_t index = state.decoded;
    // These notes are discarded: the counting pass decoded the same frames and has already
    // reported their damage.
    note_list frame_notes;
    if (!form || !decode_frame(anim, state, *form, index, frame_notes)) {
        return false;
    }
    ++state.decoded;
    const std::size_t slot = index % state.frames.size();
    const palette& colours = state.palettes[slot];
    // The line palettes come from the first FORM but are rebuilt for each frame over that frame's
    // own colours; their damage is noted once, with frame 0.
    std::optional<line_palettes> lines = picture_line_palettes(anim.first, anim.bitmap, colours.size());
    planes_to_rgb(state.frames[slot], anim.bitmap, colours, anim.mode, lines ? &*lines : nullptr, rgb, layout);
    if (index == 0 && lines) {
        note_line_palette_damage(*lines, notes);
    }
    // The cursor already stands behind this frame's FORM, so the look ahead finds the following
    // one.
    duration = duration_of(anim, form->form, state.cursor);
    return true;
}

}  // namespace vexlora::detail
