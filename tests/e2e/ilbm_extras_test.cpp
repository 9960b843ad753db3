// CMYK palettes, BEAM, FORM DPST, and the damage real files show (bodies packed as
// one ByteRun1 stream, RAST out of line order, VDAT sizes and runs that do not fit), through
// the real program: both streams byte for byte, and the PNG read back.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "e2e/e2e_common.hpp"
#include "support/kinds_builder.hpp"
#include "support/line_palette_builder.hpp"

namespace e2e {
namespace {

using fixture::bytes;
using fixture::chunk;
using fixture::colour;

// Each row's colours through its own palette.
std::vector<std::uint8_t> rows_through(const fixture::picture& p, const std::vector<std::vector<colour>>& row_palettes) {
    // Three bytes per pixel, row after row, in the layout png_is compares. Each value is looked up
    // in the palette of its own row, so row_palettes needs an entry for every row, long enough for
    // the largest value in it.
    std::vector<std::uint8_t> rgb;
    for (std::size_t y = 0; y < p.height; ++y) {
        for (std::size_t x = 0; x < p.width; ++x) {
            const colour c = row_palettes[y][p.values[y * p.width + x]];
            rgb.insert(rgb.end(), {c.red, c.green, c.blue});
        }
    }
    return rgb;
}

// Values climb by one along a row and start three further on in the next, modulo 16: row 1 opens
// with 3, reaches 15 at x = 12 and goes on from 0. At 21 pixels every row shows all 16 colours, so
// a wrong entry in any row's palette is seen.
fixture::picture sixteen_colours(std::uint16_t height) {
    fixture::picture p;
    p.width = 21;
    p.height = height;
    p.plane_count = 4;
    for (std::uint32_t i = 0; i < 16; ++i) {
        p.palette.push_back({static_cast<std::uint8_t>(16 * i), static_cast<std::uint8_t>(255 - 9 * i), 77});
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            p.values.push_back((x + 3 * y) % 16);
        }
    }
    return p;
}

// Blue depends on the seed alone, dropping 30 for each step, while red and green change with the
// register. Red may wrap in its byte: seed 4 and register 15 give 400, kept as 144. Blue stays in
// range up to seed 8.
std::vector<colour> twelve_bit_palette(std::uint32_t seed, std::size_t count) {
    std::vector<colour> out;
    for (std::uint32_t r = 0; r < count; ++r) {
        out.push_back(fixture::as_twelve_bit({static_cast<std::uint8_t>(seed * 40 + r * 16), static_cast<std::uint8_t>(r * 17),
                                              static_cast<std::uint8_t>(255 - seed * 30)}));
    }
    return out;
}

// One run converts four files, and the expected colours are worked out here from the same values
// that went into each file.
TEST(IlbmExtras, CmykBeamAndDpstConvert) {
    temp_folder dir;
    // CMYK in place of CMAP.
    fixture::picture cmyk_picture = small_picture(5);
    std::vector<fixture::cmyk_entry> inks;
    // Copied while the palette still has its entries: shown receives the colours the inks should
    // give, and cmyk_picture loses its palette below.
    fixture::picture shown = cmyk_picture;
    for (std::uint8_t i = 0; i < 8; ++i) {
        const fixture::cmyk_entry e{static_cast<std::uint8_t>(30 * i), static_cast<std::uint8_t>(255 - 20 * i),
                                    static_cast<std::uint8_t>(i * i * 3), static_cast<std::uint8_t>(i * 9)};
        inks.push_back(e);
        // Black scales what the ink leaves of each gun. For i = 1 the inks are 30, 235, 3 and
        // black 9, so red is 225 * 246 / 255 = 217.06, rounded to 217; green comes to 19 and blue
        // to 243.
        const auto gun = [&](std::uint8_t ink) {
            return static_cast<std::uint8_t>(std::lround((255.0 - ink) * (255.0 - e.black) / 255.0));
        };
        shown.palette[i] = {gun(e.cyan), gun(e.magenta), gun(e.yellow)};
    }
    cmyk_picture.palette.clear();
    write_bytes(dir / "print.iff", fixture::ilbm_with(cmyk_picture, chunk("CMYK", fixture::cmyk(inks))));

    // BEAM of 8 colours a row for a picture of 16: registers 8 to 15 keep CMAP's.
    const fixture::picture beam_picture = sixteen_colours(6);
    std::vector<std::vector<colour>> table;
    std::vector<std::vector<colour>> beam_rows;
    for (std::uint32_t y = 0; y < beam_picture.height; ++y) {
        // The row number is the seed, so colours applied a row early or late give a different
        // picture.
        table.push_back(twelve_bit_palette(y, 8));
        std::vector<colour> row = beam_picture.palette;
        std::copy(table.back().begin(), table.back().end(), row.begin());
        beam_rows.push_back(row);
    }
    write_bytes(dir / "dynamic.iff", fixture::ilbm_with(beam_picture, chunk("BEAM", fixture::colour_table(table, false))));

    // Both DPST files hold this one frame and differ only in the number handed to dpst_file, so
    // both PNGs are held against it.
    const fixture::picture frame = small_picture(6);
    write_bytes(dir / "atari.dpst", fixture::dpst_file(frame, 24));
    write_bytes(dir / "odd_dpah.dpst", fixture::dpst_file(frame, 31));

    const std::vector<std::string> names = {"print.iff", "dynamic.iff", "atari.dpst", "odd_dpah.dpst"};
    const run_result run = run_program(dir.path(), names);
    console_script expected;
    expected.banner();
    // Files are expected in the order they were named, with no warning between a file's progress
    // and its result.
    for (const std::string& name : names) {
        expected.progress(name).converted(true, 1);
    }
    expect_run(run, expected.summary(names.size(), 0), 0);
    EXPECT_TRUE(png_shows(dir / "decode_png/print.png", shown));
    EXPECT_TRUE(png_is(dir / "decode_png/dynamic.png", beam_picture.width, beam_picture.height,
                       rows_through(beam_picture, beam_rows)));
    EXPECT_TRUE(png_shows(dir / "decode_png/atari.png", frame));
    EXPECT_TRUE(png_shows(dir / "decode_png/odd_dpah.png", frame));
}

// Mostly noise, with a band of runs every fourth row: its stream runs on across almost every row end.
fixture::picture noisy_bands() {
    fixture::picture p;
    p.width = 75;
    p.height = 11;
    p.plane_count = 3;
    p.palette = small_picture().palette;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            // Rows 1, 5 and 9 take the bands, 24 pixels to a step: row 5 holds 1, 2, 3 and then 4
            // for its last three pixels. The other rows take three bits of a product that wraps in
            // 32 bits, so the noise is the same on every run.
            p.values.push_back(y % 4 != 1 ? (((x + 1) * 2654435761U) ^ ((y + 7) * 40503U)) >> 13 & 7 : (x / 24 + y / 3) % 8);
        }
    }
    return p;
}

