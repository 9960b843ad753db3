// Files for the robustness tests:
//   make_fixtures mutants DIR COUNT SEED   damaged variants of valid pictures
//   make_fixtures hostile DIR              headers that ask for far more memory than exists
//   make_fixtures big DIR                  a 4000 x 3000 true-colour picture
//   make_fixtures small DIR NAME           a small valid picture
//   make_fixtures noisy DIR NAME           a picture whose PNG is about 90 KB (it barely compresses)
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "support/kinds_builder.hpp"
#include "support/line_palette_builder.hpp"

namespace {

// Draws a filled disc on diagonal stripes, or colour ramps for 24 planes. With 24 planes the
// values are colours, red in the low byte, and the palette stays empty.
fixture::picture gradient(std::uint16_t width, std::uint16_t height, std::uint8_t planes) {
    fixture::picture p{width, height, planes, {}, {}};
    // A palette has at most 256 entries: 5 planes give 32, and 8 or more give 256, apart from 24,
    // which has none.
    const std::uint32_t colours = planes == 24 ? 0 : (planes >= 8 ? 256U : (1U << planes));
    for (std::uint32_t i = 0; i < colours; ++i) {
        // The products wrap to a byte on purpose of the cast: entry 100 has red 700, stored as
        // 188.
        p.palette.push_back({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i * 3),
                             static_cast<std::uint8_t>(i * 13)});
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            if (planes == 24) {
                // x is below the width, so the ramps stay under 255 and no channel spills into the
                // next. In 4000 x 3000, the pixel at 2000, 1500 gets red 127, green 127 and blue
                // 3500 & 0xFF = 172.
                p.values.push_back((x * 255 / width) | ((y * 255 / height) << 8) | (((x + y) & 0xFF) << 16));
            } else {
                // The subtraction is unsigned and wraps left of or above the centre, but the
                // square comes out right modulo 2^32: at width 64 and x = 30 the difference is
                // 2^32 - 2 and its square 4. The radius is a third of the height.
                const bool disc = (x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2) <
                                  (height / 3) * (height / 3);
                p.values.push_back(disc ? colours - 1 : (x + 2 * y) % (colours == 0 ? 1 : colours));
            }
        }
    }
    return p;
}

// Mutant i is made from entry i modulo the 16 files here, so adding, removing or moving one
// changes which files a given seed produces.
std::vector<fixture::bytes> valid_pictures() {
    std::vector<fixture::bytes> files;
    files.push_back(fixture::ilbm_file(gradient(37, 21, 1)));
    files.push_back(fixture::ilbm_file(gradient(64, 40, 5)));
    fixture::picture raw = gradient(33, 17, 4);
    raw.compressed = false;
    files.push_back(fixture::ilbm_file(raw));
    fixture::picture masked = gradient(50, 20, 3);
    masked.with_mask = true;
    files.push_back(fixture::ilbm_file(masked));
    fixture::picture ham = gradient(40, 16, 6);
    // 0x800 in the CAMG chunk marks the six planes as hold-and-modify, so they are not decoded as
    // plain indices.
    ham.camg_mode = 0x800;
    files.push_back(fixture::ilbm_file(ham));
    files.push_back(fixture::ilbm_file(gradient(24, 12, 24)));

    // The other kinds, the groups pictures hide in, and per-line palettes.
    const fixture::picture indexed = gradient(30, 14, 4);
    files.push_back(fixture::pbm_file(indexed));
    files.push_back(fixture::acbm_file(indexed));
    files.push_back(fixture::vdat_file(indexed));
    files.push_back(fixture::anim_file(indexed));
    files.push_back(fixture::group("LIST", "ILBM", fixture::ilbm_file(indexed)));
    const fixture::picture direct = gradient(26, 10, 24);
    // The flag selects RGB8 or RGBN and has to be the same in both calls, since the runs are
    // prepared for the format they are written in.
    files.push_back(fixture::rgbn_file(26, 10, fixture::runs_of(direct.values, true), true));
    files.push_back(fixture::rgbn_file(26, 10, fixture::runs_of(direct.values, false), false));
    fixture::deep_picture deep{20, 8, {{17, 8}, {1, 8}, {2, 8}, {3, 8}}, {}, 1, true, "DEEP"};
    // Four samples for each of the 20 x 8 pixels. Five of every nine are 0x30 and the others vary,
    // so the data has both repeats and changes: samples 5 to 8 are 35, 42, 49 and 56.
    for (std::uint32_t i = 0; i < 20 * 8 * 4; ++i) {
        deep.samples.push_back(static_cast<std::uint16_t>(i % 9 < 5 ? 0x30 : i * 7));
    }
    files.push_back(fixture::deep_file(deep));
    deep.compression = 5;
    files.push_back(fixture::deep_file(deep));
    fixture::pchg_fields changes;
    changes.line_count = 14;
    changes.huffman = true;
    // Every second line changes the entry that has its own number. The last is 12, which fits the
    // 16 colours of four planes and the 14 rows.
    for (std::int32_t line = 0; line < 14; line += 2) {
        changes.lines.push_back({line, {{static_cast<std::uint16_t>(line), {250, 10, 90}}}});
    }
    files.push_back(fixture::ilbm_with(indexed, fixture::chunk("PCHG", fixture::pchg(changes))));
    return files;
}

