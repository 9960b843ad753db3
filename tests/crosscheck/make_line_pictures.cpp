// Writes the per-line palette cross-check's pictures with the fixture builder:
// usage make_line_pictures FOLDER
// Beside each NAME.iff: NAME.plain.iff, the picture without its per-line chunks,
// so that the chunk's effect shows; beside a file of two such chunks,
// NAME.winner.iff and NAME.loser.iff with one of them each.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/line_palette_builder.hpp"

namespace {

using fixture::colour;
using row_palette = std::array<colour, 256>;

// Odd components whose low nibbles differ from their high ones, so that a HAM6
// modify keeping the low nibble still changes the colour.
colour shade(std::uint32_t i) {
    return {static_cast<std::uint8_t>((37 * i + 11) % 256), static_cast<std::uint8_t>((255 - 29 * i) % 256),
            static_cast<std::uint8_t>((101 * i + 51) % 256)};
}

// The chunks' colours: of no period, and none of them CMAP's.
colour mixed(std::uint32_t i) {
    return {static_cast<std::uint8_t>((89 * i + i * i / 3 + 45) % 256), static_cast<std::uint8_t>((23 * i + i * i / 7 + 130) % 256),
            static_cast<std::uint8_t>((197 * i + i * i / 11 + 77) % 256)};
}

std::vector<colour> shades(std::uint32_t count, std::uint32_t first) {
    std::vector<colour> colours;
    for (std::uint32_t i = 0; i < count; ++i) {
        colours.push_back(shade(first + i));
    }
    return colours;
}

// Every register in use on every row, in diagonal bands.
fixture::picture indexed(std::uint16_t width, std::uint16_t height, std::uint8_t plane_count, std::uint32_t camg) {
    const std::uint32_t colours = 1U << plane_count;
    fixture::picture p;
    p.width = width;
    p.height = height;
    p.plane_count = plane_count;
    p.camg_mode = camg;
    p.palette = shades(plane_count == 6 ? 32 : colours, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            p.values.push_back((x * 3 + y * 5 + x * y / 7) % colours);
        }
    }
    return p;
}

// Changes on the lines `chosen` picks of start .. start + count - 1, to registers up to `top`.
fixture::pchg_fields changes(std::int16_t start, std::uint16_t count, std::uint16_t top, bool big,
                             const std::function<bool(std::int32_t)>& chosen) {
    fixture::pchg_fields f;
    f.start_line = start;
    f.line_count = count;
    f.big = big;
    for (std::int32_t line = start; line < start + count; ++line) {
        if (!chosen(line)) {
            continue;
        }
        fixture::line_changes l{line, {}};
        for (std::int32_t k = 0; k < 2 + line % 4; ++k) {
            const auto reg = static_cast<std::uint16_t>((line * 5 + k * 11) % (top + 1));
            l.changes.push_back({reg, mixed(static_cast<std::uint32_t>(line * 7 + k + 100))});
        }
        f.lines.push_back(l);
    }
    return f;
}

bool some_lines(std::int32_t line) { return (line * 7 + 3) % 5 < 2; }

// Each row's palette, as the generator means the chunk: only to choose HAM data
// both readers agree on, never to predict pixels.
std::vector<row_palette> pchg_rows(const fixture::picture& p, const fixture::pchg_fields& f) {
    row_palette palette{};
    std::copy(p.palette.begin(), p.palette.end(), palette.begin());
    std::vector<row_palette> rows;
    for (std::int32_t y = 0; y < p.height; ++y) {
        for (const fixture::line_changes& l : f.lines) {
            if (l.line == y) {
                for (const fixture::register_change& c : l.changes) {
                    palette[c.reg] = f.big ? c.value : fixture::as_twelve_bit(c.value);
                }
            }
        }
        rows.push_back(palette);
    }
    return rows;
}

std::vector<row_palette> table_rows(const fixture::picture& p, const std::vector<std::vector<colour>>& table, bool pairs) {
    row_palette palette{};
    std::copy(p.palette.begin(), p.palette.end(), palette.begin());
    std::vector<row_palette> rows;
    for (std::size_t y = 0; y < p.height; ++y) {
        if (!pairs || y % 2 == 0) {
            const std::vector<colour>& colours = table[pairs ? y / 2 : y];
            for (std::size_t r = 0; r < colours.size(); ++r) {
                palette[r] = fixture::as_twelve_bit(colours[r]);
            }
        }
        rows.push_back(palette);
    }
    return rows;
}

