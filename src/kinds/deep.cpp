#include "kinds/deep.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "iff/image_chunk.hpp"
#include "kinds/tvdc.hpp"

namespace vexlora::detail {

namespace {

constexpr std::uint16_t no_compression = 0;
constexpr std::uint16_t pixel_runs = 1;
constexpr std::uint16_t tvdc_deltas = 5;

constexpr std::uint16_t element_red = 1;
constexpr std::uint16_t element_green = 2;
constexpr std::uint16_t element_blue = 3;
constexpr std::uint16_t element_alpha = 4;
// Video Toaster brushes mark their alpha so; its colours are kept as stored.
constexpr std::uint16_t element_toaster_alpha = 17;

void fail(std::string text, note_list& notes, note_code code = note_code::general) {
    note_error(notes, std::move(text), code);
}

// Byte offsets of the elements in a pixel, or nothing when one is unusable.
std::optional<deep_layout> read_elements(const chunk_ref& dpel, note_list& notes) {
    const std::uint64_t count = read_be32(dpel.data);
    if (4 + 4 * count > dpel.size) {
        fail("DPEL chunk too short for its " + std::to_string(count) + " elements.", notes);
        return std::nullopt;
    }
    deep_layout layout;
    layout.element_count = static_cast<std::size_t>(count);
    bool red = false;
    bool green = false;
    bool blue = false;
    bool alpha = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t type = read_be16(dpel.data + 4 + 4 * i);
        const std::uint16_t bits = read_be16(dpel.data + 6 + 4 * i);
        if (bits != 8 && bits != 16) {
            fail("Unsupported DEEP element depth: " + std::to_string(bits) + " bits.", notes, note_code::unsupported);
            return std::nullopt;
        }
        // The first element of each colour counts; 16-bit samples give their high byte.
        auto take = [&](bool& seen, std::size_t& at) {
            if (!seen) {
                seen = true;
                at = layout.pixel_bytes;
            }
        };
        if (type == element_red) {
            take(red, layout.red_at);
        } else if (type == element_green) {
            take(green, layout.green_at);
        } else if (type == element_blue) {
            take(blue, layout.blue_at);
        } else if (type == element_alpha || type == element_toaster_alpha) {
            take(alpha, layout.alpha_at);
        }
        layout.pixel_bytes += bits / 8;
        layout.wide_elements = layout.wide_elements || bits == 16;
    }
    if (!red || !green || !blue) {
        fail("DEEP pixels have no red, green and blue elements.", notes, note_code::unsupported);
        return std::nullopt;
    }
    layout.has_alpha = alpha;
    return layout;
}

// The colour bytes of a pixel, to RGB.
struct colour_picker {
    std::size_t red;
    std::size_t green;
    std::size_t blue;
    void put(const std::uint8_t* pixel, std::uint8_t* out) const {
        out[0] = pixel[red];
        out[1] = pixel[green];
        out[2] = pixel[blue];
    }
};

// Writes one row of RGB from the body, keeping its place across rows. A row the
// body ends in keeps what was decoded; the rest of it stays as it was (zero).
// Rows go straight to RGB: no row of whole pixels is copied a second time.
struct row_source {
    std::span<const std::uint8_t> body;
    const deep_layout& layout;
    std::size_t width;
    tvdc_rows deltas{};
    std::size_t at = 0;
    // Pixel runs may cross row ends: what is left of the current one.
    std::size_t literal_left = 0;
    std::size_t repeat_left = 0;
    std::size_t repeat_at = 0;

    colour_picker picker() const { return {layout.red_at, layout.green_at, layout.blue_at}; }

    bool fill(std::uint8_t* out) {
        switch (layout.compression) {
            case no_compression: return copy(out);
            case pixel_runs: return unpack_runs(out);
            default: return unpack_tvdc_row(deltas, body, at, out);
        }
    }

    bool copy(std::uint8_t* out) {
        const std::size_t size = layout.pixel_bytes;
        const colour_picker colours = picker();
        const std::size_t whole = std::min(width, (body.size() - at) / size);
        const std::uint8_t* in = body.data() + at;
        for (std::size_t x = 0; x < whole; ++x) {
            colours.put(in + x * size, out + 3 * x);
        }
        at += whole * size;
        if (whole == width) {
            return true;
        }
        // A pixel cut by the body's end keeps the bytes that are there.
        std::vector<std::uint8_t> cut(size, 0);
        const std::size_t left = body.size() - at;
        std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(at), left, cut.begin());
        colours.put(cut.data(), out + 3 * whole);
        at += left;
        return false;
    }

