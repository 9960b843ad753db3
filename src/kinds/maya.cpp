/*
 * Decodes tiled Maya IFF pictures: the header pass reads TBHD for size, channels and sample width,
 * and the decoding pass reads it again before walking the RGBA chunks. Each tile is checked,
 * clipped to the picture, then copied raw or unpacked from byte runs straight into the caller's
 * RGB and alpha buffers. A bitmap shared by the tiles records which pixels got data. Damaged,
 * clipped or short tiles do not stop the decoding; they are counted and reported as warnings once
 * the walk is over.
 */
#include "kinds/maya.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "iff/maya_groups.hpp"

namespace vexlora::detail {

namespace {

constexpr std::uint32_t flag_rgb = 1;
constexpr std::uint32_t flag_alpha = 2;
constexpr std::size_t tbhd_size = 24;
constexpr std::size_t tile_corners = 8;
constexpr std::size_t bits_per_word = 64;

// What later steps need from TBHD. Compression is not kept, because each tile shows by its size
// whether it is packed.
struct maya_layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t x_aspect = 0;
    std::uint16_t y_aspect = 0;
    std::size_t channels = 3;      // B G R, or A B G R with alpha
    std::size_t sample_bytes = 1;  // 2: big-endian 16-bit samples, of which the high byte counts
};

// The result points into form.file and holds no copy, so it is valid only as long as the file's
// bytes are.
std::optional<chunk_ref> find_tbhd(const picture_form& form) {
    std::optional<chunk_ref> tbhd;
    for_each_maya_chunk(form.file, form.chunks_start, form.file.size(),
                        [&](fourcc id, std::size_t data, std::size_t size) {
                            if (id == ids::tbhd) {
                                tbhd = chunk_ref{form.file.data() + data, static_cast<std::uint32_t>(size)};
                            }
                            // False once TBHD is found, so the first one counts.
                            return !tbhd;
                        });
    return tbhd;
}

std::optional<maya_layout> read_layout(const picture_form& form, note_list& notes) {
    const std::optional<chunk_ref> tbhd = find_tbhd(form);
    if (!tbhd) {
        note_error(notes, "TBHD chunk missing.");
        return std::nullopt;
    }
    // The last field read is the four-byte compression at offset 20, so 24 bytes is the least that
    // can be read in full.
    if (tbhd->size < tbhd_size) {
        note_error(notes, "TBHD chunk too short: " + std::to_string(tbhd->size) + " bytes of 24.");
        return std::nullopt;
    }
    const std::uint8_t* at = tbhd->data;
    // QRL and QR4 are named in the format but no reader or sample is known.
    const std::uint32_t compression = read_be32(at + 20);
    // 0 and 1 are both accepted and lead to the same decoding.
    if (compression > 1) {
        const std::string name = compression == 2 ? "QRL" : compression == 3 ? "QR4" : std::to_string(compression);
        note_error(notes, "Unsupported Maya IFF compression: " + name + ".", note_code::unsupported);
        return std::nullopt;
    }
    const std::uint32_t flags = read_be32(at + 12);
    if ((flags & flag_rgb) == 0) {
        note_error(notes, "Unsupported Maya IFF picture: no RGB channels.", note_code::unsupported);
        return std::nullopt;
    }
    maya_layout layout;
    layout.width = read_be32(at);
    layout.height = read_be32(at + 4);
    layout.x_aspect = read_be16(at + 8);
    layout.y_aspect = read_be16(at + 10);
    layout.channels = (flags & flag_alpha) != 0 ? 4 : 3;
    // Any non-zero value here is taken as 16-bit samples.
    layout.sample_bytes = read_be16(at + 16) == 0 ? 1 : 2;
    return layout;
}

// Where a channel's samples go: a byte of each RGB pixel, the alpha bytes, or nowhere.
struct sample_target {
    // Null means the samples are read past but written nowhere.
    std::uint8_t* base = nullptr;
    std::size_t stride = 0;
};

// A rectangle in the file's coordinates, with row 0 at the picture's bottom. The full width and
// height set how the data is stepped through; the visible ones limit what is written.
struct tile {
    std::size_t x0 = 0;
    std::size_t y0 = 0;
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t visible_width = 0;   // of its columns, those inside the picture
    std::size_t visible_height = 0;  // of its rows
};

// One tile can be both clipped and cut. Damaged tiles are included in seen, so a picture with
// nothing but damaged tiles still decodes, with warnings.
struct tile_counts {
    std::uint64_t damaged = 0;
    std::uint64_t clipped = 0;
    std::uint64_t cut = 0;
    std::uint64_t seen = 0;
};

// Holds references to the layout and the output, so both must outlive it. Tiles are taken in file
// order, and a later one overwrites the pixels it shares with an earlier one.
struct assembly {
    const maya_layout& layout;
    const pixel_target& picture;
    std::vector<std::uint64_t> covered;  // a bit a pixel, rows from the top
    tile_counts counts;

