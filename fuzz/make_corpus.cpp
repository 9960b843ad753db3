// Writes the fuzzer's fixture seeds: small files of every picture kind, valid
// and damaged, each reaching a different part of the decoder. Usage: make_corpus OUTPUT_FOLDER
// fuzz/corpus holds its output beside copies of examples/*.iff and *.ilbm.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "support/alpha_builder.hpp"
#include "support/kinds_builder.hpp"
#include "support/line_palette_builder.hpp"
#include "support/rgfx_builder.hpp"
#include "support/maya_builder.hpp"

namespace {

using fixture::bytes;

// A fixed seed keeps the committed corpus reproducible.
std::mt19937 generator(20240611);

// `limit` is a power of two; the engine's own output is the same everywhere, unlike a distribution's.
std::vector<std::uint32_t> random_values(std::size_t count, std::uint32_t limit) {
    std::vector<std::uint32_t> values(count);
    for (std::uint32_t& v : values) {
        v = static_cast<std::uint32_t>(generator()) & (limit - 1);
    }
    return values;
}

// Bands of equal values, so ByteRun1 emits runs as well as literals.
std::vector<std::uint32_t> banded_values(std::size_t width, std::size_t height, std::uint32_t limit) {
    std::vector<std::uint32_t> values(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            values[y * width + x] = static_cast<std::uint32_t>((x / 5 + y) % limit);
        }
    }
    return values;
}

std::vector<fixture::colour> ramp_palette(std::size_t count) {
    std::vector<fixture::colour> colours(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto step = static_cast<std::uint8_t>(i * 255 / (count > 1 ? count - 1 : 1));
        colours[i] = {step, static_cast<std::uint8_t>(255 - step), static_cast<std::uint8_t>(i * 37)};
    }
    return colours;
}

fixture::picture indexed(std::uint16_t width, std::uint16_t height, std::uint8_t planes) {
    fixture::picture p;
    p.width = width;
    p.height = height;
    p.plane_count = planes;
    const std::uint32_t colours = std::uint32_t{1} << planes;
    p.values = (width * height) % 2 == 0 ? banded_values(width, height, colours)
                                         : random_values(std::size_t{width} * height, colours);
    p.palette = ramp_palette(colours);
    return p;
}

fixture::picture truecolour(std::uint16_t width, std::uint16_t height) {
    fixture::picture p;
    p.width = width;
    p.height = height;
    p.plane_count = 24;
    p.values = random_values(std::size_t{width} * height, 1U << 24);
    return p;
}

// Hold-and-modify: the top two bits of each value select set/blue/red/green.
fixture::picture ham(std::uint8_t planes) {
    fixture::picture p = indexed(20, 6, planes);
    p.palette = ramp_palette(std::size_t{1} << (planes - 2));
    p.values = random_values(std::size_t{p.width} * p.height, 1U << planes);
    p.camg_mode = 0x800;
    return p;
}

// The chunks of a picture, without the FORM group, for files put together by hand.
bytes header_chunks(const fixture::picture& p, std::uint8_t masking, std::uint8_t compression) {
    bytes out = fixture::chunk("BMHD", fixture::bmhd({p.width, p.height, p.plane_count, masking, compression}));
    if (!p.palette.empty()) {
        fixture::append(out, fixture::chunk("CMAP", fixture::cmap(p.palette)));
    }
    return out;
}

bytes body_of(const fixture::picture& p, bool compressed) {
    const std::vector<bytes> planes = fixture::planes_from_values(p.width, p.height, p.plane_count, p.values);
    return fixture::body(planes, p.width, p.height, compressed);
}

bytes with_header(const fixture::picture& p, std::uint8_t masking, std::uint8_t compression, const bytes& body) {
    bytes chunks = header_chunks(p, masking, compression);
    fixture::append(chunks, fixture::chunk("BODY", body));
    return fixture::form("ILBM", chunks);
}

bytes cut(bytes file, std::size_t length) {
    file.resize(length);
    return file;
}

struct seed {
    std::string name;
    bytes data;
};

fixture::deep_picture deep_seed(std::vector<fixture::deep_element> elements, std::uint16_t compression) {
    fixture::deep_picture p;
    p.width = 11;
    p.height = 4;
    p.elements = std::move(elements);
    p.compression = compression;
    for (std::size_t i = 0; i < std::size_t{p.width} * p.height * p.elements.size(); ++i) {
        p.samples.push_back(static_cast<std::uint16_t>(i % 7 < 3 ? 0x4040 : generator()));
    }
    return p;
}

