// Per-line palettes through the in-memory conversion: PCHG, SHAM, CTBL, BEAM and RAST,
// with indexed, HAM and half-bright pictures, and damaged chunks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "convert/prepare_picture.hpp"
#include "ilbm/line_palettes.hpp"
#include "support/kinds_builder.hpp"
#include "support/line_palette_builder.hpp"
#include "support/unit_support.hpp"

using namespace vexlora::detail;

namespace {

using fixture::bytes;
using fixture::chunk;
using fixture::colour;

using row_palette = std::array<colour, 256>;

// Selects how render reads a pixel value: indexed and half_bright look it up in the palette, while
// ham6 and ham8 split it into a code above four or six data bits.
enum class mode { indexed, ham6, ham8, half_bright };

// The picture as the rules describe it: each row's palette made by `change` from
// the one before, then every pixel through it.
bytes render(const fixture::picture& p, mode m, const std::function<void(std::size_t, row_palette&)>& change) {
    // The array has 256 entries whatever the depth, so a change to a register past a small
    // picture's palette still lands in bounds. Only the first 2 to the power plane_count colours
    // are copied from the picture: four planes take at most 16.
    row_palette palette{};
    const std::size_t length = std::min<std::size_t>(std::size_t{1} << p.plane_count, 256);
    for (std::size_t i = 0; i < p.palette.size() && i < length; ++i) {
        palette[i] = p.palette[i];
    }
    bytes out;
    for (std::size_t y = 0; y < p.height; ++y) {
        // This runs before any pixel of the row and edits the palette left by the row above, so
        // registers it does not touch carry down. The rows must therefore be rendered in order
        // from the top.
        change(y, palette);
        // The upper 32 registers are made again on every row, after the change, because a changed
        // base register has to change its half as well. Integer division rounds down, so 255
        // becomes 127.
        if (m == mode::half_bright) {
            for (std::size_t i = 0; i < 32; ++i) {
                palette[32 + i] = {static_cast<std::uint8_t>(palette[i].red / 2), static_cast<std::uint8_t>(palette[i].green / 2),
                                   static_cast<std::uint8_t>(palette[i].blue / 2)};
            }
        }
        // A HAM row starts from register 0 of its own palette, after the row's changes, and not
        // from the last pixel of the row above.
        colour held = palette[0];
        for (std::size_t x = 0; x < p.width; ++x) {
            const std::uint32_t v = p.values[y * p.width + x];
            if (m == mode::ham6 || m == mode::ham8) {
                const unsigned bits = m == mode::ham6 ? 4 : 6;
                const unsigned data = v & ((1U << bits) - 1);
                // Spreads the data bits over the full byte so that the largest value gives 255:
                // four bits 15 * 17 = 255, six bits 63 give 252 | 3 = 255, and 32 gives 128 | 2 =
                // 130.
                const auto scaled = static_cast<std::uint8_t>(m == mode::ham6 ? data * 17 : (data << 2) | (data >> 4));
                // Code 0 takes a whole colour from the palette; the others replace one channel and
                // keep the other two from the pixel to the left. In HAM6 the value 0x27 is code 2
                // with data 7, so red becomes 119.
                switch (v >> bits) {
                    case 0: held = palette[data]; break;
                    case 1: held.blue = scaled; break;
                    case 2: held.red = scaled; break;
                    default: held.green = scaled; break;
                }
            } else {
                held = palette[v & 0xFF];
            }
            out.insert(out.end(), {held.red, held.green, held.blue});
        }
    }
    return out;
}

// What PCHG's records do to a row: every line up to the row, lines above the picture first.
std::function<void(std::size_t, row_palette&)> pchg_changes(const fixture::pchg_fields& f, std::size_t registers) {
    return [f, registers](std::size_t y, row_palette& palette) {
        for (const fixture::line_changes& l : f.lines) {
            if (l.line == static_cast<std::int32_t>(y) || (y == 0 && l.line < 0)) {
                for (const fixture::register_change& c : l.changes) {
                    // A register at or past the limit is skipped, not wrapped round: with a limit
                    // of 16, a change to register 26 does nothing.
                    if (c.reg < registers) {
                        // Big records keep the full colour. Small ones hold less, so the expected
                        // colour goes through as_twelve_bit to match what the chunk can carry.
                        palette[c.reg] = f.big ? c.value : fixture::as_twelve_bit(c.value);
                    }
                }
            }
        }
    };
}

// A palette a row (or pair of rows) from a table of 12-bit palettes.
std::function<void(std::size_t, row_palette&)> table_changes(const std::vector<std::vector<colour>>& palettes,
                                                             bool pairs) {
    return [palettes, pairs](std::size_t y, row_palette& palette) {
        // The second row of a pair leaves the palette as the first row set it, so rows 4 and 5
        // both use palette 2.
        if (pairs && y % 2 != 0) {
            return;
        }
        const std::size_t k = pairs ? y / 2 : y;
        // Rows past the end of the table change nothing and keep the last palette applied. A
        // palette shorter than the picture's likewise leaves the higher registers as they were.
        if (k < palettes.size()) {
            for (std::size_t r = 0; r < palettes[k].size(); ++r) {
                palette[r] = fixture::as_twelve_bit(palettes[k][r]);
            }
        }
    };
}

colour shade(std::uint32_t i) {
    // The casts keep the low eight bits, so the channels wrap: index 0 gives 16, 255, 5 and index
    // 7 gives red 275 - 256 = 19. Neighbouring indices differ clearly in every channel, so a
    // register or row that is off by one shows in the pixels. The colours repeat after 256
    // indices.
    return {static_cast<std::uint8_t>(i * 37 + 16), static_cast<std::uint8_t>(255 - i * 23), static_cast<std::uint8_t>(i * 91 + 5)};
}

fixture::picture picture_of(std::uint16_t width, std::uint16_t height, std::uint8_t planes, std::uint32_t camg,
                            std::size_t colours, const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& value) {
    fixture::picture p;
    p.width = width;
    p.height = height;
    p.plane_count = planes;
    p.camg_mode = camg;
    for (std::uint32_t i = 0; i < colours; ++i) {
        p.palette.push_back(shade(i));
    }
    // Values are stored row by row with x running fastest, the order in which render indexes them
    // as y * width + x.
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            p.values.push_back(value(x, y));
        }
    }
    return p;
}