    // Channel k of a stored pixel, in the file's order A B G R or B G R.
    sample_target target_of(std::size_t channel) {
        // Numbers the channels alike with or without alpha: 0 alpha, 1 blue, 2 green, 3 red.
        // Without alpha, stored channel 0 is blue and becomes 1.
        const std::size_t colour = layout.channels == 4 ? channel : channel + 1;
        // A picture of no pixels has no buffer to point into.
        if (picture.rgb.empty()) {
            return {};
        }
        if (colour == 0) {
            return {picture.alpha.empty() ? nullptr : picture.alpha.data(), 1};
        }
        // Reverses the file's B G R into R G B: blue (1) goes to byte 2 of the pixel, green (2) to
        // byte 1, red (3) to byte 0.
        return {picture.rgb.data() + (3 - colour), 3};
    }

    // The picture's index of tile pixel (tx, ty): tile rows count from the bottom.
    std::size_t index_of(const tile& t, std::size_t tx, std::size_t ty) const {
        // Holds only for rows inside the picture; beyond them the unsigned subtraction would wrap.
        // In a picture 100 rows high, y0 = 10 and ty = 5 give row 84 from the top.
        return (std::size_t{layout.height} - 1 - (t.y0 + ty)) * layout.width + t.x0 + tx;
    }

    // `count` samples of one stream from tile position `at` on: literal bytes, or `value` repeated.
    void put(const tile& t, sample_target target, std::size_t at, std::size_t count, const std::uint8_t* literal,
             std::uint8_t value) const {
        // Splits the samples at tile row ends. In a tile 4 wide, 5 samples from position 2 become
        // 2 in row 0 and 3 in row 1. Clipped samples still advance the position and the literal
        // pointer, or those after them would land in the wrong place.
        while (count > 0) {
            const std::size_t ty = at / t.width;
            const std::size_t tx = at % t.width;
            const std::size_t span = std::min(count, t.width - tx);
            if (target.base != nullptr && ty < t.visible_height && tx < t.visible_width) {
                const std::size_t shown = std::min(span, t.visible_width - tx);
                std::uint8_t* out = target.base + index_of(t, tx, ty) * target.stride;
                if (literal != nullptr) {
                    for (std::size_t i = 0; i < shown; ++i) {
                        out[i * target.stride] = literal[i];
                    }
                } else {
                    for (std::size_t i = 0; i < shown; ++i) {
                        out[i * target.stride] = value;
                    }
                }
            }
            at += span;
            count -= span;
            if (literal != nullptr) {
                literal += span;
            }
        }
    }

    // Raw tiles interleave their channels pixel by pixel, unlike packed ones. Rows are stepped by
    // the tile's full width even when clipped, and of a 16-bit sample only its first, high byte is
    // copied.
    void store(const tile& t, const std::uint8_t* data) {
        const std::size_t pixel = layout.channels * layout.sample_bytes;
        for (std::size_t channel = 0; channel < layout.channels; ++channel) {
            const sample_target target = target_of(channel);
            if (target.base == nullptr) {
                continue;
            }
            const std::uint8_t* sample = data + channel * layout.sample_bytes;
            for (std::size_t ty = 0; ty < t.visible_height; ++ty) {
                const std::uint8_t* in = sample + ty * t.width * pixel;
                std::uint8_t* out = target.base + index_of(t, 0, ty) * target.stride;
                for (std::size_t tx = 0; tx < t.visible_width; ++tx) {
                    out[tx * target.stride] = in[tx * pixel];
                }
            }
        }
    }

    struct unpacked {
        std::size_t first_stream = 0;  // samples the first stream gave
        bool complete = false;
    };