// One seed or more of every kind beside plain ILBM, and of the groups pictures are found in.
template <typename Add>
void add_kind_seeds(const Add& add) {
    fixture::picture p = indexed(14, 6, 4);
    add("pbm.lbm", fixture::pbm_file(p));
    fixture::picture raw = p;
    raw.compressed = false;
    add("pbm_raw.lbm", fixture::pbm_file(raw));
    add("acbm.acbm", fixture::acbm_file(p));
    fixture::picture masked = p;
    masked.with_mask = true;
    add("acbm_masked.acbm", fixture::acbm_file(masked));
    add("vdat.iff", fixture::vdat_file(indexed(40, 20, 3)));
    // The last VDAT claims more than the BODY holds.
    const bytes vdat = fixture::vdat_body(p);
    add("vdat_cut.iff", with_header(p, 0, 2, cut(vdat, vdat.size() - 3)));
    add("anim.anim", fixture::anim_file(p));
    fixture::picture bare = p;
    bare.palette.clear();
    add("list_prop.iff", fixture::group("LIST", "ILBM",
                                        fixture::joined({fixture::group("PROP", "ILBM", fixture::chunk("CMAP", fixture::cmap(p.palette))),
                                                         fixture::ilbm_file(bare)})));
    add("cat.iff", fixture::group("CAT ", "    ", fixture::joined({fixture::form("8SVX", {}), fixture::pbm_file(p)})));

    std::vector<std::uint32_t> colours = random_values(std::size_t{16} * 5, 1U << 24);
    for (std::size_t i = 10; i < 50; ++i) {
        colours[i] = colours[10];  // a long run: the extended counts
    }
    add("rgbn.rgbn", fixture::rgbn_file(16, 5, fixture::runs_of(colours, false), false));
    add("rgb8.rgb8", fixture::rgbn_file(16, 5, fixture::runs_of(colours, true), true));

    for (const std::uint16_t compression : {0, 1, 5}) {
        fixture::deep_picture d = deep_seed({{17, 8}, {1, 8}, {2, 8}, {3, 8}}, compression);
        add("deep_" + std::to_string(compression) + ".deep", fixture::deep_file(d));
    }
    fixture::deep_picture wide = deep_seed({{1, 16}, {2, 16}, {3, 16}}, 1);
    add("deep_16_bits.deep", fixture::deep_file(wide));
    fixture::deep_picture tvpp = deep_seed({{3, 8}, {2, 8}, {1, 8}}, 0);
    tvpp.form_type = "TVPP";
    tvpp.with_dloc = false;
    add("tvpp.deep", fixture::deep_file(tvpp));

    fixture::picture rgba = truecolour(10, 3);
    rgba.plane_count = 32;
    for (std::uint32_t& v : rgba.values) {
        v |= 0x7F000000;
    }
    add("ilbm_32_planes.iff", fixture::ilbm_file(rgba));
    std::vector<std::uint16_t> samples(std::size_t{9} * 2 * 4);
    for (std::uint16_t& v : samples) {
        v = static_cast<std::uint16_t>(generator());
    }
    const auto wide_ilbm = [&](std::size_t channels) {
        const std::vector<bytes> planes = fixture::wide_channel_planes(9, 2, channels, samples);
        return fixture::form("ILBM", fixture::joined({fixture::chunk("BMHD", fixture::bmhd({9, 2, static_cast<std::uint8_t>(16 * channels), 0, 1})),
                                                      fixture::chunk("BODY", fixture::body(planes, 9, 2))}));
    };
    add("ilbm_48_planes.iff", wide_ilbm(3));
    add("ilbm_64_planes.iff", wide_ilbm(4));
    fixture::picture ham7 = ham(8);
    ham7.plane_count = 7;
    add("ham_7_planes.iff", fixture::ilbm_file(ham7));
}