// Changes on some lines, to registers 0-31 and beyond the palette.
fixture::pchg_fields some_changes(std::int16_t start, std::uint16_t count, std::uint16_t top_register) {
    fixture::pchg_fields f;
    f.start_line = start;
    f.line_count = count;
    for (std::int32_t line = start; line < start + count; ++line) {
        if ((line * 7 + 3) % 4 == 0 || line == start) {
            fixture::line_changes l{line, {}};
            for (std::uint16_t k = 0; k < 3 + line % 3; ++k) {
                const auto reg = static_cast<std::uint16_t>((line * 5 + k * 11) % (top_register + 1));
                // The 100 keeps the index positive for the negative start line used below: line -5
                // gives 85. It also keeps changes away from the low indices that picture_of uses
                // for the starting palette.
                l.changes.push_back({reg, shade(static_cast<std::uint32_t>(line * 3 + k + 100))});
            }
            f.lines.push_back(l);
        }
    }
    return f;
}

// One file with the picture and the console messages expected from it. An empty list of pieces
// means that the conversion must say nothing, and the picture's width serves to report where
// pixels differ.
struct line_case {
    std::string name;
    bytes file;
    fixture::picture picture;
    bytes pixels;
    std::vector<console_piece> pieces;
};

// GoogleTest finds this by the type's namespace and prints the name; without it a failing case
// would be shown as a dump of the object's bytes.
void PrintTo(const line_case& c, std::ostream* os) { *os << c.name; }

