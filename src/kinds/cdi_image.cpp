#include "kinds/cdi_image.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "iff/image_chunk.hpp"
#include "image/interleave.hpp"

namespace vexlora::detail {

namespace {

constexpr std::uint16_t rgb888 = 1;
constexpr std::uint16_t rgb555 = 2;
constexpr std::uint16_t dyuv = 3;
constexpr std::uint16_t clut8 = 4;
constexpr std::uint16_t clut7 = 5;
constexpr std::uint16_t clut4 = 6;
constexpr std::uint16_t clut3 = 7;
constexpr std::uint16_t rl7 = 8;
constexpr std::uint16_t rl3 = 9;
constexpr std::uint16_t palette_only = 10;

constexpr std::size_t register_count = 256;
using colour_registers = std::array<std::uint8_t, register_count * 3>;

std::string model_name(std::uint16_t model) {
    switch (model) {
        case rgb888: return "RGB888";
        case rgb555: return "RGB555";
        case dyuv: return "DYUV";
        case clut8: return "CLUT8";
        case clut7: return "CLUT7";
        case clut4: return "CLUT4";
        case clut3: return "CLUT3";
        case rl7: return "RL7";
        case rl3: return "RL3";
        case palette_only: return "palette only";
        default: return std::to_string(model);
    }
}

// Bits a pixel of a model that is read, 0 for one that is not.
unsigned pixel_bits(std::uint16_t model) {
    switch (model) {
        case dyuv:
        case clut8:
        case clut7:
        case rl7: return 8;
        case clut4: return 4;
        default: return 0;
    }
}

void fail(std::string text, note_list& notes, note_code code = note_code::general) {
    note_error(notes, std::move(text), code);
}

// PLTE entry k loads register first + k; registers no entry loads stay black, and
// so does every pixel whose register is past the table.
std::optional<colour_registers> read_registers(const chunk_index& index, note_list& notes) {
    const chunk_ref plte = find_chunk(index, ids::plte, notes);
    if (plte.size < 4) {
        fail("Palette mode but no PLTE chunk.", notes);
        return std::nullopt;
    }
    colour_registers registers{};
    const std::size_t first = read_be16(plte.data);
    const std::size_t count = read_be16(plte.data + 2);
    const std::size_t held = std::min<std::size_t>(count, (plte.size - 4) / 3);
    if (held < count) {
        note_warning(notes, "PLTE chunk ends early: " + std::to_string(held) + " of " + std::to_string(count) +
                                " colours read.");
    }
    for (std::size_t k = 0; k < held && first + k < register_count; ++k) {
        std::copy_n(plte.data + 4 + 3 * k, 3, registers.begin() + static_cast<std::ptrdiff_t>(3 * (first + k)));
    }
    return registers;
}

void put_register(const colour_registers& registers, std::size_t index, std::uint8_t* out) {
    std::copy_n(registers.begin() + static_cast<std::ptrdiff_t>(3 * index), 3, out);
}

// The picture's RGB rows.
struct row_sink {
    std::uint8_t* pixels;
    std::size_t width;
    std::uint8_t* row(std::size_t y) const { return pixels + 3 * width * y; }
};

// Where row y starts, or the chunk's end when the row is past it.
std::uint32_t row_offset(const chunk_ref& idat, std::uint64_t stride, std::size_t y) {
    const std::uint64_t start = stride * y;
    return start < idat.size ? static_cast<std::uint32_t>(start) : idat.size;
}

// CLUT8, CLUT7 and CLUT4 rows at the stride. Returns the rows the chunk holds whole.
std::size_t decode_clut(const chunk_ref& idat, const cdi_layout& layout, const colour_registers& registers,
                        const row_sink& out, std::size_t height) {
    const std::size_t width = out.width;
    const bool nibbles = layout.model == clut4;
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint32_t offset = row_offset(idat, layout.row_stride, y);
        const std::size_t held = idat.size - offset;
        const std::uint8_t* row = idat.data + offset;
        std::uint8_t* rgb = out.row(y);
        // Pixels whose byte is there: a nibble pixel needs its whole byte.
        const std::size_t pixels = nibbles ? std::min(width, 2 * held) : std::min(width, held);
        if (nibbles) {
            for (std::size_t x = 0; x < pixels; ++x) {
                const unsigned byte = row[x / 2];
                put_register(registers, x % 2 == 0 ? byte >> 4 : byte & 0x0FU, rgb + 3 * x);
            }
        } else {
            for (std::size_t x = 0; x < pixels; ++x) {
                put_register(registers, row[x], rgb + 3 * x);
            }
        }
        if (pixels < width) {
            return y;
        }
    }
    return height;
}

// RL7: rows follow one another with no stride. A run stops at its row's end,
// and the next row begins as soon as this one has its width.
std::size_t decode_rl7(const chunk_ref& idat, const colour_registers& registers, const row_sink& out,
                       std::size_t height) {
    const std::size_t width = out.width;
    const std::uint8_t* data = idat.data;
    const std::size_t end = idat.size;
    std::size_t at = 0;
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* rgb = out.row(y);
        std::size_t x = 0;
        while (x < width) {
            if (at == end) {
                return y;
            }
            const unsigned code = data[at++];
            if (code < 0x80) {
                put_register(registers, code, rgb + 3 * x);
                ++x;
                continue;
            }
            if (at == end) {
                return y;
            }
            const std::size_t count = data[at++];
            // A count of 0 fills the row.
            const std::size_t run = count == 0 ? width - x : std::min(count, width - x);
            for (std::size_t i = 0; i < run; ++i) {
                put_register(registers, code & 0x7FU, rgb + 3 * (x + i));
            }
            x += run;
        }
    }
    return height;
}

