#include "library/picture_library.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "ilbm/plane_buffers.hpp"

namespace vexlora::detail {

std::optional<opened_picture> open_picture(std::span<const std::uint8_t> file, note_list& notes) {
    return open_picture(file, picture_query{}, notes);
}

std::optional<opened_picture> open_picture(std::span<const std::uint8_t> file, const picture_query& query,
                                           note_list& notes) {
    std::optional<picture_form> form = find_picture_form(file, image_chunk_of, query, notes);
    if (!form) {
        return std::nullopt;
    }
    // The walk takes only a FORM whose type the table knows.
    const std::optional<picture_kind> kind = kind_of_form(form->type);
    if (!kind) {
        return std::nullopt;
    }
    std::optional<picture_header> header = kind_row(*kind).read_header(*form, notes);
    if (!header) {
        return std::nullopt;
    }
    return opened_picture{*kind, *form, *header};
}

namespace {

// Beside the buffers that grow with the picture: its palettes, the list of its planes, its
// notes and the face's handles. tests/face/face_memory measures them at under 5 KiB.
constexpr std::uint64_t bookkeeping_bytes = std::uint64_t{16} << 10;

}  // namespace

std::uint64_t decode_memory_need(const opened_picture& picture, const decode_options& options) {
    const picture_header& header = picture.header;
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    const bool alpha = options.alpha && header.has_alpha;
    const std::uint64_t alpha_working = alpha ? header.alpha_working_bytes : 0;
    // Sides of 32 bits can make the sum overflow: such a picture can never be held.
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    if (header.working_bytes > most / 4 || alpha_working > most / 4 ||
        pixels > (most - header.working_bytes - alpha_working - bookkeeping_bytes) / 4) {
        return most;
    }
    return pixels * 3 + header.working_bytes + (alpha ? pixels + alpha_working : 0) + bookkeeping_bytes;
}

bool decode_into(const opened_picture& picture, const pixel_target& out, note_list& notes) {
    return kind_row(picture.kind).decode(picture.form, picture.header, out, notes);
}

bool takes_any_layout(const opened_picture& picture) {
    return kind_row(picture.kind).any_layout;
}

std::optional<rgb_image> decode_picture(const opened_picture& picture, const decode_options& options,
                                        note_list& notes) {
    const picture_header& header = picture.header;
    // Callers check the memory need first; one that did not must still get no short buffer.
    if (std::uint64_t{header.width} * header.height > std::numeric_limits<std::size_t>::max() / 4) {
        note_error(notes,
                   "Image too large: " + std::to_string(header.width) + " x " + std::to_string(header.height) + ".");
        return std::nullopt;
    }
    const std::size_t pixels = std::size_t{header.width} * header.height;
    rgb_image image{header.width, header.height, rgb_pixels(pixels * 3)};
    if (options.alpha && header.has_alpha) {
        image.alpha = byte_buffer(pixels);
    }
    if (!decode_into(picture, target_of(image), notes)) {
        return std::nullopt;
    }
    return image;
}

std::optional<rgb_image> decode_picture(const opened_picture& picture, note_list& notes) {
    return decode_picture(picture, decode_options{}, notes);
}

namespace {

struct top_form {
    fourcc type = 0;
    std::size_t chunks_start = 0;
    std::size_t end = 0;
};

// The file's first FORM, where the picture walk starts too. A file that begins with LIST
// or CAT is walked from its first byte, within its groups' lengths: an ANIM in it is not
// the file's animation, or its frames could differ from the picture the walk finds.
std::optional<top_form> first_form(std::span<const std::uint8_t> file) {
    if (file.size() >= 4 && (read_be32(file.data()) == ids::list || read_be32(file.data()) == ids::cat)) {
        return std::nullopt;
    }
    static constexpr std::uint8_t form[] = {'F', 'O', 'R', 'M'};
    const auto found = std::search(file.begin(), file.end(), std::begin(form), std::end(form));
    const auto pos = static_cast<std::size_t>(found - file.begin());
    if (found == file.end() || file.size() - pos < 12) {
        return std::nullopt;
    }
    const std::uint64_t end = std::uint64_t{pos} + 8 + read_be32(file.data() + pos + 4);
    return top_form{read_be32(file.data() + pos + 8), pos + 12,
                    static_cast<std::size_t>(std::min<std::uint64_t>(end, file.size()))};
}

}  // namespace

std::optional<picture_frames> open_frames(std::span<const std::uint8_t> file, note_list& notes) {
    std::optional<opened_picture> picture = open_picture(file, notes);
    if (!picture) {
        return std::nullopt;
    }
    return frames_of(file, *picture, notes);
}

picture_frames frames_of(std::span<const std::uint8_t> file, const opened_picture& picture, note_list& notes,
                         bool keep_cut_image) {
    picture_frames frames{picture, frames_source::still, std::nullopt, std::nullopt, 0};
    const std::optional<top_form> top = first_form(file);
    const picture_kind_row& row = kind_row(picture.kind);
    if (top && top->type == ids::anim && row.anim_frames) {
        // An ANIM that cannot be read frame by frame is still shown as its picture.
        note_list anim_notes;
        frames.animation = open_anim(file, top->chunks_start, top->end, anim_notes, keep_cut_image);
        // Frame 0 is the picture: where damage lets the two walks find different FORMs, the picture holds.
        if (frames.animation && frames.animation->first.chunks_start != picture.form.chunks_start) {
            frames.animation.reset();
        }
        if (frames.animation) {
            frames.source = frames_source::animation;
            notes.insert(notes.end(), anim_notes.begin(), anim_notes.end());
        }
        return frames;
    }
    if (row.cycling != cycling_source::none) {
        const plane_filler fill =
            row.cycling == cycling_source::bit_planes ? row.cycling_planes(picture.header.bitmap) : nullptr;
        // The picture FORM's chunks run to the end of the file when it is the file's own FORM.
        const bool own_form = !top || top->chunks_start == picture.form.chunks_start;
        const std::size_t end = own_form ? file.size() : top->end;
        frames.cycling = open_cycling(picture.form, end, picture.header.bitmap, fill);
        if (frames.cycling) {
            frames.source = frames_source::cycling;
        }
    }
    return frames;
}

std::size_t frame_count(const picture_frames& frames) {
    switch (frames.source) {
        case frames_source::still: return 1;
        case frames_source::animation: return frames.animation->frame_count;
        case frames_source::cycling: return frames.cycling->frame_count;
    }
    return 1;
}

std::uint64_t frames_memory_need(const picture_frames& frames) {
    const picture_header& header = frames.picture.header;
    switch (frames.source) {
        case frames_source::still:
        case frames_source::cycling: return decode_memory_need(frames.picture);
        case frames_source::animation:
            return std::uint64_t{header.width} * header.height * 3 + anim_working_bytes(*frames.animation) +
                   bookkeeping_bytes;
    }
    return decode_memory_need(frames.picture);
}

namespace {

// A chunky picture decoded again through each frame's palette, given to it as its CMAP.
bool redecode_cycled(picture_frames& frames, frame_duration& duration, const pixel_target& out, note_list& notes) {
    const std::optional<palette> colours = next_cycled_palette(*frames.cycling, duration);
    if (!colours) {
        return false;
    }
    std::vector<std::uint8_t> cmap;
    cmap.reserve(colours->size() * 3);
    for (const rgb_entry& entry : *colours) {
        cmap.insert(cmap.end(), {entry.red, entry.green, entry.blue});
    }
    opened_picture turned = frames.picture;
    turned.form.chunks.set(ids::cmap, chunk_ref{cmap.data(), static_cast<std::uint32_t>(cmap.size())});
    // The picture's own notes come with its first frame only.
    note_list later;
    // A kind that takes any layout writes every pixel itself; the others are given zero bytes.
    if (!takes_any_layout(frames.picture)) {
        std::fill(out.rgb.begin(), out.rgb.end(), 0);
    }
    return decode_into(turned, {out.width, out.height, out.rgb, {}, out.layout}, frames.given == 0 ? notes : later);
}

}  // namespace

bool next_frame_into(picture_frames& frames, frame_duration& duration, const pixel_target& out, note_list& notes) {
    bool given = false;
    switch (frames.source) {
        case frames_source::still:
            if (frames.given == 0) {
                given = decode_into(frames.picture, out, notes);
                duration = {0, 1};
            }
            break;
        case frames_source::animation:
            given = next_anim_frame(*frames.animation, duration, out.rgb, notes, out.layout);
            break;
        case frames_source::cycling:
            given = frames.cycling->fill != nullptr
                        ? next_cycling_frame(*frames.cycling, duration, out.rgb, notes, out.layout)
                        : redecode_cycled(frames, duration, out, notes);
            break;
    }
    if (given) {
        ++frames.given;
    }
    return given;
}

bool takes_any_layout(const picture_frames& frames) {
    switch (frames.source) {
        case frames_source::still: return takes_any_layout(frames.picture);
        // An animation's frames and the cycling of bit planes are coloured by planes_to_rgb.
        case frames_source::animation: return true;
        case frames_source::cycling: return frames.cycling->fill != nullptr || takes_any_layout(frames.picture);
    }
    return false;
}

std::optional<picture_frame> next_frame(picture_frames& frames, note_list& notes) {
    const picture_header& header = frames.picture.header;
    // Past the last frame no buffer is made.
    const bool more = frames.source == frames_source::still ? frames.given == 0 : frames.given < frame_count(frames);
    if (!more && (frames.source != frames_source::animation || frames.animation->counted)) {
        return std::nullopt;
    }
    std::optional<picture_frame> frame(std::in_place);
    frame->image = {header.width, header.height, rgb_pixels(std::size_t{header.width} * header.height * 3), {}};
    if (!next_frame_into(frames, frame->duration, target_of(frame->image), notes)) {
        return std::nullopt;
    }
    return frame;
}

}  // namespace vexlora::detail