    // One stream of Maya byte runs after another, each of the tile's pixel count:
    // the channels' high bytes, then for 16-bit samples their low bytes.
    unpacked unpack(const tile& t, const std::uint8_t* data, std::size_t size) {
        const std::size_t samples = t.width * t.height;
        unpacked result;
        std::size_t in = 0;
        for (std::size_t stream = 0; stream < layout.channels * layout.sample_bytes; ++stream) {
            const bool high = stream < layout.channels;
            // Low bytes get an empty target: they are still parsed, so that a tile ending within
            // them is counted as cut, but nothing is written.
            const sample_target target = high ? target_of(stream) : sample_target{};
            std::size_t at = 0;
            bool ended = false;
            while (at < samples && !ended) {
                if (in == size) {
                    ended = true;
                    break;
                }
                const std::uint8_t code = data[in++];
                // The low seven bits hold the count less one: 0x83 repeats the next byte 4 times,
                // 0x03 is followed by 4 literal bytes.
                const std::size_t count = std::size_t{code & 0x7FU} + 1;
                // A run does not carry over into the next stream: what exceeds this stream's pixel
                // count is dropped, though literal bytes beyond it are still skipped in the input.
                const std::size_t kept = std::min(count, samples - at);
                if ((code & 0x80U) != 0) {
                    ended = in == size;
                    if (!ended) {
                        put(t, target, at, kept, nullptr, data[in++]);
                        at += kept;
                    }
                } else {
                    // A literal cut by the data's end gives the bytes that are there before the
                    // tile is given up.
                    const std::size_t there = std::min(kept, size - in);
                    put(t, target, at, there, data + in, 0);
                    ended = there < kept;
                    at += there;
                    in += std::min(count, size - in);
                }
            }
            if (stream == 0) {
                result.first_stream = at;
            }
            // Streams have no lengths of their own, so once the data runs out the later channels
            // get nothing.
            if (ended) {
                return result;
            }
        }
        result.complete = true;
        return result;
    }

    // Marks the tile's first `samples` pixels as given. Only what the data gave
    // is marked, so a tile that claims much from few bytes costs little.
    void mark_covered(const tile& t, std::size_t samples) {
        // With a tile width of 64 and 100 samples, row 0 marks up to 64 pixels and row 1 up to 36;
        // the loop then stops.
        for (std::size_t ty = 0; ty < t.visible_height && ty * t.width < samples; ++ty) {
            const std::size_t first = index_of(t, 0, ty);
            const std::size_t end = first + std::min(t.visible_width, samples - ty * t.width);
            for (std::size_t bit = first; bit < end;) {
                const std::size_t in_word = bit % bits_per_word;
                const std::size_t span = std::min(bits_per_word - in_word, end - bit);
                // Shifting a 64-bit value by 64 is undefined, so a whole word has its own mask.
                // Bits 60 to 69 take two steps: 4 bits at the top of word 0, then 6 at the bottom
                // of word 1.
                const std::uint64_t mask = span == bits_per_word ? ~std::uint64_t{0} : ((std::uint64_t{1} << span) - 1);
                covered[bit / bits_per_word] |= mask << in_word;
                bit += span;
            }
        }
    }

    void take_tile(const std::uint8_t* data, std::size_t size) {
        ++counts.seen;
        if (size < tile_corners) {
            ++counts.damaged;
            return;
        }
        const std::size_t x0 = read_be16(data);
        const std::size_t y0 = read_be16(data + 2);
        const std::size_t x1 = read_be16(data + 4);
        const std::size_t y1 = read_be16(data + 6);
        if (x1 < x0 || y1 < y0) {
            ++counts.damaged;
            return;
        }
        // Corners are inclusive: x0 = 0 and x1 = 63 make 64 columns. Width and height are
        // therefore at least 1, which the division in put relies on.
        tile t{x0, y0, x1 - x0 + 1, y1 - y0 + 1, 0, 0};
        // A tile starting past the edge gets 0 visible columns or rows; testing first keeps the
        // unsigned subtraction from wrapping.
        t.visible_width = x0 < layout.width ? std::min<std::size_t>(t.width, layout.width - x0) : 0;
        t.visible_height = y0 < layout.height ? std::min<std::size_t>(t.height, layout.height - y0) : 0;
        if (t.visible_width != t.width || t.visible_height != t.height) {
            ++counts.clipped;
        }
        const std::uint64_t stored = std::uint64_t{t.width} * t.height * layout.channels * layout.sample_bytes;
        // Enough bytes for every sample means a raw tile, and any beyond them are ignored. A 64 x
        // 64 tile of 4 one-byte channels is raw from 16384 bytes up.
        const std::size_t tile_size = size - tile_corners;
        // Tiles are packed only where that saves space, whatever TBHD says.
        if (tile_size >= stored) {
            store(t, data + tile_corners);
            mark_covered(t, t.width * t.height);
            return;
        }
        const unpacked given = unpack(t, data + tile_corners, tile_size);
        if (!given.complete) {
            ++counts.cut;
        }
        // Coverage follows the first stream alone, so a pixel can count as given though its later
        // channels were cut off.
        mark_covered(t, given.first_stream);
    }

