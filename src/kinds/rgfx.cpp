/*
 * Turns an RGFX form into 8-bit RGB and, where asked for, alpha bytes. read_rgfx_header has to
 * come first: it checks RGHD, refuses what cannot be decoded and stores an rgfx_layout in the
 * header, which decode_rgfx takes back. Stored pixels then reach a pixel_sink, either straight
 * from RBOD or through zlib, and the sink's count of finished pixels tells each later step where
 * to write and how many rows to report. A short or damaged body still gives a picture of what was
 * decoded, with a note.
 */
#include "kinds/rgfx.hpp"

#include <zlib.h>

#if defined(VEXLORA_LIBDEFLATE)
#include <libdeflate.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "iff/image_chunk.hpp"

namespace vexlora::detail {

namespace {

constexpr std::uint32_t no_compression = 0;
constexpr std::uint32_t xpk_compression = 1;
constexpr std::uint32_t zlib_compression = 2;

// Zero means no type bit is set. It is absent from pixel_types, so a planar picture is refused,
// and the constant serves to name it in the error.
constexpr std::uint32_t planar = 0x000;
constexpr std::uint32_t chunky = 0x001;
constexpr std::uint32_t rgb24 = 0x002;
constexpr std::uint32_t argb32 = 0x004;
constexpr std::uint32_t rgb15 = 0x010;
constexpr std::uint32_t argb16 = 0x020;
constexpr std::uint32_t rgb48 = 0x040;
constexpr std::uint32_t argb64 = 0x080;
constexpr std::uint32_t rgb96 = 0x100;
constexpr std::uint32_t argb128 = 0x200;

// The two top bits of the type word are flags. type_mask is 0x3FFFFFFF, so it keeps the other 30
// bits and drops both flags.
constexpr std::uint32_t alpha_valid = 1U << 30;
constexpr std::uint32_t alpha_inverted = 1U << 31;
constexpr std::uint32_t type_mask = alpha_valid - 1;

// Thirteen 32-bit fields, 0 to 12. The last one read, field 12, fills bytes 48 to 51, so any
// smaller chunk would be read past its end.
constexpr std::size_t rghd_size = 52;
constexpr std::size_t rcol_entries_at = 8;

struct pixel_type {
    std::uint32_t type;
    std::uint8_t bytes;
    bool alpha;
};

// The only types accepted. A type added here also needs a case in put_colours, whose default
// writes nothing, and in put_alpha if it carries alpha, since the default there is opaque.
constexpr std::array<pixel_type, 9> pixel_types = {{
    {chunky, 1, false},
    {rgb24, 3, false},
    {argb32, 4, true},
    {rgb15, 2, false},
    {argb16, 2, true},
    {rgb48, 6, false},
    {argb64, 8, true},
    {rgb96, 12, false},
    {argb128, 16, true},
}};

// zlib inflates into a block this size, whatever the picture's width.
constexpr std::size_t inflate_block_bytes = std::size_t{64} * 1024;
// zlib's inflate state and its 32 KiB window, with room to spare.
constexpr std::uint64_t inflate_state_bytes = std::uint64_t{48} * 1024;

std::string hex(std::uint32_t value) {
    // Eight digits hold any 32-bit value in base 16, so to_chars cannot run out of room. It writes
    // no terminator, hence the string is built from its end pointer.
    std::array<char, 8> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr;
    return "0x" + std::string(digits.data(), end);
}

// RGHD's aspect fields are 32 bits; the header holds 16. The ratio is kept, as near as fits.
void set_aspect(picture_header& header, std::uint32_t x, std::uint32_t y) {
    // A ratio with a zero side means nothing, so the header keeps the aspect it already had. This
    // also keeps gcd and the divisions below away from zero.
    if (x == 0 || y == 0) {
        return;
    }
    const std::uint32_t common = std::gcd(x, y);
    std::uint64_t wide_x = x / common;
    std::uint64_t wide_y = y / common;
    const std::uint64_t larger = std::max(wide_x, wide_y);
    constexpr std::uint64_t most = std::numeric_limits<std::uint16_t>::max();
    // Both sides are scaled by the same factor, rounded to nearest, so that the larger becomes
    // 65535. 131071:65536 has no common divisor and becomes 65535:32768. A side that would round
    // to 0, as in 1:200000, is held at 1. The products need the 64-bit types.
    if (larger > most) {
        wide_x = std::max<std::uint64_t>(1, (wide_x * most + larger / 2) / larger);
        wide_y = std::max<std::uint64_t>(1, (wide_y * most + larger / 2) / larger);
    }
    header.x_aspect = static_cast<std::uint16_t>(wide_x);
    header.y_aspect = static_cast<std::uint16_t>(wide_y);
}

std::uint8_t five_bits(std::uint32_t word, int shift) {
    const auto c = static_cast<std::uint8_t>(word >> shift & 0x1F);
    // The top bits are repeated in the low ones so that the range fills the byte: 31 gives 248 | 7
    // = 255, 16 gives 128 | 4 = 132, and 0 stays 0. A plain shift would stop at 248.
    return static_cast<std::uint8_t>(c << 3 | c >> 2);
}

// memcpy rather than std::bit_cast, which the WebAssembly build's libc++ lacks.
float float_at(const std::uint8_t* bytes) {
    const std::uint32_t bits = read_be32(bytes);
    float value = 0.0F;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// NaN and everything at or below 0 is 0.
std::uint8_t float_byte(float value) {
    // Written as a negation because every comparison with NaN is false; `value <= 0` would let NaN
    // through to the cast.
    if (!(value > 0.0F)) {
        return 0;
    }
    // Values above the range, infinity included, must stop here: converting a float that does not
    // fit the byte is undefined.
    if (value >= 1.0F) {
        return 255;
    }
    // Rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<std::uint8_t>(std::floor(static_cast<double>(value) * 255.0 + 0.5));
}

using palette = std::array<std::uint8_t, std::size_t{256} * 3>;

// RCOL's entries; without RCOL a grey ramp, as SView5 writes for grey pictures.
palette read_palette(const chunk_index& chunks, note_list& notes) {
    palette colours{};
    const chunk_ref rcol = find_chunk(chunks, ids::rcol, notes);
    if (rcol.data == nullptr) {
        for (std::size_t i = 0; i < 256; ++i) {
            colours[3 * i] = colours[3 * i + 1] = colours[3 * i + 2] = static_cast<std::uint8_t>(i);
        }
        return colours;
    }
    // A short RCOL gives the entries it holds; the others stay black.
    if (rcol.size > rcol_entries_at) {
        // Whole entries only, and no more than 256 of them. An RCOL of 28 bytes has 20 after its
        // first 8, so 18 are copied, which is 6 colours.
        const std::size_t bytes = std::min<std::size_t>(colours.size(), (rcol.size - rcol_entries_at) / 3 * 3);
        std::memcpy(colours.data(), rcol.data + rcol_entries_at, bytes);
    }
    return colours;
}

// Turns stored pixels into RGB and alpha bytes, keeping its place across calls.
struct pixel_sink {
    // The layout and palette are held by reference, so both must outlive the sink.
    const rgfx_layout& layout;
    const palette& colours;
    std::uint8_t* rgb;
    std::uint8_t* alpha;  // null when alpha is not wanted
    // Counted in pixels, not bytes: the next colour goes to rgb + 3 * done and the next alpha to
    // alpha + done.
    std::size_t done = 0;

    // Alpha first: the colours may overwrite `in`, when it lies in the pixels ahead of them.
    void put(const std::uint8_t* in, std::size_t count) {
        if (alpha != nullptr) {
            put_alpha(in, count);
        }
        put_colours(in, count);
        done += count;
    }

    void put_colours(const std::uint8_t* in, std::size_t count) {
        std::uint8_t* out = rgb + 3 * done;
        // Walks the pixels from first to last, which inflate_in_place depends on. Each `colour`
        // must finish reading its stored pixel before it writes, as the two can share bytes there.
        const auto each = [&](std::size_t bytes, auto&& colour) {
            for (std::size_t i = 0; i < count; ++i, in += bytes, out += 3) {
                colour(in, out);
            }
        };
        switch (layout.pixel_type) {
            case chunky:
                // The index is one byte, so 3 * 255 + 2 = 767 is the furthest byte reached, the
                // last of the palette.
                each(1, [&](const std::uint8_t* p, std::uint8_t* o) { std::memcpy(o, colours.data() + std::size_t{3} * p[0], 3); });
                break;
            case rgb24:
                // An empty row may have no bytes to point at.
                if (out != in && count != 0) {
                    // Source and target are the same when the pixels were inflated in place, since
                    // 3 stored bytes fill the RGB pixels exactly. The test above skips that copy,
                    // which memcpy does not allow to overlap.
                    std::memcpy(out, in, 3 * count);
                }
                break;
            case argb32:
                // Alpha is the first stored byte, so the colour starts at the second.
                each(4, [](const std::uint8_t* p, std::uint8_t* o) { std::memcpy(o, p + 1, 3); });
                break;
            case rgb15:
            case argb16:
                each(2, [](const std::uint8_t* p, std::uint8_t* o) {
                    const std::uint32_t word = read_be16(p);
                    o[0] = five_bits(word, 10);
                    o[1] = five_bits(word, 5);
                    o[2] = five_bits(word, 0);
                });
                break;
            case rgb48:
            case argb64: {
                // Channels are 16-bit big-endian, and the first byte of each is its high half,
                // which is kept as the 8-bit value. With alpha in front, red, green and blue come
                // from bytes 2, 4 and 6; without it, from 0, 2 and 4.
                const std::size_t first = layout.pixel_type == argb64 ? 2 : 0;
                each(layout.pixel_bytes, [first](const std::uint8_t* p, std::uint8_t* o) {
                    o[0] = p[first];
                    o[1] = p[first + 2];
                    o[2] = p[first + 4];
                });
                break;
            }
            case rgb96:
                each(12, [](const std::uint8_t* p, std::uint8_t* o) {
                    o[0] = float_byte(float_at(p));
                    o[1] = float_byte(float_at(p + 4));
                    o[2] = float_byte(float_at(p + 8));
                });
                break;
            case argb128:
                // KDE's reading, through Qt's premultiplied float pictures: no alpha, no colour.
                each(16, [this](const std::uint8_t* p, std::uint8_t* o) {
                    if (float_alpha(p) <= 0.0F) {
                        o[0] = o[1] = o[2] = 0;
                        return;
                    }
                    o[0] = float_byte(float_at(p + 4));
                    o[1] = float_byte(float_at(p + 8));
                    o[2] = float_byte(float_at(p + 12));
                });
                break;
            default: break;
        }
    }

    float float_alpha(const std::uint8_t* p) const {
        const float stored = float_at(p);
        return layout.alpha_inverted ? 1.0F - stored : stored;
    }

    void put_alpha(const std::uint8_t* in, std::size_t count) {
        std::uint8_t* out = alpha + done;
        // XOR with 0xFF is 255 minus the value, so an inverted 0 becomes 255. Floats do not use
        // it: float_alpha inverts them before they are cut to a byte.
        const std::uint8_t flip = layout.alpha_inverted ? 0xFF : 0;
        for (std::size_t i = 0; i < count; ++i, in += layout.pixel_bytes) {
            switch (layout.pixel_type) {
                case argb32:
                case argb64: out[i] = in[0] ^ flip; break;
                // Alpha is the top bit of the big-endian word, so it is in the first byte and
                // gives only 0 or 255.
                case argb16: out[i] = static_cast<std::uint8_t>((in[0] & 0x80 ? 0xFF : 0) ^ flip); break;
                case argb128: out[i] = float_byte(float_alpha(in)); break;
                default: out[i] = 0xFF; break;
            }
        }
    }
};

std::size_t rows_done(const pixel_sink& sink, const picture_header& header) {
    // A row begun but not finished is not counted: 25 pixels at width 10 are 2 rows. A width of 0
    // would otherwise divide by zero.
    return header.width == 0 ? 0 : sink.done / header.width;
}

void note_damaged(const pixel_sink& sink, const picture_header& header, note_list& notes) {
    note_warning(notes, "RBOD zlib stream is damaged: " + std::to_string(rows_done(sink, header)) + " of " +
                            std::to_string(header.height) + " rows decoded.");
}

// Owns the inflate state, so that it is released on each way out of inflate_body, exceptions
// included. It is not copyable because two copies would both end the same state.
struct inflater {
    z_stream stream{};
    inflater() {
        if (inflateInit(&stream) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    inflater(const inflater&) = delete;
    inflater& operator=(const inflater&) = delete;
    ~inflater() { inflateEnd(&stream); }
};

#if defined(VEXLORA_LIBDEFLATE)
// Pixels of at most 3 bytes inflate into the end of the RGB pixels, which then grow
// forward over them: each pixel is read before any colour reaches it. True only for
// a sound stream of exactly the picture's bytes; anything else is zlib's to tell.
bool inflate_in_place(chunk_ref body, const picture_header& header, pixel_sink& sink) {
    const std::size_t total = std::size_t{header.width} * header.height;
    const std::size_t needed = total * sink.layout.pixel_bytes;
    // A larger pixel would need more room than the 3 bytes of RGB it turns into.
    if (sink.layout.pixel_bytes > 3) {
        return false;
    }
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflate(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflate) {
        throw std::bad_alloc();
    }
    // The stored bytes end where the RGB pixels end. For 10 pixels of 2 bytes they start at byte
    // 10; pixel 0 is read at 10 and written at 0, and pixel 9 is read at 28 and written from 27.
    // The writing catches up only at the last pixel, so no unread one is lost.
    std::uint8_t* stored = sink.rgb + 3 * total - needed;
    std::size_t read = 0;
    std::size_t written = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(inflate.get(), body.data + 4, body.size - 4, stored, needed, &read, &written);
    // Nothing has gone through the sink yet, so its count is still 0 and zlib can start the stream
    // afresh. Bytes already inflated may be left in the RGB pixels.
    if (result != LIBDEFLATE_SUCCESS || written != needed) {
        return false;
    }
    sink.put(stored, total);
    return true;
}
#endif

// One zlib stream of the whole picture after its u32 length. The stream is inflated a
// block at a time and never past what the picture needs, whatever its length says.
void inflate_body(chunk_ref body, const picture_header& header, pixel_sink& sink, note_list& notes) {
    const std::size_t total = std::size_t{header.width} * header.height;
    const std::size_t pixel_bytes = sink.layout.pixel_bytes;
    if (body.size < 4) {
        note_ends_early(ids::rbod, 0, header.height, "rows", notes);
        return;
    }
    // Only compared and reported. The buffers and the loop go by what the picture needs, so a
    // wrong length neither enlarges nor shortens anything.
    const std::uint64_t stated = read_be32(body.data);
    const std::uint64_t needed = std::uint64_t{total} * pixel_bytes;
    if (stated != needed) {
        note_warning(notes, "RBOD says it inflates to " + std::to_string(stated) + " bytes; the picture needs " +
                                std::to_string(needed) + ".");
    }
#if defined(VEXLORA_LIBDEFLATE)
    if (inflate_in_place(body, header, sink)) {
        return;
    }
#endif
    inflater z;
    z.stream.next_in = const_cast<Bytef*>(body.data + 4);  // zlib's API is not const; it only reads
    z.stream.avail_in = body.size - 4;
    std::vector<std::uint8_t> block(inflate_block_bytes);
    std::size_t held = 0;  // bytes of a pixel the last block ended inside
    int result = Z_OK;
    while (sink.done < total && result == Z_OK) {
        // Bytes still needed, less those already waiting at the start of the block. With 3-byte
        // pixels a full block of 65536 holds 21845 pixels and 1 byte over, so the next call writes
        // from offset 1. `held` is always less than a pixel, so there is room to write as long as
        // the loop runs.
        const std::uint64_t wanted = std::uint64_t{total - sink.done} * pixel_bytes - held;
        z.stream.next_out = block.data() + held;
        z.stream.avail_out = static_cast<uInt>(std::min<std::uint64_t>(block.size() - held, wanted));
        result = inflate(&z.stream, Z_NO_FLUSH);
        // Counts from the start of the block, so the bytes held over are included.
        const std::size_t filled = static_cast<std::size_t>(z.stream.next_out - block.data());
        const std::size_t whole = filled / pixel_bytes;
        sink.put(block.data(), whole);
        held = filled - whole * pixel_bytes;
        std::memmove(block.data(), block.data() + whole * pixel_bytes, held);
    }
    if (result == Z_MEM_ERROR) {
        throw std::bad_alloc();
    }
    if (sink.done < total) {
        // What a failed whole-stream inflate left past the good part.
        std::fill(sink.rgb + 3 * sink.done, sink.rgb + 3 * total, std::uint8_t{0});
        // A stream that ended early or ran out of input is reported as short, any other failure as
        // damage. Either way the rows already decoded are kept.
        const bool cut = result == Z_STREAM_END || (result == Z_BUF_ERROR && z.stream.avail_in == 0);
        if (cut) {
            note_ends_early(ids::rbod, rows_done(sink, header), header.height, "rows", notes);
        } else {
            note_damaged(sink, header, notes);
        }
        return;
    }
    if (result == Z_STREAM_END) {
        return;
    }
    // The picture is whole: a byte more, or a checksum that fails, is all that can still be said.
    std::uint8_t extra = 0;
    // Room for one byte is enough to tell the cases apart: a filled byte means there is more data,
    // while Z_STREAM_END means the stream ended here and its checksum matched. Input that runs out
    // at this point is passed over without a note, as no pixel is lacking.
    z.stream.next_out = &extra;
    z.stream.avail_out = 1;
    result = inflate(&z.stream, Z_NO_FLUSH);
    if (z.stream.avail_out == 0) {
        note_warning(notes, "RBOD inflates to more than the picture needs: the rest is ignored.");
    } else if (result != Z_STREAM_END && !(result == Z_BUF_ERROR && z.stream.avail_in == 0)) {
        note_damaged(sink, header, notes);
    }
}

}  // namespace

std::optional<picture_header> read_rgfx_header(const picture_form& form, note_list& notes) {
    const chunk_ref rghd = find_chunk(form.chunks, ids::rghd, notes);
    if (rghd.size < rghd_size) {
        note_error(notes, rghd.data == nullptr ? std::string("RGHD chunk missing.")
                                               : "RGHD chunk too short: " + std::to_string(rghd.size) + " of " +
                                                     std::to_string(rghd_size) + " bytes.");
        return std::nullopt;
    }
    const auto field = [&](std::size_t index) { return read_be32(rghd.data + 4 * index); };
    const std::uint32_t compression = field(9);
    if (compression == xpk_compression) {
        note_error(notes, "Unsupported RGFX compression: XPK.", note_code::unsupported);
        return std::nullopt;
    }
    if (compression != no_compression && compression != zlib_compression) {
        note_error(notes, "Unsupported RGFX compression: " + std::to_string(compression) + ".", note_code::unsupported);
        return std::nullopt;
    }
    const std::uint32_t bitmap_type = field(12);
    const std::uint32_t type = bitmap_type & type_mask;
    // The match is exact, so a combination such as 0x003 is refused although both of its bits are
    // known.
    const auto known = std::find_if(pixel_types.begin(), pixel_types.end(),
                                    [type](const pixel_type& t) { return t.type == type; });
    if (known == pixel_types.end()) {
        note_error(notes, "Unsupported RGFX pixel type: " + (type == planar ? std::string("planar") : hex(type)) + ".",
                   note_code::unsupported);
        return std::nullopt;
    }
    picture_header header;
    header.width = field(2);
    header.height = field(3);
    set_aspect(header, field(10), field(11));
    // Both are needed: a type that stores alpha and the flag that says it counts. Without the flag
    // a 4-byte pixel is still stepped over whole, but its alpha is not offered.
    header.has_alpha = known->alpha && (bitmap_type & alpha_valid) != 0;
    // bytesPerLine is not read: 128-bit files give width x 12 there.
    const rgfx_layout layout{type, known->bytes, compression == zlib_compression, (bitmap_type & alpha_inverted) != 0};
    header.layout.store(layout);
    // Plain pixels are read where they lie in the file and need no working memory.
    if (layout.zlib) {
        header.working_bytes = inflate_block_bytes + inflate_state_bytes;
    }
    return header;
}

bool decode_rgfx(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes) {
    const std::optional<rgfx_layout> layout = layout_of<rgfx_layout>(header, notes);
    if (!layout) {
        return false;
    }
    const chunk_ref body = find_image_chunk(form.chunks, ids::rbod, notes);
    if (body.size == 0) {
        return false;
    }
    const palette colours = layout->pixel_type == chunky ? read_palette(form.chunks, notes) : palette{};
    const std::size_t total = std::size_t{header.width} * header.height;
    // Pixels a short or damaged body never reaches keep alpha 0, since nothing later fills them
    // in.
    std::fill(out.alpha.begin(), out.alpha.end(), 0);
    pixel_sink sink{*layout, colours, out.rgb.data(), out.alpha.empty() ? nullptr : out.alpha.data()};
    if (layout->zlib) {
        inflate_body(body, header, sink, notes);
        // True even when the stream was cut or damaged: the notes say so, and the picture is given
        // as far as it goes.
        return true;
    }
    // The body is read in place; a short one gives the whole pixels it holds.
    const std::size_t count = std::min<std::size_t>(total, body.size / layout->pixel_bytes);
    // For 3-byte pixels a body of 10 bytes gives 3 pixels and the odd byte is dropped. Bytes
    // beyond the picture's need are left unread.
    sink.put(body.data, count);
    if (count < total) {
        note_ends_early(ids::rbod, rows_done(sink, header), header.height, "rows", notes);
    }
    return true;
}

}  // namespace vexlora::detail
