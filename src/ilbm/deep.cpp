/*
 * Reads chunky pictures whose pixel layout is described by the file itself. read_deep_header turns
 * DPEL into byte offsets, takes compression and size from DGBL or DLOC, and rejects what the
 * decoder has no branch for. decode_deep relies on those checks: it pulls rows one after another
 * from a single row_source, which keeps its place in the body, and picks three bytes of each pixel
 * for the RGB picture. Elements other than red, green and blue still take up room in the pixel but
 * are not shown.
 */
#include "ilbm/deep.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "ilbm/image_chunk.hpp"

namespace {

constexpr std::uint16_t no_compression = 0;
constexpr std::uint16_t pixel_runs = 1;
constexpr std::uint16_t tvdc_deltas = 5;

constexpr std::uint16_t element_red = 1;
constexpr std::uint16_t element_green = 2;
constexpr std::uint16_t element_blue = 3;

void fail(const std::string& text, console_log& log) {
    say_err(log, "[ER] " + text + "\n", colors::bright_red);
}

// Byte offsets of the elements in a pixel, or nothing when one is unusable.
std::optional<deep_layout> read_elements(const chunk_ref& dpel, console_log& log) {
    // Held in 64 bits so that the size check below cannot wrap, even for a count of 4294967295.
    // The caller has already made sure that the 4 count bytes exist.
    const std::uint64_t count = read_be32(dpel.data);
    if (4 + 4 * count > dpel.size) {
        fail("DPEL chunk too short for its " + std::to_string(count) + " elements.", log);
        return std::nullopt;
    }
    deep_layout layout;
    layout.element_count = static_cast<std::size_t>(count);
    bool red = false;
    bool green = false;
    bool blue = false;
    for (std::size_t i = 0; i < count; ++i) {
        // Each element takes 4 bytes after the count, its type and then its depth, so element 1
        // has its type at byte 8 and its depth at byte 10.
        const std::uint16_t type = read_be16(dpel.data + 4 + 4 * i);
        const std::uint16_t bits = read_be16(dpel.data + 6 + 4 * i);
        if (bits != 8 && bits != 16) {
            fail("Unsupported DEEP element depth: " + std::to_string(bits) + " bits.", log);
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
        }
        // Must come after take, which records the offset where this element begins. Depths of 8,
        // 16 and 8 bits put the second element 1 byte and the third 3 bytes after the first, and
        // unknown types move the offset on as well.
        layout.pixel_bytes += bits / 8;
        layout.wide_elements = layout.wide_elements || bits == 16;
    }
    if (!red || !green || !blue) {
        fail("DEEP pixels have no red, green and blue elements.", log);
        return std::nullopt;
    }
    return layout;
}

// Fills one row of pixels (elements in DPEL order) from the body, keeping its place across rows.
struct row_source {
    std::span<const std::uint8_t> body;
    // Held by reference, so the layout must outlive this object; decode_deep passes the one inside
    // its header.
    const deep_layout& layout;
    std::size_t width;
    std::array<std::int16_t, 16> deltas{};
    std::size_t at = 0;
    // Pixel runs may cross row ends: what is left of the current one.
    std::size_t literal_left = 0;
    std::size_t repeat_left = 0;
    // Where the repeated pixel lies in the body. Keeping the position rather than a copy lets a
    // run go on in the next row after `at` has moved past the pixel.
    std::size_t repeat_at = 0;

    bool fill(std::span<std::uint8_t> row) {
        switch (layout.compression) {
            case no_compression: return copy(row);
            case pixel_runs: return unpack_runs(row);
            // Only tvdc_deltas gets here, since read_deep_header refuses other values.
            default: return unpack_deltas(row);
        }
    }

    bool copy(std::span<std::uint8_t> row) {
        // A short body still gives its last bytes to the row; the rest keeps the zeros the caller
        // put there.
        const std::size_t count = std::min(row.size(), body.size() - at);
        std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(at), count, row.begin());
        at += count;
        return count == row.size();
    }