// One damage per file, of the kinds found in old collections.
fixture::bytes mutate(fixture::bytes file, std::mt19937& random) {
    // Gives 0 to n - 1, so n must not be 0: n - 1 would wrap to the largest size. The
    // distribution's results are left to the standard library, so a seed repeats its files only
    // with the same library.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    switch (pick(6)) {
        case 0: {  // bit flips
            // One to eight flips; two that hit the same bit cancel each other.
            const std::size_t flips = 1 + pick(8);
            for (std::size_t i = 0; i < flips; ++i) {
                file[pick(file.size())] ^= static_cast<std::uint8_t>(1U << pick(8));
            }
            break;
        }
        case 1:  // truncation
            // The new size is below the old one, and may be 0.
            file.resize(pick(file.size()));
            break;
        case 2: {  // an edited chunk length, anywhere a length could be
            // The first chunk begins after the 12-byte group header and has its length 4 bytes
            // further on, at 16. Steps of 8 from there reach real lengths and also plain data,
            // depending on the file.
            const std::size_t at = 12 + 4 + 8 * pick(std::max<std::size_t>(1, (file.size() - 16) / 8));
            if (at + 4 <= file.size()) {
                const std::uint32_t length = static_cast<std::uint32_t>(random());
                for (std::size_t i = 0; i < 4; ++i) {
                    // IFF lengths are big-endian, so the highest byte goes first.
                    file[at + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
                }
            }
            break;
        }
        case 3: {  // edited header fields: width, height, planes, masking, compression
            // Where BMHD is the first chunk its data starts at 20: width 20, height 22, position
            // 24 to 27, planes 28, masking 29, compression 30. In files that begin with another
            // chunk the same offsets hit other bytes.
            const std::size_t field = 20 + pick(11);
            if (field < file.size()) {
                file[field] = static_cast<std::uint8_t>(random());
            }
            break;
        }
        case 4: {  // a duplicated chunk appended (a second BMHD, CMAP or BODY)
            const std::size_t from = 12 + pick(file.size() - 12);
            file.insert(file.end(), file.begin() + static_cast<std::ptrdiff_t>(from), file.end());
            break;
        }
        default: {  // random bytes overwritten in a span
            const std::size_t at = pick(file.size());
            // The span is 1 to 32 bytes, clipped at the end: at 90 in a file of 100 it is at most
            // 10.
            const std::size_t count = std::min<std::size_t>(1 + pick(32), file.size() - at);
            for (std::size_t i = 0; i < count; ++i) {
                file[at + i] = static_cast<std::uint8_t>(random());
            }
            break;
        }
    }
    return file;
}