// FORM RGFX: every pixel type, several as zlib streams, and the bodies and headers it refuses or cuts.
template <typename Add>
void add_rgfx_seeds(const Add& add) {
    namespace type = fixture::rgfx_type;
    const std::vector<std::pair<std::string, std::uint32_t>> types = {
        {"chunky", type::chunky},
        {"rgb24", type::rgb24},
        {"argb32", type::argb32 | type::alpha_valid},
        {"rgb15", type::rgb15},
        {"argb16", type::argb16 | type::alpha_valid | type::alpha_inverted},
        {"rgb48", type::rgb48},
        {"argb64", type::argb64 | type::alpha_valid},
        {"rgb96", type::rgb96},
        {"argb128", type::argb128 | type::alpha_valid},
    };
    const auto picture = [](std::uint32_t bitmap_type, std::uint32_t compression) {
        fixture::rgfx_picture p;
        p.width = 7;
        p.height = 3;
        p.bitmap_type = bitmap_type;
        p.compression = compression;
        const std::size_t size = std::size_t{p.width} * p.height * fixture::rgfx_pixel_bytes(bitmap_type);
        for (std::size_t i = 0; i < size; ++i) {
            // Floats of 0 to 1 and a few out of range; bands in the rest.
            p.pixels.push_back(static_cast<std::uint8_t>(i % 4 == 0 ? 0x3F : i * 29 / 7));
        }
        if (bitmap_type == type::chunky) {
            p.palette = ramp_palette(256);
        }
        return p;
    };
    for (const auto& [name, bitmap_type] : types) {
        add("rgfx_" + name + ".iff", fixture::rgfx_file(picture(bitmap_type, 0)));
    }
    for (const std::string name : {"chunky", "rgb24", "argb64", "argb128"}) {
        const auto found = std::find_if(types.begin(), types.end(), [&](const auto& t) { return t.first == name; });
        add("rgfx_" + name + "_zlib.iff", fixture::rgfx_file(picture(found->second, 2)));
    }
    const bytes zlib = fixture::rgfx_file(picture(type::rgb48, 2));
    add("rgfx_zlib_cut.iff", cut(zlib, zlib.size() - 20));
    fixture::rgfx_picture long_stream = picture(type::argb32, 2);
    long_stream.pixels.resize(long_stream.pixels.size() * 2, 0x11);
    add("rgfx_zlib_too_long.iff", fixture::rgfx_file(long_stream));
    const bytes plain = fixture::rgfx_file(picture(type::rgb96, 0));
    add("rgfx_plain_cut.iff", cut(plain, plain.size() - 30));
    add("rgfx_xpk.iff", fixture::rgfx_file(picture(type::rgb24, 1)));
    add("rgfx_planar.iff", fixture::rgfx_file(picture(type::planar, 0)));
}

// Maya IFF: each tile layout in several tiles, and the 4-byte aligned groups around a picture.
template <typename Add>
void add_maya_seeds(const Add& add) {
    const auto tiled = [](bool alpha, bool wide, bool packed) {
        fixture::maya_picture p = fixture::maya_gradient(11, 6, alpha, wide);
        p.tile_width = 4;
        p.tile_height = 4;
        p.packed = packed;
        return p;
    };
    add("maya_rgb8_stored.iff", fixture::maya_file(tiled(false, false, false)));
    add("maya_rgba8_runs.iff", fixture::maya_file(tiled(true, false, true)));
    add("maya_rgb16_runs.iff", fixture::maya_file(tiled(false, true, true)));
    add("maya_rgba16_stored.iff", fixture::maya_file(tiled(true, true, false)));
    fixture::maya_picture depth = tiled(true, false, true);
    depth.zbuf = true;
    const bytes properties = fixture::maya_group("PRO4", "CIMG", fixture::maya_chunk("TBHD", bytes(24, 0)));
    const bytes list = fixture::maya_group("LIS4", "CIMG", fixture::joined({properties, fixture::maya_file(depth)}));
    const bytes other = fixture::maya_group("FOR4", "OTHR", fixture::maya_chunk("JUNK", bytes(3, 1)));
    add("maya_groups.iff", fixture::maya_group("CAT4", "CIMG", fixture::joined({other, list})));
}