    // ByteRun1 whose unit is a whole pixel. The state lives in locals while the row
    // is written, or every byte stored would make the compiler load it again.
    bool unpack_runs(std::uint8_t* out) {
        const std::size_t size = layout.pixel_bytes;
        const colour_picker colours = picker();
        const std::uint8_t* data = body.data();
        const std::size_t end = body.size();
        std::size_t in = at;
        std::size_t literal = literal_left;
        std::size_t repeat = repeat_left;
        bool complete = true;
        std::size_t x = 0;
        while (x < width) {
            if (literal == 0 && repeat == 0) {
                if (in == end) {
                    complete = false;
                    break;
                }
                const auto control = static_cast<std::int8_t>(data[in++]);
                if (control >= 0) {
                    literal = std::size_t(control) + 1;
                } else if (control != -128) {
                    if (end - in < size) {
                        complete = false;
                        break;
                    }
                    repeat = std::size_t(1 - control);
                    repeat_at = in;
                    in += size;
                }
                continue;
            }
            if (literal > 0) {
                const std::size_t wanted = std::min(literal, width - x);
                const std::size_t count = std::min(wanted, (end - in) / size);
                for (std::size_t i = 0; i < count; ++i) {
                    colours.put(data + in, out + 3 * (x + i));
                    in += size;
                }
                x += count;
                literal -= count;
                if (count < wanted) {
                    complete = false;
                    break;
                }
            } else {
                const std::size_t count = std::min(repeat, width - x);
                std::uint8_t colour[3];
                colours.put(data + repeat_at, colour);
                for (std::size_t i = 0; i < count; ++i) {
                    std::copy_n(colour, 3, out + 3 * (x + i));
                }
                x += count;
                repeat -= count;
            }
        }
        at = in;
        literal_left = literal;
        repeat_left = repeat;
        return complete;
    }
};

}  // namespace

std::optional<picture_header> read_deep_header(const picture_form& form, note_list& notes) {
    const chunk_index& index = form.chunks;
    const chunk_ref dgbl = find_chunk(index, ids::dgbl, notes);
    if (dgbl.size < 6) {
        fail("DGBL chunk missing.", notes);
        return std::nullopt;
    }
    const chunk_ref dpel = find_chunk(index, ids::dpel, notes);
    if (dpel.size < 4) {
        fail("DPEL chunk missing.", notes);
        return std::nullopt;
    }
    std::optional<deep_layout> layout = read_elements(dpel, notes);
    if (!layout) {
        return std::nullopt;
    }
    layout->compression = read_be16(dgbl.data + 4);
    const std::uint16_t compression = layout->compression;
    if (compression != no_compression && compression != pixel_runs && compression != tvdc_deltas) {
        fail("Unsupported DEEP compression: " + std::to_string(compression) + ".", notes, note_code::unsupported);
        return std::nullopt;
    }
    // TVDC codes 8-bit samples.
    if (compression == tvdc_deltas && layout->wide_elements) {
        fail("Unsupported DEEP element depth: 16 bits.", notes, note_code::unsupported);
        return std::nullopt;
    }
    picture_header header;
    // DLOC gives the picture's own size; DGBL the display's, when there is no DLOC.
    const chunk_ref* dloc = index.find(ids::dloc);
    const std::uint8_t* size = dloc != nullptr && dloc->size >= 4 ? dloc->data : dgbl.data;
    header.width = read_be16(size);
    header.height = read_be16(size + 2);
    if (dgbl.size >= 8) {
        header.x_aspect = dgbl.data[6];
        header.y_aspect = dgbl.data[7];
    }
    // A pixel the body's end cuts, or TVDC's byte table and element lines.
    header.working_bytes = compression == tvdc_deltas ? tvdc_working_bytes(header.width) : layout->pixel_bytes;
    header.layout.store(*layout);
    header.has_alpha = layout->has_alpha;
    // A second pass reads the alpha element through a row of its own.
    header.alpha_working_bytes = header.working_bytes + 3 * std::uint64_t{header.width};
    return header;
}

namespace {

// The body read again with the alpha element in red's place; rows the body does not reach stay opaque.
void deep_alpha(const row_source& colours, std::size_t height, std::span<std::uint8_t> alpha) {
    deep_layout alpha_layout = colours.layout;
    alpha_layout.red_at = alpha_layout.green_at = alpha_layout.blue_at = alpha_layout.alpha_at;
    row_source source{colours.body, alpha_layout, colours.width};
    source.deltas = {colours.deltas.deltas, alpha_layout, colours.width};
    const std::size_t width = colours.width;
    std::fill(alpha.begin(), alpha.end(), 255);
    std::vector<std::uint8_t> row(3 * width);
    for (std::size_t y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 255);
        const bool complete = source.fill(row.data());
        for (std::size_t x = 0; x < width; ++x) {
            alpha[y * width + x] = row[3 * x];
        }
        if (!complete) {
            break;
        }
    }
}

}  // namespace

bool decode_deep(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes) {
    const std::optional<deep_layout> layout = layout_of<deep_layout>(header, notes);
    if (!layout) {
        return false;
    }
    row_source source{{}, *layout, header.width};
    if (layout->compression == tvdc_deltas) {
        const std::optional<tvdc_table> deltas = read_tvdc_table(form.chunks, notes);
        if (!deltas) {
            return false;
        }
        source.deltas = {*deltas, *layout, header.width};
    }
    const chunk_ref body = find_image_chunk(form.chunks, ids::dbod, notes);
    if (body.size == 0) {
        return false;
    }
    source.body = {body.data, body.size};

    const std::size_t width = header.width;
    for (std::size_t y = 0; y < header.height; ++y) {
        if (!source.fill(out.rgb.data() + y * width * 3)) {
            note_ends_early(ids::dbod, y, header.height, "rows", notes);
            break;
        }
    }
    if (!out.alpha.empty()) {
        deep_alpha(source, header.height, out.alpha);
    }
    return true;
}

}  // namespace vexlora::detail
