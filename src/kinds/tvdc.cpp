#include "kinds/tvdc.hpp"

#include <algorithm>
#include <cstring>

#include "image/interleave.hpp"

namespace vexlora::detail {

namespace {

constexpr std::size_t effect_count = 512;
// A run is at most 16 samples; two nibbles' copies start at most 16 samples apart.
constexpr std::size_t run_copies = 16;
constexpr std::size_t line_slack = 2 * run_copies;

void prepare(tvdc_rows& rows) {
    rows.effects.resize(effect_count);
    for (std::size_t counting = 0; counting < 2; ++counting) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            bool count_next = counting != 0;
            std::uint8_t value = 0;
            std::uint8_t advance = 0;
            tvdc_byte_effect& effect = rows.effects[256 * counting + byte];
            for (std::size_t half = 0; half < 2; ++half) {
                const std::size_t code = half == 0 ? byte >> 4 : byte & 0x0F;
                if (count_next) {
                    advance = static_cast<std::uint8_t>(advance + code + 1);
                    count_next = false;
                } else if (rows.deltas[code] == 0) {
                    count_next = true;
                } else {
                    value = static_cast<std::uint8_t>(value + rows.deltas[code]);
                    ++advance;
                }
                if (half == 0) {
                    effect.first_value = value;
                    effect.first_advance = advance;
                }
            }
            effect.value = value;
            effect.advance = advance;
        }
    }
    for (std::size_t code = 0; code < rows.deltas.size(); ++code) {
        rows.run_codes |= rows.deltas[code] == 0 ? 1U << code : 0U;
    }
    rows.line_stride = rows.width + line_slack;
    rows.lines.assign(4 * rows.line_stride, 0);
}

void store_copies(std::uint8_t* at, std::uint8_t value) {
    const std::uint64_t eight = value * std::uint64_t{0x0101010101010101};
    static_assert(run_copies == 16);
    std::memcpy(at, &eight, 8);
    std::memcpy(at + 8, &eight, 8);
}

}  // namespace

std::optional<tvdc_table> read_tvdc_table(const chunk_index& index, note_list& notes) {
    const chunk_ref chunk = find_chunk(index, ids::tvdc, notes);
    if (chunk.size < 32) {
        note_error(notes, "TVDC chunk missing.");
        return std::nullopt;
    }
    tvdc_table table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<std::int16_t>(read_be16(chunk.data + 2 * i));
    }
    return table;
}

std::uint64_t tvdc_working_bytes(std::uint64_t width) {
    return effect_count * sizeof(tvdc_byte_effect) + 4 * (width + line_slack);
}

// Whether a nibble is a step, a run or a run's count is data the branch predictor
// cannot learn, so no branch depends on it: a byte's two nibbles are looked up in
// `effects`, and each stores run_copies copies of its value and moves on by 0, 1 or
// the count. The lines' slack takes the copies past the width.
bool unpack_tvdc_row(tvdc_rows& rows, std::span<const std::uint8_t> body, std::size_t& at, std::uint8_t* out) {
    if (rows.effects.empty()) {
        prepare(rows);
    }
    // Locals: every byte stored through `line` could otherwise be a member changed.
    const std::uint8_t* in = body.data() + at;
    const std::uint8_t* const end = body.data() + body.size();
    const std::size_t columns = rows.width;
    const deep_layout& layout = rows.layout;
    const tvdc_byte_effect* table = rows.effects.data();
    const unsigned runs = rows.run_codes;
    const std::size_t line_stride = rows.line_stride;
    // Samples of red, green and blue this row decoded; past them the row stays zero.
    std::array<std::size_t, 3> decoded{};
    bool complete = true;
    for (std::size_t element = 0; element < layout.element_count && complete; ++element) {
        // 8-bit elements only: an element's byte offset is its number.
        const std::size_t channel = element == layout.red_at     ? 0
                                    : element == layout.green_at ? 1
                                    : element == layout.blue_at  ? 2
                                                                 : 3;
        std::uint8_t* line = rows.lines.data() + channel * line_stride;
        std::uint8_t value = 0;
        std::size_t x = 0;
        unsigned counting = 0;
        // A line that ends with a byte's first nibble leaves the second as padding:
        // what it decodes falls past the width.
        while (x < columns) {
            if (in == end) {
                complete = false;
                break;
            }
            const unsigned byte = *in++;
            const tvdc_byte_effect& effect = table[counting << 8 | byte];
            const std::uint8_t first_value = effect.first_value;
            const std::uint8_t both_values = effect.value;
            const std::size_t first_advance = effect.first_advance;
            const std::size_t advance = effect.advance;
            // Worked out from the codes rather than looked up, to keep the load out of
            // the chain from one byte to the next: the second nibble is a code unless
            // the first is a run's code, and a run's code there makes the next nibble a count.
            const unsigned first_is_run = runs >> (byte >> 4) & 1U;
            const unsigned second_is_run = runs >> (byte & 0x0FU) & 1U;
            counting = second_is_run & (counting | (first_is_run ^ 1U));
            store_copies(line + x, static_cast<std::uint8_t>(value + first_value));
            value = static_cast<std::uint8_t>(value + both_values);
            store_copies(line + x + first_advance, value);
            x += advance;
        }
        if (channel < 3) {
            decoded[channel] = std::min(x, columns);
        }
    }
    at = static_cast<std::size_t>(in - body.data());
    const std::uint8_t* red = rows.lines.data();
    const std::uint8_t* green = red + line_stride;
    const std::uint8_t* blue = green + line_stride;
    if (complete) {
        interleave_row(red, green, blue, columns, out);
        return true;
    }
    for (std::size_t x = 0; x < columns; ++x) {
        out[3 * x] = x < decoded[0] ? red[x] : 0;
        out[3 * x + 1] = x < decoded[1] ? green[x] : 0;
        out[3 * x + 2] = x < decoded[2] ? blue[x] : 0;
    }
    return false;
}

}  // namespace vexlora::detail