line_case pchg_case(std::string name, const fixture::picture& p, mode m, fixture::pchg_fields f, std::size_t registers) {
    // The same records feed both sides: the builder encodes them into the chunk, and pchg_changes
    // applies them directly for the expected pixels. registers limits only the expected side.
    return {std::move(name), fixture::ilbm_with(p, chunk("PCHG", fixture::pchg(f))), p, render(p, m, pchg_changes(f, registers)), {}};
}

console_piece damage(const std::string& id, std::size_t row) {
    // The row is the first one that the chunk could not colour, so a table of five one-row
    // palettes is reported with row 5. The text is compared exactly, final newline included.
    return {console_stream::err, colors::gray,
            "[WARN] " + id + " chunk is damaged: rows from " + std::to_string(row) + " on keep the palette they had.\n"};
}

std::vector<line_case> line_cases() {
    const auto banded = [](std::uint32_t x, std::uint32_t y) { return (x / 3 + y) % 16; };
    const fixture::picture four = picture_of(21, 12, 4, 0, 16, banded);
    const fixture::picture five = picture_of(21, 12, 5, 0, 32, [](std::uint32_t x, std::uint32_t y) { return (x + y * 3) % 32; });

    std::vector<line_case> cases;
    // Record size and compression are independent, so all four combinations are built from the
    // same line numbers and colours.
    for (const bool big : {false, true}) {
        for (const bool huffman : {false, true}) {
            fixture::pchg_fields f = some_changes(0, 12, 31);
            f.big = big;
            f.huffman = huffman;
            const std::string name = std::string(big ? "Big" : "Small") + (huffman ? "Huffman" : "Raw");
            cases.push_back(pchg_case("Pchg" + name, five, mode::indexed, f, 32));
        }
    }
    // Registers past the palette of 16 are ignored; lines past the picture too.
    fixture::pchg_fields beyond = some_changes(3, 20, 31);
    cases.push_back(pchg_case("PchgBeyondThePaletteAndThePicture", four, mode::indexed, beyond, 16));
    // Lines above the picture set up row 0; the rest land on their own rows.
    fixture::pchg_fields above = some_changes(-5, 14, 15);
    above.huffman = true;
    cases.push_back(pchg_case("PchgFromANegativeStartLine", four, mode::indexed, above, 16));

    // The first pixel of each row is a blue change, not a palette lookup, so its red and green
    // show which colour the row started from.
    const fixture::picture ham6 = picture_of(20, 10, 6, 0x800, 16, [](std::uint32_t x, std::uint32_t y) {
        return x == 0 ? 0x10U + y : x % 5 == 0 ? (x + y) % 16 : (1 + (x + y) % 3) << 4 | ((x * 7) % 16);
    });
    fixture::pchg_fields ham6_changes = some_changes(0, 10, 15);
    // The limit of 64 filters nothing here, as the changes stay within registers 0 to 15, the ones
    // a HAM6 pixel can look up.
    cases.push_back(pchg_case("PchgWithHam6", ham6, mode::ham6, ham6_changes, 64));
    const fixture::picture ham8 = picture_of(20, 10, 8, 0x800, 64, [](std::uint32_t x, std::uint32_t y) {
        return x % 4 == 0 ? (x * 3 + y) % 64 : (1 + (x + y) % 3) << 6 | ((x * 13) % 64);
    });
    fixture::pchg_fields ham8_changes = some_changes(0, 10, 63);
    ham8_changes.big = true;
    cases.push_back(pchg_case("PchgWithHam8", ham8, mode::ham8, ham8_changes, 256));
    // Values run up to 63 while the changes reach only registers 0 to 31, so pixels of 32 and more
    // show whether the halves follow a changed base colour.
    const fixture::picture ehb = picture_of(20, 10, 6, 0x80, 32, [](std::uint32_t x, std::uint32_t y) { return (x * 3 + y) % 64; });
    fixture::pchg_fields ehb_changes = some_changes(0, 10, 31);
    cases.push_back(pchg_case("PchgWithHalfBright", ehb, mode::half_bright, ehb_changes, 64));

    std::vector<std::vector<colour>> per_row;
    for (std::uint32_t y = 0; y < 10; ++y) {
        std::vector<colour> palette;
        for (std::uint32_t r = 0; r < 16; ++r) {
            // Each row moves 16 indices on, so no colour index is shared between two rows of this
            // table.
            palette.push_back(shade(y * 16 + r + 7));
        }
        per_row.push_back(palette);
    }
    // Five palettes for ten rows, half the height, which makes each one serve two rows.
    const std::vector<std::vector<colour>> pairs(per_row.begin(), per_row.begin() + 5);
    const fixture::picture sham = picture_of(16, 10, 6, 0x800, 16, [](std::uint32_t x, std::uint32_t y) {
        return x < 3 ? (x + y) % 16 : (1 + x % 3) << 4 | ((x * y) % 16);
    });
    fixture::picture sham_lace = sham;
    // The pixels stay those of the picture without LACE, so only the flag can make the reader
    // treat the chunk differently.
    sham_lace.camg_mode = 0x804;
    cases.push_back({"ShamARow", fixture::ilbm_with(sham, chunk("SHAM", fixture::colour_table(per_row, true))), sham,
                     render(sham, mode::ham6, table_changes(per_row, false)), {}});
    // The picture has no LACE flag here: five palettes for ten rows are enough to choose pairs.
    cases.push_back({"ShamAPairOfRowsBySize", fixture::ilbm_with(sham, chunk("SHAM", fixture::colour_table(pairs, true))), sham,
                     render(sham, mode::ham6, table_changes(pairs, true)), {}});
    // LACE with a palette for every row: the size decides.
    cases.push_back({"ShamARowDespiteLace", fixture::ilbm_with(sham_lace, chunk("SHAM", fixture::colour_table(per_row, true))),
                     sham_lace, render(sham_lace, mode::ham6, table_changes(per_row, false)), {}});
    // Neither size: LACE decides, and the rows past the palettes keep theirs.
    const std::vector<std::vector<colour>> three(per_row.begin(), per_row.begin() + 3);
    // Three palettes are neither ten nor five, so the flag chooses pairs. They colour rows 0 to 5,
    // and the message names 3 * 2 = 6 as the first row left without one.
    cases.push_back({"ShamShortUnderLace", fixture::ilbm_with(sham_lace, chunk("SHAM", fixture::colour_table(three, true))),
                     sham_lace, render(sham_lace, mode::ham6, table_changes(three, true)), {damage("SHAM", 6)}});

    cases.push_back({"CtblSixteenColours", fixture::ilbm_with(four, chunk("CTBL", fixture::colour_table(
                                                                                  [&] {
                                                                                      std::vector<std::vector<colour>> t;
                                                                                      // The table needs twelve rows but per_row has ten,
                                                                                      // so rows 10 and 11 take palettes 0 and 1 again. The
                                                                                      // expected side below uses the same remainder.
                                                                                      for (std::size_t y = 0; y < 12; ++y) {
                                                                                          t.push_back(per_row[y % 10]);
                                                                                      }
                                                                                      return t;
                                                                                  }(),
                                                                                  false))),
                     four, render(four, mode::indexed, [&](std::size_t y, row_palette& palette) {
                         for (std::size_t r = 0; r < 16; ++r) {
                             palette[r] = fixture::as_twelve_bit(per_row[y % 10][r]);
                         }
                     }), {}});
    std::vector<std::vector<colour>> wide_rows;
    for (std::uint32_t y = 0; y < 12; ++y) {
        std::vector<colour> palette;
        for (std::uint32_t r = 0; r < 32; ++r) {
            // Shades repeat after 256 indices and a row takes 32, so rows 8 to 11 have the colours
            // of rows 0 to 3.
            palette.push_back(shade(y * 32 + r + 3));
        }
        wide_rows.push_back(palette);
    }
    cases.push_back({"CtblThirtyTwoColours", fixture::ilbm_with(five, chunk("CTBL", fixture::colour_table(wide_rows, false))), five,
                     render(five, mode::indexed, table_changes(wide_rows, false)), {}});

    // PCHG wins over CTBL, CTBL over SHAM.
    fixture::pchg_fields winner = some_changes(0, 12, 15);
    const bytes losers = unit::concat({chunk("SHAM", fixture::colour_table(wide_rows, true)),
                                                 chunk("CTBL", fixture::colour_table(wide_rows, false))});
    // The winner is stored last here. Other cases below put the winning chunk first, so that
    // together they test rank and not position.
    cases.push_back({"PchgWinsOverCtblAndSham",
                     fixture::ilbm_with(four, unit::concat({losers, chunk("PCHG", fixture::pchg(winner))})), four,
                     render(four, mode::indexed, pchg_changes(winner, 16)), {}});
    // The SHAM holds ten palettes for twelve rows, which fits neither a row nor a pair each. No
    // message is expected, because a chunk that loses is not reported.
    cases.push_back({"CtblWinsOverSham",
                     fixture::ilbm_with(five, unit::concat({chunk("SHAM", fixture::colour_table(per_row, true)),
                                                                      chunk("CTBL", fixture::colour_table(wide_rows, false))})),
                     five, render(five, mode::indexed, table_changes(wide_rows, false)), {}});
    // RAST: each palette from its own line on, the lowest of the four in rank.
    const std::vector<std::pair<std::uint16_t, std::vector<colour>>> records = {{0, per_row[0]}, {3, per_row[1]}, {7, per_row[2]}};
    // Rows between two records keep the earlier palette: rows 0 to 2 use the first, 3 to 6 the
    // second and 7 to 11 the third. The records are captured by reference, which holds because
    // render calls this before line_cases returns.
    const auto rast_changes = [&](std::size_t y, row_palette& palette) {
        for (const auto& [line, colours] : records) {
            if (line == y) {
                for (std::size_t r = 0; r < 16; ++r) {
                    palette[r] = fixture::as_twelve_bit(colours[r]);
                }
            }
        }
    };
    cases.push_back({"RastFromItsLines", fixture::ilbm_with(four, chunk("RAST", fixture::rast(records))), four,
                     render(four, mode::indexed, rast_changes), {}});
    cases.push_back({"ShamWinsOverRast",
                     fixture::ilbm_with(sham, unit::concat({chunk("RAST", fixture::rast(records)),
                                                            chunk("SHAM", fixture::colour_table(per_row, true))})),
                     sham, render(sham, mode::ham6, table_changes(per_row, false)), {}});
    // After a BODY of odd size, straight on without a pad byte, as Atari ST writers left it.
    fixture::picture raw = four;
    raw.compressed = false;
    // A row of 21 pixels takes 4 bytes a plane, so 4 planes and 12 rows need 192 bytes, an even
    // size. The byte added next makes it 193, where a chunk would normally be followed by a pad
    // byte.
    bytes odd_body = fixture::body(fixture::planes_from_values(21, 12, 4, raw.values), 21, 12, false);
    odd_body.push_back(0);  // one byte more than the rows need
    const bytes odd_file = fixture::form(
        "ILBM", unit::concat({chunk("BMHD", fixture::bmhd({21, 12, 4, 0, 0})), chunk("CMAP", fixture::cmap(raw.palette)),
                              unit::raw_chunk("BODY", static_cast<std::uint32_t>(odd_body.size()), odd_body),
                              chunk("RAST", fixture::rast(records))}));
    cases.push_back({"RastAfterAnOddBodyWithoutPad", odd_file, raw, render(raw, mode::indexed, rast_changes), {}});
    bytes cut_rast = fixture::rast(records);
    cut_rast.resize(cut_rast.size() - 10);
    // Stored out of line order, as a real file has them: each still holds from its own line.
    const std::vector<std::pair<std::uint16_t, std::vector<colour>>> shuffled = {
        {0, per_row[0]}, {7, per_row[2]}, {40, per_row[4]}, {3, per_row[1]}, {9, per_row[5]}, {3, per_row[3]}};
    cases.push_back({"RastOutOfLineOrder", fixture::ilbm_with(four, chunk("RAST", fixture::rast(shuffled))), four,
                     render(four, mode::indexed, [&](std::size_t y, row_palette& palette) {
                         // Of the two for line 3 the later stored wins; line 40 is below the picture.
                         for (const auto& [line, colours] : shuffled) {
                             if (line == y) {
                                 for (std::size_t r = 0; r < 16; ++r) {
                                     palette[r] = fixture::as_twelve_bit(colours[r]);
                                 }
                             }
                         }
                     }),
                     {}});
    cases.push_back({"RastRecordCutShort", fixture::ilbm_with(four, chunk("RAST", cut_rast)), four,
                     render(four, mode::indexed, [&](std::size_t y, row_palette& palette) {
                         if (y < 7) {
                             rast_changes(y, palette);
                         }
                     }),
                     {damage("RAST", 7)}});

    // BEAM: a CTBL by another name, its colours a row from its size, below CTBL and above SHAM.
    const auto beam = [](const std::vector<std::vector<colour>>& t) { return chunk("BEAM", fixture::colour_table(t, false)); };
    std::vector<std::vector<colour>> sixteen;
    std::vector<std::vector<colour>> eight;
    // With twelve rows the number of colours a row follows from the table's size: 192 colours give
    // 16, 96 give 8, and the 384 of wide_rows give 32. The step of 3 puts the palettes in another
    // order than per_row has.
    for (std::size_t y = 0; y < 12; ++y) {
        sixteen.push_back(per_row[(y * 3) % 10]);
        eight.push_back(std::vector<colour>(per_row[y % 10].begin(), per_row[y % 10].begin() + 8));
    }
    cases.push_back({"BeamSixteenColours", fixture::ilbm_with(four, beam(sixteen)), four,
                     render(four, mode::indexed, table_changes(sixteen, false)), {}});
    cases.push_back({"BeamThirtyTwoColoursBySize", fixture::ilbm_with(five, beam(wide_rows)), five,
                     render(five, mode::indexed, table_changes(wide_rows, false)), {}});
    // Registers 8 to 15 keep CMAP's colours.
    cases.push_back({"BeamEightColoursBySize", fixture::ilbm_with(four, beam(eight)), four,
                     render(four, mode::indexed, table_changes(eight, false)), {}});
    cases.push_back({"BeamOfHamRows", fixture::ilbm_with(sham, beam(per_row)), sham,
                     render(sham, mode::ham6, table_changes(per_row, false)), {}});
    // The winning CTBL is stored before the BEAM, so a reader that took the last chunk would fail
    // here.
    cases.push_back({"CtblWinsOverBeam",
                     fixture::ilbm_with(five, unit::concat({chunk("CTBL", fixture::colour_table(wide_rows, false)), beam(sixteen)})),
                     five, render(five, mode::indexed, table_changes(wide_rows, false)), {}});
    cases.push_back({"BeamWinsOverSham",
                     fixture::ilbm_with(five, unit::concat({beam(wide_rows), chunk("SHAM", fixture::colour_table(per_row, true))})),
                     five, render(five, mode::indexed, table_changes(wide_rows, false)), {}});
    // Not a whole number of rows: 16 colours a row, as far as they go.
    const std::vector<std::vector<colour>> five_of_sixteen(sixteen.begin(), sixteen.begin() + 5);
    // Five rows of 16 are 80 colours, which twelve rows do not divide evenly. The table is then
    // read as 16 a row and ends before row 5.
    cases.push_back({"BeamShorterThanThePicture", fixture::ilbm_with(four, beam(five_of_sixteen)), four,
                     render(four, mode::indexed, table_changes(five_of_sixteen, false)), {damage("BEAM", 5)}});

    // Damaged chunks: the lines described in full are applied, later rows keep their palette.
    const auto plain = [](std::size_t, row_palette&) {};
    // Ten bytes are half of the 20-byte header, so no line can be read and the whole picture keeps
    // CMAP's colours.
    cases.push_back({"PchgShorterThanItsHeader", fixture::ilbm_with(four, chunk("PCHG", bytes(10, 0))), four,
                     render(four, mode::indexed, plain), {damage("PCHG", 0)}});
    fixture::pchg_fields cut_changes = some_changes(0, 12, 15);
    const bytes whole = fixture::pchg(cut_changes);
    // Cut inside the record of the third changed line: 20 header bytes, one mask word, two records.
    std::size_t cut_at = 24;
    for (std::size_t k = 0; k < 2; ++k) {
        cut_at += 2 + 2 * cut_changes.lines[k].changes.size();
    }
    const std::int32_t cut_line = cut_changes.lines[2].line;
    cut_changes.lines.resize(2);
    // The cut at 43 leaves the third record its 2 count bytes and one byte of its first change, so
    // none of that line may be applied.
    cases.push_back({"PchgCutInsideALine",
                     fixture::ilbm_with(four, chunk("PCHG", bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut_at + 3)))),
                     four, render(four, mode::indexed, pchg_changes(cut_changes, 16)),
                     {damage("PCHG", static_cast<std::size_t>(cut_line))}});
    // A tree whose root sends a 1 bit to a node before the tree.
    bytes outside = fixture::pchg(some_changes(0, 12, 15));
    // Keeps only the header of a well-formed chunk and replaces what follows it with a compressed
    // part made by hand.
    outside.resize(20);
    outside[1] = 1;  // Huffman
    fixture::append_be32(outside, 4);
    fixture::append_be32(outside, 64);
    fixture::append(outside, bytes{0x01, 0x41, 0xFF, 0xEC, 0xFF, 0xFF});
    // The data after the tree is all 1 bits, so decoding goes wrong at the very first bit. No line
    // is recovered, and the damage counts from row 0.
    cases.push_back({"PchgTreePointsOutsideItself", fixture::ilbm_with(four, chunk("PCHG", outside)), four,
                     render(four, mode::indexed, plain), {damage("PCHG", 0)}});
    const std::vector<std::vector<colour>> five_rows(per_row.begin(), per_row.begin() + 5);
    cases.push_back({"CtblShorterThanThePicture", fixture::ilbm_with(four, chunk("CTBL", fixture::colour_table(five_rows, false))),
                     four, render(four, mode::indexed, table_changes(five_rows, false)), {damage("CTBL", 5)}});
    // A single byte is too short for the word that comes before the palettes, so row 0 already
    // goes without one.
    cases.push_back({"ShamWithoutItsVersionWord", fixture::ilbm_with(sham, chunk("SHAM", bytes{0})), sham,
                     render(sham, mode::ham6, plain), {damage("SHAM", 0)}});

    // PBM's chunky rows are coloured row by row as bit planes are.
    const auto pbm_with = [](const fixture::picture& p, const bytes& extra) {
        // The extra chunk goes before BODY. The trailing space in the type matters, since IFF
        // identifiers are four characters long.
        return fixture::form("PBM ", unit::concat({fixture::property_chunks(p, 0, 1), extra,
                                                  chunk("BODY", fixture::pbm_body(p))}));
    };
    fixture::pchg_fields pbm_changes = some_changes(0, 12, 31);
    pbm_changes.huffman = true;
    cases.push_back({"PchgInAPbm", pbm_with(five, chunk("PCHG", fixture::pchg(pbm_changes))), five,
                     render(five, mode::indexed, pchg_changes(pbm_changes, 32)), {}});
    const fixture::picture pbm_ham = picture_of(16, 10, 6, 0x800, 16, [](std::uint32_t x, std::uint32_t y) {
        return x < 3 ? (x + y) % 16 : (1 + x % 3) << 4 | ((x * y) % 16);
    });
    // The pixels are HAM values stored as bytes, so this checks that the row palettes reach HAM
    // decoding for chunky rows too.
    cases.push_back({"ShamInAHamPbm", pbm_with(pbm_ham, chunk("SHAM", fixture::colour_table(per_row, true))), pbm_ham,
                     render(pbm_ham, mode::ham6, table_changes(per_row, false)), {}});
    cases.push_back({"CtblShortInAPbm", pbm_with(four, chunk("CTBL", fixture::colour_table(five_rows, false))), four,
                     render(four, mode::indexed, table_changes(five_rows, false)), {damage("CTBL", 5)}});
    return cases;
}