// ilbmtoppm starts a HAM row from black, and a modify keeps the component's low
// bits, (old & 15) | d << 4 in HAM6 and (old & 3) | d << 2 in HAM8, where we
// start from entry 0 and widen d * 17 and d << 2 | d >> 4. So every row starts
// with a load, and each modify's data is one both rules agree on: in HAM6 the
// held low nibble (a real change only on an 8-bit CMAP colour: on the chunks'
// 12-bit colours it writes the same nibble again), in HAM8 any value whose top
// two bits are the held low ones. crosscheck.sh compares HAM modifies in
// full with ffmpeg.
void ham_pixels(fixture::picture& p, const std::vector<row_palette>& rows) {
    const std::uint32_t bits = p.plane_count == 8 ? 6 : 4;
    p.values.clear();
    for (std::uint32_t y = 0; y < p.height; ++y) {
        colour held{};
        for (std::uint32_t x = 0; x < p.width; ++x) {
            const std::uint32_t control = x == 0 || (x + y) % 5 == 0 ? 0 : 1 + (x * 7 + y * 3 + x * y / 4) % 3;
            std::uint32_t data = (x * 5 + y * 11 + x * y) % (1U << bits);
            std::uint8_t* component = control == 1 ? &held.blue : control == 2 ? &held.red : &held.green;
            if (control == 0) {
                held = rows[y][data];
            } else if (bits == 4) {
                data = *component & 0xFU;
                *component = static_cast<std::uint8_t>(data * 17);
            } else {
                data = (*component & 3U) << 4 | (data & 0xFU);
                *component = static_cast<std::uint8_t>(data << 2 | data >> 4);
            }
            p.values.push_back(control << bits | data);
        }
    }
}

fixture::picture ham(std::uint16_t width, std::uint16_t height, std::uint8_t plane_count, std::uint32_t camg) {
    fixture::picture p;
    p.width = width;
    p.height = height;
    p.plane_count = plane_count;
    p.camg_mode = camg;
    p.palette = shades(plane_count == 8 ? 64 : 16, 3);
    return p;
}

std::vector<std::vector<colour>> table_of(std::size_t count, std::uint32_t first) {
    std::vector<std::vector<colour>> table;
    for (std::uint32_t k = 0; k < count; ++k) {
        std::vector<colour> palette;
        for (std::uint32_t r = 0; r < 16; ++r) {
            palette.push_back(mixed(first + 16 * k + r));
        }
        table.push_back(palette);
    }
    return table;
}

struct written {
    std::string name;
    fixture::picture picture;
    fixture::bytes chunks;
    fixture::bytes winner;  // where `chunks` holds two, each alone
    fixture::bytes loser;
};

