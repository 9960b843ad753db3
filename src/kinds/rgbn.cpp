#include "kinds/rgbn.hpp"

#include <algorithm>
#include <cstring>
#include <span>

#include "iff/image_chunk.hpp"

namespace vexlora::detail {

namespace {

struct colour_run {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint32_t count = 0;
};

struct run_reader {
    std::span<const std::uint8_t> body;
    bool eight_bit;  // RGB8: 4-byte records; RGBN: 16-bit records of 4-bit guns
    std::size_t at = 0;

    // False when the body ends inside a record.
    bool next(colour_run& run) {
        const std::size_t record = eight_bit ? 4 : 2;
        // at never passes the end, as each advance is checked first, so this subtraction cannot
        // wrap.
        if (body.size() - at < record) {
            return false;
        }
        const std::uint8_t* r = body.data() + at;
        at += record;
        if (eight_bit) {
            run = {r[0], r[1], r[2], std::uint32_t{r[3] & 0x7FU}};
        } else {
            const std::uint16_t word = read_be16(r);
            // Times 17 spreads 4 bits over 0 to 255. The word 0xF083 gives red 255, green 0, blue
            // 136 and a count of 3.
            run = {static_cast<std::uint8_t>((word >> 12) * 17), static_cast<std::uint8_t>((word >> 8 & 0xF) * 17),
                   static_cast<std::uint8_t>((word >> 4 & 0xF) * 17), std::uint32_t{word & 7U}};
        }
        // A count of 0 is continued in a byte, and a byte of 0 in a word. The genlock bit is
        // no colour: an RGB picture has no transparency.
        if (run.count == 0) {
            if (at == body.size()) {
                return false;
            }
            // Three count bits of 0, a byte of 0 and then the word 0x0200 make a run of 512.
            run.count = body[at++];
            if (run.count == 0) {
                if (body.size() - at < 2) {
                    return false;
                }
                run.count = read_be16(body.data() + at);
                at += 2;
            }
        }
        return true;
    }
};

}  // namespace

std::optional<picture_header> read_rgbn_header(const picture_form& form, note_list& notes) {
    const std::optional<bitmap_header> bitmap = read_bitmap_header(form.chunks, notes);
    if (!bitmap || !accepts_compression(*bitmap, {run_length_colour}, notes)) {
        return std::nullopt;
    }
    picture_header header;
    header.width = bitmap->width;
    header.height = bitmap->height;
    header.x_aspect = bitmap->x_aspect;
    header.y_aspect = bitmap->y_aspect;
    header.bitmap = *bitmap;
    return header;
}

bool decode_rgbn(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes) {
    const chunk_ref body = find_image_chunk(form.chunks, ids::body, notes);
    if (body.size == 0) {
        return false;
    }
    const std::size_t width = header.width;
    const std::size_t total = width * header.height;
    run_reader runs{{body.data, body.size}, form.type == ids::rgb8};
    std::uint8_t* pixel = out.rgb.data();
    std::size_t done = 0;
    colour_run run;
    while (done < total && runs.next(run)) {
        // A count of 0 even as a word repeats nothing: the next record follows.
        const std::size_t count = std::min<std::size_t>(run.count, total - done);
        for (std::size_t i = 0; i < count; ++i) {
            *pixel++ = run.red;
            *pixel++ = run.green;
            *pixel++ = run.blue;
        }
        done += count;
    }
    if (done < total) {
        note_ends_early(ids::body, done / width, header.height, "rows", notes);
    }
    return true;
}

}  // namespace vexlora::detail