class line_table : public testing::TestWithParam<line_case> {};

testing::AssertionResult converts_to(const line_case& c) {
    note_list notes;
    const std::optional<rgb_image> picture = unit::decode_file(c.file, notes);
    if (!picture) {
        // The notes are added to the failure, since without a picture they are the only sign of
        // what went wrong.
        return testing::AssertionFailure() << "failed:" << unit::describe(notes);
    }
    // Messages are checked before pixels, so a case with wrong wording fails even when its picture
    // is right.
    const testing::AssertionResult messages = unit::pieces_are(notes, c.pieces);
    if (!messages) {
        return messages;
    }
    const bytes pixels = unit::as_bytes(picture->pixels);
    // Runs to the end of the longer buffer, so missing or surplus pixels count as a difference.
    // The size tests come first in the condition and keep both index accesses in range.
    for (std::size_t i = 0; i < pixels.size() || i < c.pixels.size(); ++i) {
        if (i >= pixels.size() || i >= c.pixels.size() || pixels[i] != c.pixels[i]) {
            // The index counts bytes, three to a pixel: in a picture 21 wide, byte 100 is pixel
            // 33, reported as x 12, y 1.
            return testing::AssertionFailure() << "first difference at x " << i / 3 % c.picture.width << ", y "
                                               << i / 3 / c.picture.width;
        }
    }
    return testing::AssertionSuccess();
}