// clamp(value + 0.5, 0, 255) truncated. Truncating first and clamping the integer
// gives the same byte, since 0 and 255 are whole, and vector code does it in far
// fewer steps. Every value here is within a few hundred of the range.
std::uint8_t channel(double value) {
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): the DYUV colours are rounded exactly so, as their decoders do
    const int whole = static_cast<int>(value + 0.5);
    return static_cast<std::uint8_t>(std::clamp(whole, 0, 255));
}

constexpr std::array<std::uint8_t, 16> dyuv_deltas = {0,   1,   4,   9,   16,  27,  44,  79,
                                                      128, 177, 212, 229, 240, 247, 252, 255};

struct yuv_start {
    std::uint8_t y;
    std::uint8_t u;
    std::uint8_t v;
};

// DYUV's colours of `count` pixels from their Y, U and V, in double precision. No
// intrinsics: written plainly, with its arrays apart (they must not overlap), the
// loop is vectorised by the compiler on every target, in the same operations and
// so the same roundings.
void dyuv_colours(const std::uint8_t* __restrict y, const std::uint8_t* __restrict u,
                  const std::uint8_t* __restrict v, std::size_t count, std::uint8_t* __restrict red,
                  std::uint8_t* __restrict green, std::uint8_t* __restrict blue) {
    for (std::size_t x = 0; x < count; ++x) {
        const double luma = y[x];
        const double b = luma + 1.733 * (u[x] - 128);
        const double r = luma + 1.371 * (v[x] - 128);
        const double g = (luma - 0.299 * r - 0.114 * b) / 0.587;
        red[x] = channel(r);
        green[x] = channel(g);
        blue[x] = channel(b);
    }
}

// A DYUV row in two passes: the deltas, a chain from pixel to pixel, give each
// pixel's Y, U and V; then the colours, free of the chain, are worked out a block
// of pixels at a time.
struct dyuv_row {
    std::vector<std::uint8_t> lines;  // Y, U, V, then red, green, blue, each width + 1
    std::size_t stride;

    explicit dyuv_row(std::size_t width) : lines(6 * (width + 1)), stride(width + 1) {}

    // Bytes held beside the pixels for a row of `width`.
    static std::uint64_t working_bytes(std::uint64_t width) { return 6 * (width + 1); }

    std::uint8_t* line(std::size_t k) { return lines.data() + k * stride; }

    void follow_deltas(const std::uint8_t* row, std::size_t pairs, yuv_start start) {
        std::uint8_t* ys = line(0);
        std::uint8_t* us = line(1);
        std::uint8_t* vs = line(2);
        unsigned y = start.y;
        unsigned u = start.u;
        unsigned v = start.v;
        for (std::size_t pair = 0; pair < pairs; ++pair) {
            const unsigned first = row[2 * pair];
            const unsigned second = row[2 * pair + 1];
            u = (u + dyuv_deltas[first >> 4]) & 0xFFU;
            v = (v + dyuv_deltas[second >> 4]) & 0xFFU;
            const unsigned y0 = (y + dyuv_deltas[first & 0x0FU]) & 0xFFU;
            y = (y0 + dyuv_deltas[second & 0x0FU]) & 0xFFU;
            const std::size_t x = 2 * pair;
            ys[x] = static_cast<std::uint8_t>(y0);
            ys[x + 1] = static_cast<std::uint8_t>(y);
            us[x] = us[x + 1] = static_cast<std::uint8_t>(u);
            vs[x] = vs[x + 1] = static_cast<std::uint8_t>(v);
        }
    }

    void colour(std::size_t count, std::uint8_t* out) {
        dyuv_colours(line(0), line(1), line(2), count, line(3), line(4), line(5));
        interleave_row(line(3), line(4), line(5), count, out);
    }
};