// Five damaged files go through one run, and all must convert to the undamaged picture. Four of
// them draw one warning each; RAST records out of order draw none.
TEST(IlbmExtras, DamageRealFilesShowIsRepaired) {
    temp_folder dir;
    // ByteRun1 as one stream over the whole body.
    const fixture::picture stream_picture = noisy_bands();
    const bytes planes_stream = fixture::stream_body(
        fixture::planes_from_values(stream_picture.width, stream_picture.height, stream_picture.plane_count,
                                    stream_picture.values),
        stream_picture.width, stream_picture.height);
    // The header repeats the size and plane count of noisy_bands as plain numbers, so a change
    // there has to be made here too.
    write_bytes(dir / "stream.iff",
                fixture::form("ILBM", fixture::joined({chunk("BMHD", fixture::bmhd({75, 11, 3, 0, 1})),
                                                       chunk("CMAP", fixture::cmap(stream_picture.palette)),
                                                       chunk("BODY", planes_stream)})));

    // RAST records stored for lines 0, 6, 9, 2: each holds from its line on.
    const fixture::picture rast_picture = sixteen_colours(12);
    const std::vector<std::uint16_t> lines = {0, 6, 9, 2};
    std::vector<std::pair<std::uint16_t, std::vector<colour>>> records;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        records.push_back({lines[k], twelve_bit_palette(static_cast<std::uint32_t>(k + 1), 16)});
    }
    std::vector<std::vector<colour>> rast_rows;
    for (std::size_t y = 0; y < rast_picture.height; ++y) {
        int latest = -1;
        std::size_t chosen = 0;
        for (std::size_t k = 0; k < records.size(); ++k) {
            if (records[k].first <= y && int{records[k].first} > latest) {
                latest = records[k].first;
                chosen = k;
            }
        }
        rast_rows.push_back(records[chosen].second);
    }
    write_bytes(dir / "rasters.iff", fixture::ilbm_with(rast_picture, chunk("RAST", fixture::rast(records))));

    // The first VDAT claims 600 bytes more than it holds, over the next three.
    const fixture::picture vdat_picture = sixteen_colours(9);
    bytes vdat = fixture::vdat_file(vdat_picture);
    const std::string id = "VDAT";
    // The size is the four bytes after the id, high byte first, hence the offsets 4 to 7 here and
    // in add_to_size. Only the claim is rewritten; the data stays where it was.
    const auto first = static_cast<std::size_t>(std::search(vdat.begin(), vdat.end(), id.begin(), id.end()) - vdat.begin());
    std::uint32_t claimed = 0;
    for (std::size_t i = 4; i < 8; ++i) {
        claimed = claimed << 8 | vdat[first + i];
    }
    claimed += 600;
    for (std::size_t i = 4; i < 8; ++i) {
        vdat[first + i] = static_cast<std::uint8_t>(claimed >> (8 * (7 - i)));
    }
    write_bytes(dir / "columns.iff", vdat);

    // As a real Atari ST file: the first VDAT claims more than it holds, the second less.
    bytes unchained = fixture::vdat_file(vdat_picture);
    std::vector<std::size_t> vdat_ids;
    // Each hit is stepped over by one byte before the search resumes, or the same id would be
    // found for ever. The loop ends before at could move past the end.
    for (auto at = unchained.begin(); (at = std::search(at, unchained.end(), id.begin(), id.end())) != unchained.end();
         ++at) {
        vdat_ids.push_back(static_cast<std::size_t>(at - unchained.begin()));
    }
    // One id for each of the four planes. A chance match in the packed data would also stop the
    // test here, before a wrong place is patched.
    ASSERT_EQ(vdat_ids.size(), 4U);
    const auto add_to_size = [&unchained](std::size_t at, std::int64_t more) {
        std::uint32_t size = 0;
        for (std::size_t i = 4; i < 8; ++i) {
            size = size << 8 | unchained[at + i];
        }
        // Added as signed 64-bit numbers, so a negative change lowers the size before it is cut
        // back to 32 bits.
        size = static_cast<std::uint32_t>(size + more);
        for (std::size_t i = 4; i < 8; ++i) {
            unchained[at + i] = static_cast<std::uint8_t>(size >> (8 * (7 - i)));
        }
    };
    // The two changes cancel out in the sum of the sizes, yet neither chunk's size leads to the id
    // that follows it.
    add_to_size(vdat_ids[0], 6);
    add_to_size(vdat_ids[1], -6);
    write_bytes(dir / "unchained.iff", unchained);

    // Plane 2's last run claims 40960 words where the plane has 18; surplus commands follow.
    fixture::picture overrun_picture = vdat_picture;
    // Bit 2 set in every value makes plane 2 alike in all rows, so it packs into two runs, one for
    // each column of words. The count asserted below rests on this.
    for (std::uint32_t& v : overrun_picture.values) {
        v |= 4;
    }
    const std::size_t rb = fixture::row_bytes(overrun_picture.width);
    bytes overrun_body;
    const std::vector<bytes> planes =
        fixture::planes_from_values(overrun_picture.width, overrun_picture.height, 4, overrun_picture.values);
    for (std::size_t k = 0; k < planes.size(); ++k) {
        std::vector<fixture::vdat_command> commands = fixture::vdat_commands(planes[k], rb, overrun_picture.height);
        if (k == 2) {
            ASSERT_EQ(commands.size(), 2U);
            // The first run fills 9 of the 18 words, so 9 are left for a run that now claims
            // 40960. It keeps its old word, read before the assignment replaces the command, so
            // the part that fits still gives the right pixels.
            commands.back() = {1, {40960, commands.back().words[0]}};
            // Two literal words that come when the plane is already full, and so must leave no
            // trace in the picture.
            commands.push_back({-2, {0x1234, 0x4321}});
        }
        fixture::append(overrun_body, chunk("VDAT", fixture::vdat_data(commands)));
    }
    bytes overrun_chunks = fixture::property_chunks(overrun_picture, 0, 2);
    fixture::append(overrun_chunks, chunk("BODY", overrun_body));
    write_bytes(dir / "overrun.iff", fixture::form("ILBM", overrun_chunks));

    const std::vector<std::string> names = {"stream.iff", "rasters.iff", "columns.iff", "unchained.iff", "overrun.iff"};
    const run_result run = run_program(dir.path(), names);
    console_script expected;
    expected.banner().progress("stream.iff");
    expected.err("[WARN] BODY runs its ByteRun1 codes on across row ends: read as one stream.\n", e2e::colour::dark_yellow);
    expected.converted(true, 1).progress("rasters.iff").converted(true, 1).progress("columns.iff");
    expected.err("[WARN] VDAT chunk of plane 0 claims more bytes than it holds: it ends where the next VDAT begins.\n",
                 e2e::colour::dark_yellow);
    // Two sizes are wrong in this file, but a single warning covers them.
    expected.converted(true, 1).progress("unchained.iff");
    expected.err("[WARN] VDAT chunk sizes do not lead from one VDAT to the next: each is read up to the next VDAT "
                 "id.\n",
                 e2e::colour::dark_yellow);
    expected.converted(true, 1).progress("overrun.iff");
    expected.err("[WARN] VDAT chunk of plane 2 runs past its plane: read as far as the plane goes.\n",
                 e2e::colour::dark_yellow);
    expect_run(run, expected.converted(true, 1).summary(names.size(), 0), 0);
    EXPECT_TRUE(png_shows(dir / "decode_png/unchained.png", vdat_picture));
    // Passes only if the cut-off run still fills plane 2 to its end and plane 3, stored after the
    // damage, is read from its own chunk.
    EXPECT_TRUE(png_shows(dir / "decode_png/overrun.png", overrun_picture));
    EXPECT_TRUE(png_shows(dir / "decode_png/stream.png", stream_picture));
    EXPECT_TRUE(png_is(dir / "decode_png/rasters.png", rast_picture.width, rast_picture.height,
                       rows_through(rast_picture, rast_rows)));
    EXPECT_TRUE(png_shows(dir / "decode_png/columns.png", vdat_picture));
}

}  // namespace
}  // namespace e2e