TEST_P(line_table, EachRowTakesItsOwnPalette) { EXPECT_TRUE(converts_to(GetParam())); }

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique,
// which a new case has to respect.
INSTANTIATE_TEST_SUITE_P(line_palettes, line_table, testing::ValuesIn(line_cases()),
                         [](const testing::TestParamInfo<line_case>& info) { return info.param.name; });

// However many records a RAST holds, the reader keeps one entry a row of the picture.
TEST(line_palettes, RastOfAnySizeKeepsATableNoTallerThanThePicture) {
    std::vector<std::pair<std::uint16_t, std::vector<colour>>> records;
    for (std::uint32_t k = 0; k < 3000; ++k) {
        // 7919 is odd, so the 3000 line numbers are all different and lie scattered over the
        // 16-bit range, out of order and mostly far below a picture of 12 rows.
        records.push_back({static_cast<std::uint16_t>(k * 7919 % 65536), std::vector<colour>(16, shade(k))});
    }
    const unit::indexed_file file(chunk("RAST", fixture::rast(records)));
    const std::optional<line_palettes> lines = read_line_palettes(file.index, 12, 16, false);
    ASSERT_TRUE(lines.has_value());
    // The count still covers every record in the chunk, although the table of starts is bounded by
    // the rows.
    EXPECT_EQ(lines->palette_count, records.size());
    EXPECT_EQ(lines->rast_starts.size(), 12U);
    // At two bytes a colour, 3000 palettes of 16 would take 96000 bytes, so this bound fails if
    // the memory grows with the records.
    EXPECT_LE(line_palette_bytes(file.index, 12), 1024U);
}

}  // namespace