fixture::bytes both(fixture::bytes first, const fixture::bytes& second) {
    fixture::append(first, second);
    return first;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_line_pictures FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const auto pchg = [](const fixture::pchg_fields& f) { return fixture::chunk("PCHG", fixture::pchg(f)); };
    const auto sham = [](const std::vector<std::vector<colour>>& t) { return fixture::chunk("SHAM", fixture::colour_table(t, true)); };
    const auto ctbl = [](const std::vector<std::vector<colour>>& t) { return fixture::chunk("CTBL", fixture::colour_table(t, false)); };
    std::vector<written> files;

    const fixture::picture five = indexed(61, 37, 5, 0);
    for (const bool huffman : {false, true}) {
        fixture::pchg_fields f = changes(0, 37, 31, false, some_lines);
        f.huffman = huffman;
        files.push_back({huffman ? "pchg_small_huffman" : "pchg_small_raw", five, pchg(f), {}, {}});
    }
    const fixture::picture eight = indexed(123, 45, 8, 0);
    for (const bool huffman : {false, true}) {
        fixture::pchg_fields f = changes(0, 45, 255, true, some_lines);
        f.huffman = huffman;
        files.push_back({huffman ? "pchg_big_huffman" : "pchg_big_raw", eight, pchg(f), {}, {}});
    }
    // Two mask words; the first record three lines after StartLine, the last past the picture.
    files.push_back({"pchg_sparse", indexed(61, 37, 4, 0),
                     pchg(changes(5, 40, 15, false, [](std::int32_t line) { return line % 6 == 2 || line == 43; })), {}, {}});
    // ilbmtoppm halves CMAP's entries once, where we halve each row's: changes go to
    // even registers, and half-bright pixels show odd ones only.
    fixture::picture halfbright = indexed(123, 45, 6, 0x80);
    for (std::uint32_t& v : halfbright.values) {
        v |= v >> 5;
    }
    fixture::pchg_fields even = changes(0, 45, 15, false, some_lines);
    for (fixture::line_changes& l : even.lines) {
        for (fixture::register_change& c : l.changes) {
            c.reg = static_cast<std::uint16_t>(2 * c.reg);
        }
    }
    files.push_back({"pchg_halfbright", halfbright, pchg(even), {}, {}});

    fixture::picture ham6 = ham(61, 37, 6, 0x800);
    const fixture::pchg_fields ham6_changes = changes(0, 37, 15, false, some_lines);
    ham_pixels(ham6, pchg_rows(ham6, ham6_changes));
    files.push_back({"pchg_ham6", ham6, pchg(ham6_changes), {}, {}});
    fixture::picture ham8 = ham(61, 37, 8, 0x800);
    const fixture::pchg_fields ham8_changes = changes(0, 37, 63, true, some_lines);
    ham_pixels(ham8, pchg_rows(ham8, ham8_changes));
    files.push_back({"pchg_ham8", ham8, pchg(ham8_changes), {}, {}});

    fixture::picture sham_rows = ham(61, 37, 6, 0x800);
    const std::vector<std::vector<colour>> per_row = table_of(37, 200);
    ham_pixels(sham_rows, table_rows(sham_rows, per_row, false));
    files.push_back({"sham_rows", sham_rows, sham(per_row), {}, {}});
    // An odd height: (h + 1) / 2 palettes, the last for row 36 alone.
    fixture::picture sham_lace = ham(61, 37, 6, 0x804);
    const std::vector<std::vector<colour>> per_pair = table_of(19, 900);
    ham_pixels(sham_lace, table_rows(sham_lace, per_pair, true));
    files.push_back({"sham_lace", sham_lace, sham(per_pair), {}, {}});

    // Registers 16-31 stay CMAP's.
    files.push_back({"ctbl", indexed(123, 45, 5, 0), ctbl(table_of(45, 500)), {}, {}});

    // Two chunks: the winner last in one file and first in the other.
    fixture::picture pchg_sham = ham(61, 37, 6, 0x800);
    const fixture::pchg_fields over_sham = changes(0, 37, 15, false, [](std::int32_t line) { return line % 3 == 0; });
    ham_pixels(pchg_sham, pchg_rows(pchg_sham, over_sham));
    files.push_back({"pchg_over_sham", pchg_sham, both(sham(per_row), pchg(over_sham)), pchg(over_sham), sham(per_row)});
    fixture::picture ctbl_sham = ham(61, 37, 6, 0x800);
    const std::vector<std::vector<colour>> dynamic = table_of(37, 1400);
    ham_pixels(ctbl_sham, table_rows(ctbl_sham, dynamic, false));
    files.push_back({"ctbl_over_sham", ctbl_sham, both(ctbl(dynamic), sham(per_row)), ctbl(dynamic), sham(per_row)});

    for (const written& w : files) {
        fixture::write_file(folder / (w.name + ".plain.iff"), fixture::ilbm_file(w.picture));
        if (!w.winner.empty()) {
            fixture::write_file(folder / (w.name + ".winner.iff"), fixture::ilbm_with(w.picture, w.winner));
            fixture::write_file(folder / (w.name + ".loser.iff"), fixture::ilbm_with(w.picture, w.loser));
        }
        fixture::write_file(folder / (w.name + ".iff"), fixture::ilbm_with(w.picture, w.chunks));
    }
    return 0;
}