// Per-line palettes: PCHG in both compressions and both change sizes, SHAM, CTBL, RAST.
template <typename Add>
void add_line_palette_seeds(const Add& add) {
    const fixture::picture p = indexed(16, 8, 5);
    const auto changes = [](std::int16_t start, bool big, bool huffman) {
        fixture::pchg_fields f;
        f.start_line = start;
        f.line_count = 10;
        f.big = big;
        f.huffman = huffman;
        for (std::int32_t line = start; line < start + 10; line += 3) {
            f.lines.push_back({line, {{static_cast<std::uint16_t>(line & 31), {200, 100, 50}}, {17, {1, 2, 3}}}});
        }
        return f;
    };
    add("pchg_small.iff", fixture::ilbm_with(p, fixture::chunk("PCHG", fixture::pchg(changes(0, false, false)))));
    add("pchg_small_huffman.iff", fixture::ilbm_with(p, fixture::chunk("PCHG", fixture::pchg(changes(-2, false, true)))));
    add("pchg_big.iff", fixture::ilbm_with(p, fixture::chunk("PCHG", fixture::pchg(changes(1, true, false)))));
    add("pchg_big_huffman.iff", fixture::ilbm_with(p, fixture::chunk("PCHG", fixture::pchg(changes(0, true, true)))));
    fixture::picture ham6 = ham(6);
    std::vector<std::vector<fixture::colour>> palettes(ham6.height, ramp_palette(16));
    add("sham.iff", fixture::ilbm_with(ham6, fixture::chunk("SHAM", fixture::colour_table(palettes, true))));
    add("ctbl.iff", fixture::ilbm_with(p, fixture::chunk("CTBL", fixture::colour_table(std::vector<std::vector<fixture::colour>>(8, ramp_palette(32)), false))));
    add("rast.iff", fixture::ilbm_with(p, fixture::chunk("RAST", fixture::rast({{0, ramp_palette(16)}, {4, ramp_palette(16)}}))));
}