// DYUV rows at the stride, a byte pair for two pixels; an odd width takes its last
// pixel from the pair that ends in the row's padding.
std::size_t decode_dyuv(const chunk_ref& idat, const cdi_layout& layout, const chunk_ref& yuvs, const row_sink& out,
                        std::size_t height) {
    const std::size_t width = out.width;
    dyuv_row work(width);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint32_t offset = row_offset(idat, layout.row_stride, y);
        const std::size_t held = idat.size - offset;
        yuv_start start{layout.start_y, layout.start_u, layout.start_v};
        if (layout.start_per_row && yuvs.size / 3 > y) {
            start = {yuvs.data[3 * y], yuvs.data[3 * y + 1], yuvs.data[3 * y + 2]};
        }
        const std::size_t pairs = std::min((width + 1) / 2, held / 2);
        work.follow_deltas(idat.data + offset, pairs, start);
        work.colour(std::min(width, 2 * pairs), out.row(y));
        if (2 * pairs < width) {
            return y;
        }
    }
    return height;
}

}  // namespace

std::optional<picture_header> read_cdi_image_header(const picture_form& form, note_list& notes) {
    const chunk_ref ihdr = find_chunk(form.chunks, ids::ihdr, notes);
    if (ihdr.size < 10) {
        fail("IHDR chunk missing.", notes);
        return std::nullopt;
    }
    cdi_layout layout;
    layout.model = read_be16(ihdr.data + 6);
    const unsigned bits = pixel_bits(layout.model);
    if (bits == 0) {
        fail("Unsupported CD-i image model: " + model_name(layout.model) + ".", notes, note_code::unsupported);
        return std::nullopt;
    }
    const std::uint16_t depth = read_be16(ihdr.data + 8);
    if (depth != bits) {
        fail("Unsupported CD-i image depth: " + std::to_string(depth) + " bits for " + model_name(layout.model) + ".",
             notes, note_code::unsupported);
        return std::nullopt;
    }
    if (layout.model == dyuv) {
        if (ihdr.size < 14) {
            fail("IHDR chunk too short for the DYUV start values.", notes);
            return std::nullopt;
        }
        layout.start_per_row = ihdr.data[10] == 1;
        layout.start_y = ihdr.data[11];
        layout.start_u = ihdr.data[12];
        layout.start_v = ihdr.data[13];
    }
    picture_header header;
    header.width = read_be16(ihdr.data);
    header.height = read_be16(ihdr.data + 4);
    // From the width, not lineSize: real files agree, and a damaged lineSize cannot shift the rows.
    const std::uint64_t row_bytes = (std::uint64_t{header.width} * bits + 7) / 8;
    layout.row_stride = (row_bytes + 3) / 4 * 4;
    const chunk_ref* ipar = form.chunks.find(ids::ipar);
    if (ipar != nullptr && ipar->size >= 8) {
        header.x_aspect = read_be16(ipar->data + 4);
        header.y_aspect = read_be16(ipar->data + 6);
    }
    header.working_bytes = layout.model == dyuv ? dyuv_row::working_bytes(header.width) : sizeof(colour_registers);
    header.layout.store(layout);
    return header;
}

bool decode_cdi_image(const picture_form& form, const picture_header& header, const pixel_target& out,
             note_list& notes) {
    const std::optional<cdi_layout> found = layout_of<cdi_layout>(header, notes);
    if (!found) {
        return false;
    }
    const cdi_layout& layout = *found;
    const chunk_ref idat = find_image_chunk(form.chunks, ids::idat, notes);
    if (idat.size == 0) {
        return false;
    }
    std::optional<colour_registers> registers;
    chunk_ref yuvs;
    if (layout.model == dyuv) {
        // Without YUVS every row starts from the IHDR's values, as in real files that ask for it.
        const chunk_ref* row_starts = form.chunks.find(ids::yuvs);
        if (layout.start_per_row && row_starts != nullptr) {
            yuvs = *row_starts;
            if (yuvs.size / 3 < header.height) {
                note_warning(notes, "YUVS chunk ends early: " + std::to_string(yuvs.size / 3) + " of " +
                                        std::to_string(header.height) + " rows have their own start values.");
            }
        }
    } else {
        registers = read_registers(form.chunks, notes);
        if (!registers) {
            return false;
        }
    }
    const std::size_t width = header.width;
    const std::size_t height = header.height;
    const row_sink rows_out{out.rgb.data(), width};
    const std::size_t rows = layout.model == dyuv  ? decode_dyuv(idat, layout, yuvs, rows_out, height)
                             : layout.model == rl7 ? decode_rl7(idat, *registers, rows_out, height)
                                                   : decode_clut(idat, layout, *registers, rows_out, height);
    if (rows < height) {
        note_ends_early(ids::idat, rows, height, "rows", notes);
    }
    return true;
}

}  // namespace vexlora::detail