    // ByteRun1 whose unit is a whole pixel.
    bool unpack_runs(std::span<std::uint8_t> row) {
        const std::size_t size = layout.pixel_bytes;
        for (std::size_t x = 0; x < width; ++x) {
            // A loop rather than a single test, because -128 sets neither counter and another
            // control byte must then be read.
            while (literal_left == 0 && repeat_left == 0) {
                if (at == body.size()) {
                    return false;
                }
                const auto control = static_cast<std::int8_t>(body[at++]);
                if (control >= 0) {
                    literal_left = std::size_t(control) + 1;
                } else if (control != -128) {
                    // The whole pixel must be present before the run starts, so the repeats below
                    // can copy it without checking again. Literal pixels are checked one at a time
                    // instead, and those before the body's end are kept.
                    if (body.size() - at < size) {
                        return false;
                    }
                    repeat_left = std::size_t(1 - control);
                    repeat_at = at;
                    at += size;
                }
            }
            std::uint8_t* pixel = row.data() + x * size;
            if (literal_left > 0) {
                if (body.size() - at < size) {
                    return false;
                }
                std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(at), size, pixel);
                at += size;
                --literal_left;
            } else {
                std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(repeat_at), size, pixel);
                --repeat_left;
            }
        }
        return true;
    }

    // Each element of the row is its own line of nibble-coded deltas, ending on a byte boundary.
    bool unpack_deltas(std::span<std::uint8_t> row) {
        // Elements are all 8 bits wide here, so an element's index is also its byte offset in the
        // pixel.
        const std::size_t stride = layout.pixel_bytes;
        for (std::size_t element = 0; element < layout.element_count; ++element) {
            std::size_t nibbles = 0;
            auto nibble = [&](std::uint8_t& value) {
                // Nibbles are counted from `at`, the high half of each byte first; `at` itself
                // moves only when the element's line is done.
                if (at + nibbles / 2 >= body.size()) {
                    return false;
                }
                const std::uint8_t byte = body[at + nibbles / 2];
                value = nibbles % 2 == 0 ? byte >> 4 : byte & 0x0F;
                ++nibbles;
                return true;
            };
            // Each element's line starts again from 0, so no value carries over from the row above
            // or the element before.
            std::uint8_t value = 0;
            std::size_t x = 0;
            while (x < width) {
                std::uint8_t code = 0;
                if (!nibble(code)) {
                    return false;
                }
                // A nonzero table entry is added to the value, wrapping at 256, and gives one
                // sample. A zero entry means a repeat: the next nibble n writes the current value
                // n + 1 more times. If entry 3 is 5 and entry 0 is 0, nibbles 3, 0, 2 give four
                // samples of 5.
                if (deltas[code] != 0) {
                    value = static_cast<std::uint8_t>(value + deltas[code]);
                    row[x++ * stride + element] = value;
                    continue;
                }
                std::uint8_t repeat = 0;
                if (!nibble(repeat)) {
                    return false;
                }
                for (std::size_t i = 0; i <= repeat && x < width; ++i) {
                    row[x++ * stride + element] = value;
                }
            }
            // Rounds up to whole bytes: 3 nibbles use 2 bytes, and the spare half is skipped.
            at += (nibbles + 1) / 2;
        }
        return true;
    }
};

}  // namespace

std::optional<picture_header> read_deep_header(const picture_form& form, console_log& log) {
    const chunk_index& index = form.chunks;
    const chunk_ref dgbl = find_chunk(index, "DGBL", log);
    // A missing chunk comes back with size 0, so this one test covers both absent and short. Six
    // bytes hold width, height and compression.
    if (dgbl.size < 6) {
        fail("DGBL chunk missing.", log);
        return std::nullopt;
    }
    const chunk_ref dpel = find_chunk(index, "DPEL", log);
    if (dpel.size < 4) {
        fail("DPEL chunk missing.", log);
        return std::nullopt;
    }
    std::optional<deep_layout> layout = read_elements(dpel, log);
    if (!layout) {
        return std::nullopt;
    }
    layout->compression = read_be16(dgbl.data + 4);
    const std::uint16_t compression = layout->compression;
    if (compression != no_compression && compression != pixel_runs && compression != tvdc_deltas) {
        fail("Unsupported DEEP compression: " + std::to_string(compression) + ".", log);
        return std::nullopt;
    }
    // TVDC codes 8-bit samples.
    if (compression == tvdc_deltas && layout->wide_elements) {
        fail("Unsupported DEEP element depth: 16 bits.", log);
        return std::nullopt;
    }
    picture_header header;
    // DLOC gives the picture's own size; DGBL the display's, when there is no DLOC.
    const auto dloc = index.find("DLOC");
    // A DLOC too short for both numbers is passed over like a missing one.
    const std::uint8_t* size = dloc != index.end() && dloc->second.size >= 4 ? dloc->second.data : dgbl.data;
    header.width = read_be16(size);
    header.height = read_be16(size + 2);
    // The decoder holds one unpacked row beside the picture, not the whole image.
    header.working_bytes = std::uint64_t{header.width} * layout->pixel_bytes;
    header.deep = *layout;
    return header;
}

std::optional<rgb_image> decode_deep(const picture_form& form, const picture_header& header, console_log& log) {
    const deep_layout& layout = header.deep;
    row_source source{{}, layout, header.width};
    if (layout.compression == tvdc_deltas) {
        const chunk_ref table = find_chunk(form.chunks, "TVDC", log);
        if (table.size < 32) {
            fail("TVDC chunk missing.", log);
            return std::nullopt;
        }
        // Sixteen big-endian words, one for each nibble value; the cast makes them signed, so
        // 0xFFFF becomes -1.
        for (std::size_t i = 0; i < source.deltas.size(); ++i) {
            source.deltas[i] = static_cast<std::int16_t>(read_be16(table.data + 2 * i));
        }
    }
    const chunk_ref body = find_image_chunk(form.chunks, "DBOD", log);
    if (body.size == 0) {
        return std::nullopt;
    }
    source.body = {body.data, body.size};

    const std::size_t width = header.width;
    rgb_image picture{header.width, header.height, rgb_pixels(width * header.height * 3)};
    std::vector<std::uint8_t> row(width * layout.pixel_bytes);
    for (std::size_t y = 0; y < header.height; ++y) {
        // Without this, a row the body leaves short would show pixels of the row above.
        std::fill(row.begin(), row.end(), 0);
        const bool complete = source.fill(row);
        std::uint8_t* out = picture.pixels.data() + y * width * 3;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* pixel = row.data() + x * layout.pixel_bytes;
            *out++ = pixel[layout.red_at];
            *out++ = pixel[layout.green_at];
            *out++ = pixel[layout.blue_at];
        }
        // Tested after the copy so that the part of the row that was decoded still reaches the
        // picture.
        if (!complete) {
            warn_ends_early("DBOD", y, header.height, "rows", log);
            break;
        }
    }
    return picture;
}