std::vector<seed> all_seeds() {
    std::vector<seed> seeds;
    const auto add = [&](const std::string& name, bytes data) { seeds.push_back({name, std::move(data)}); };

    for (const std::uint8_t planes : {1, 2, 3, 4, 5, 7, 8}) {
        add("indexed_" + std::to_string(planes) + "_planes.iff", fixture::ilbm_file(indexed(24, 8, planes)));
    }
    add("indexed_odd_width.iff", fixture::ilbm_file(indexed(13, 5, 3)));
    add("one_pixel.iff", fixture::ilbm_file(indexed(1, 1, 1)));
    add("wide_row.iff", fixture::ilbm_file(indexed(300, 2, 2)));
    add("truecolour_24_planes.iff", fixture::ilbm_file(truecolour(12, 6)));
    add("ham6.iff", fixture::ilbm_file(ham(6)));
    add("ham8.iff", fixture::ilbm_file(ham(8)));

    fixture::picture half_bright = indexed(16, 6, 6);
    half_bright.palette = ramp_palette(32);
    half_bright.camg_mode = 0x80;
    add("ehb_6_planes.iff", fixture::ilbm_file(half_bright));

    fixture::picture raw = indexed(20, 6, 4);
    raw.compressed = false;
    add("uncompressed_4_planes.iff", fixture::ilbm_file(raw));
    fixture::picture raw_true = truecolour(8, 4);
    raw_true.compressed = false;
    add("uncompressed_24_planes.iff", fixture::ilbm_file(raw_true));

    fixture::picture masked = indexed(18, 5, 3);
    masked.with_mask = true;
    add("masked_3_planes.iff", fixture::ilbm_file(masked));
    masked.compressed = false;
    add("masked_uncompressed.iff", fixture::ilbm_file(masked));

    const bytes full = fixture::ilbm_file(indexed(32, 16, 4));
    add("truncated_in_body.iff", cut(full, full.size() * 2 / 3));
    add("truncated_in_header.iff", cut(full, 30));
    const bytes full_raw = fixture::ilbm_file(raw);
    add("truncated_uncompressed.iff", cut(full_raw, full_raw.size() - 25));

    // Bodies that end before the last row, inside chunks whose lengths are right.
    const fixture::picture mid = indexed(32, 16, 4);
    const bytes mid_body = body_of(mid, true);
    add("short_body.iff", with_header(mid, 0, 1, cut(mid_body, mid_body.size() / 2)));
    const bytes raw_body = body_of(raw, false);
    add("short_uncompressed_body.iff", with_header(raw, 0, 0, cut(raw_body, raw_body.size() - 7)));
    add("short_truecolour_body.iff", [&] {
        const fixture::picture p = truecolour(10, 5);
        const bytes b = body_of(p, true);
        return with_header(p, 0, 1, cut(b, b.size() / 3));
    }());

    // Chunks the decoder must step over: odd lengths with their pad byte, unknown
    // identifiers, a repeated BMHD (the later one counts) and trailing garbage.
    const fixture::picture small = indexed(10, 4, 2);
    bytes chunks = fixture::chunk("ANNO", fixture::text("odd"));
    fixture::append(chunks, fixture::chunk("BMHD", fixture::bmhd({40, 40, 8, 0, 1})));
    fixture::append(chunks, header_chunks(small, 0, 1));
    fixture::append(chunks, fixture::chunk("DPI ", fixture::text("12345")));
    fixture::append(chunks, fixture::chunk("CAMG", fixture::camg(0x8000)));
    fixture::append(chunks, fixture::chunk("BODY", body_of(small, true)));
    fixture::append(chunks, fixture::chunk("CRNG", fixture::text("x")));
    add("odd_and_unknown_chunks.iff", fixture::form("ILBM", chunks));

    bytes unpadded = fixture::ilbm_file(small);
    fixture::append(unpadded, fixture::text("TAIL"));
    fixture::append_be32(unpadded, 7);
    fixture::append(unpadded, fixture::text("odd"));
    add("trailing_unpadded_chunk.iff", unpadded);

    add("no_cmap.iff", [&] {
        fixture::picture p = indexed(16, 4, 3);
        p.palette.clear();
        return fixture::ilbm_file(p);
    }());
    add("short_cmap.iff", [&] {
        fixture::picture p = indexed(16, 4, 5);
        p.palette.resize(5);
        return fixture::ilbm_file(p);
    }());
    add("no_body.iff", fixture::form("ILBM", header_chunks(small, 0, 1)));
    add("no_bmhd.iff", fixture::form("ILBM", fixture::chunk("BODY", body_of(small, true))));
    add("zero_width.iff", with_header(indexed(0, 4, 4), 0, 1, bytes{0x00, 0x00}));
    add("zero_height.iff", with_header(indexed(16, 0, 4), 0, 1, bytes{0x00, 0x00}));
    add("unknown_compression.iff", with_header(small, 0, 3, body_of(small, false)));
    add("transparent_colour_masking.iff", with_header(small, 2, 1, body_of(small, true)));

    // ByteRun1 no-op codes (128) and runs that overshoot the row.
    bytes odd_runs;
    for (int row = 0; row < 4 * 2; ++row) {
        fixture::append(odd_runs, bytes{0x80, 0xFE, 0x55, 0x80, 0x00, 0xAA});
    }
    fixture::append(odd_runs, bytes{0x81, 0x0F});
    add("byterun1_odd_codes.iff", with_header(small, 0, 1, odd_runs));

    add("ham_5_planes.iff", [&] {
        fixture::picture p = indexed(12, 4, 5);
        p.camg_mode = 0x880;
        return fixture::ilbm_file(p);
    }());
    add("ehb_4_planes.iff", [&] {
        fixture::picture p = indexed(12, 4, 4);
        p.camg_mode = 0x80;
        return fixture::ilbm_file(p);
    }());

    add("other_form_type.iff", fixture::form("8SVX", header_chunks(small, 0, 1)));
    add_kind_seeds(add);
    add_line_palette_seeds(add);
    add_maya_seeds(add);
    add("not_iff.iff", fixture::text("This file only looks like a picture by its name.\n"));
    bytes long_form = fixture::ilbm_file(small);
    long_form[4] = 0x7F;  // a FORM length far past the end of the file
    add("form_length_too_long.iff", long_form);
    add_rgfx_seeds(add);
    // Alpha the gdk-pixbuf loader asks for: kinds the seeds above give none of.
    add("pbm_transparent_colour.lbm", fixture::transparent_pbm(fixture::alpha_indexed(8)));
    add("deep_alpha_after_colours.deep", fixture::deep_alpha(4, 8, 5).file);
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const seed& s : all_seeds()) {
        const std::filesystem::path path = folder / s.name;
        fixture::write_file(path, s.data);
        std::error_code error;
        if (std::filesystem::file_size(path, error) != s.data.size() || error) {
            std::fprintf(stderr, "make_corpus: could not write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