    void note_counts(note_list& notes) const {
        if (counts.damaged > 0) {
            note_warning(notes, "RGBA tiles skipped as damaged: " + std::to_string(counts.damaged) + ".");
        }
        if (counts.clipped > 0) {
            note_warning(notes, "RGBA tiles reaching past the picture, cut at its edge: " +
                                    std::to_string(counts.clipped) + ".");
        }
        if (counts.cut > 0) {
            note_warning(notes, "RGBA tiles ending early, the rest left black: " + std::to_string(counts.cut) + ".");
        }
        // Counting bits rather than adding up tile sizes counts a pixel once, however many tiles
        // overlap there.
        std::uint64_t shown = 0;
        for (const std::uint64_t word : covered) {
            shown += static_cast<std::uint64_t>(std::popcount(word));
        }
        const std::uint64_t total = std::uint64_t{layout.width} * layout.height;
        if (shown < total) {
            note_warning(notes, "Pixels given by no RGBA tile, left black: " + std::to_string(total - shown) + " of " +
                                    std::to_string(total) + ".");
        }
    }
};

// Rounds up to whole words: 64 pixels take 1, 65 take 2, and none take 0.
std::uint64_t coverage_words(std::uint64_t width, std::uint64_t height) {
    return (width * height + bits_per_word - 1) / bits_per_word;
}

}  // namespace

std::optional<picture_header> read_maya_header(const picture_form& form, note_list& notes) {
    const std::optional<maya_layout> layout = read_layout(form, notes);
    if (!layout) {
        return std::nullopt;
    }
    picture_header header;
    header.width = layout->width;
    header.height = layout->height;
    header.working_bytes = coverage_words(layout->width, layout->height) * sizeof(std::uint64_t);
    header.has_alpha = layout->channels == 4;
    // With either value zero there is no usable ratio, so the header keeps its defaults for both.
    if (layout->x_aspect != 0 && layout->y_aspect != 0) {
        header.x_aspect = layout->x_aspect;
        header.y_aspect = layout->y_aspect;
    }
    return header;
}

bool decode_maya(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes) {
    note_list again;
    // The picture header is not given the maya_layout, so it is worked out again from the same
    // chunk.
    const std::optional<maya_layout> layout = read_layout(form, again);
    if (!layout) {
        notes.insert(notes.end(), again.begin(), again.end());
        return false;
    }
    // Staying under a quarter of the size_t range keeps byte positions of up to 3 per pixel from
    // wrapping.
    const std::uint64_t total = std::uint64_t{header.width} * header.height;
    // The library's callers check the memory need first; one that did not must still get no short buffer.
    if (total > std::numeric_limits<std::size_t>::max() / 4) {
        note_error(notes,
                   "Image too large: " + std::to_string(header.width) + " x " + std::to_string(header.height) + ".");
        return false;
    }
    // Pixels without a tile end up transparent. Only alpha is cleared here; those reported as left
    // black rely on the RGB buffer arriving zeroed.
    std::fill(out.alpha.begin(), out.alpha.end(), 0);
    assembly tiles{*layout, out,
                   std::vector<std::uint64_t>(static_cast<std::size_t>(coverage_words(header.width, header.height))),
                   {}};
    for_each_maya_leaf(form.file, form.chunks_start, form.file.size(),
                       [&](fourcc id, std::size_t data, std::size_t size) {
                           if (id == ids::rgba) {
                               tiles.take_tile(form.file.data() + data, size);
                           }
                           return true;
                       });
    // Tests for RGBA chunks met, not for pixels decoded: even one damaged tile gets past this and
    // is reported by note_counts.
    if (tiles.counts.seen == 0) {
        note_warning(notes, "Chunk not found: RGBA", note_code::missing_chunk);
        note_error(notes, "RGBA chunk missing! Cannot decode image.");
        return false;
    }
    tiles.note_counts(notes);
    return true;
}

}  // namespace vexlora::detail