// The chunks are well formed, but the body is two bytes long whatever size the header claims, so
// the file stays tiny while a decoder is asked for the full picture.
fixture::bytes header_only(std::uint16_t width, std::uint16_t height, std::uint8_t planes) {
    fixture::bytes chunks;
    fixture::append(chunks, fixture::chunk("BMHD", fixture::bmhd({width, height, planes})));
    fixture::append(chunks, fixture::chunk("CMAP", fixture::cmap({{1, 2, 3}, {4, 5, 6}})));
    const fixture::bytes body{0x00, 0x00};
    fixture::append(chunks, fixture::chunk("BODY", body));
    return fixture::form("ILBM", chunks);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_fixtures mutants|hostile|big|small DIR [...]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::filesystem::path dir = argv[2];
    std::filesystem::create_directories(dir);
    if (mode == "mutants" && argc == 5) {
        const int count = std::atoi(argv[3]);
        // One generator serves all mutants in turn, so file i depends on those before it, and a
        // larger COUNT with the same SEED begins with the same files.
        std::mt19937 random(static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)));
        const std::vector<fixture::bytes> valid = valid_pictures();
        for (int i = 0; i < count; ++i) {
            const fixture::bytes& base = valid[static_cast<std::size_t>(i) % valid.size()];
            char name[32];
            // Three digits are a minimum: file 7 is m007.iff and file 1000 is m1000.iff.
            std::snprintf(name, sizeof(name), "m%03d.iff", i);
            fixture::write_file(dir / name, mutate(base, random));
        }
        return 0;
    }
    if (mode == "hostile") {
        // Fits the encoder's limits, but far beyond any address-space limit of a few GB.
        fixture::write_file(dir / "hostile_wide.iff", header_only(21000, 21000, 24));
        // A plane of 20000 x 20000 takes 2500 bytes a row, 50 MB in all, and 255 of them come to
        // 12.75 GB.
        fixture::write_file(dir / "hostile_planes.iff", header_only(20000, 20000, 255));
        // A one-pixel DEEP whose sizes are edited: its body runs out at once.
        fixture::deep_picture deep{1, 1, {{1, 8}, {2, 8}, {3, 8}, {4, 8}}, {1, 2, 3, 4}, 1, true, "DEEP"};
        fixture::bytes deep_file = fixture::deep_file(deep);
        // DGBL's data starts at 20. Its 8 bytes, DPEL's header and 20 bytes, and DLOC's header put
        // DLOC's data at 64. This holds for four elements; another number of them moves DLOC.
        for (const std::size_t at : {std::size_t{20}, std::size_t{22}, std::size_t{64}, std::size_t{66}}) {
            // 20000 is 0x4E20, stored as 4E 20.
            deep_file[at] = 20000 >> 8;  // DGBL and DLOC width and height
            deep_file[at + 1] = 20000 & 0xFF;
        }
        fixture::write_file(dir / "hostile_deep.iff", deep_file);
        fixture::write_file(dir / "hostile_rgb8.iff", fixture::rgbn_file(20000, 20000, {{1, 2, 3, 100}}, true));
        return 0;
    }
    if (mode == "big") {
        fixture::write_file(dir / "big.iff", fixture::ilbm_file(gradient(4000, 3000, 24)));
        return 0;
    }
    if (mode == "noisy" && argc == 4) {
        fixture::picture p = gradient(300, 300, 8);
        std::mt19937 random(7);
        // Keeps the size and palette but replaces each index with noise: 300 x 300 pixels of one
        // byte are 90,000 bytes that hardly compress. The fixed seed repeats the same picture.
        for (std::uint32_t& v : p.values) {
            v = random() & 0xFF;
        }
        fixture::write_file(dir / argv[3], fixture::ilbm_file(p));
        return 0;
    }
    if (mode == "small" && argc == 4) {
        fixture::write_file(dir / argv[3], fixture::ilbm_file(gradient(64, 40, 5)));
        return 0;
    }
    // Also reached by a known mode with the wrong number of arguments; the folder has been created
    // by then.
    std::fprintf(stderr, "make_fixtures: bad arguments\n");
    return 2;
}
