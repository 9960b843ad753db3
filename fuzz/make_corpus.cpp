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
#include "support/anim_builder.hpp"
#include "support/cdi_builder.hpp"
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
    // Each value costs one draw from the shared generator, so the count asked for here shifts what
    // every later random seed receives.
    std::vector<std::uint32_t> values(count);
    for (std::uint32_t& v : values) {
        // The mask keeps the low bits, which covers 0 to limit - 1 evenly only for a power of two:
        // a limit of 8 masks with 7, while a limit of 6 would mask with 5 and never give 2 or 3.
        v = static_cast<std::uint32_t>(generator()) & (limit - 1);
    }
    return values;
}

// Bands of equal values, so ByteRun1 emits runs as well as literals.
std::vector<std::uint32_t> banded_values(std::size_t width, std::size_t height, std::uint32_t limit) {
    // The bands are five pixels wide and move on by one value per row: at a limit of 4, row 0
    // starts 0 0 0 0 0 1 and row 1 starts 1 1 1 1 1 2. Nothing is drawn from the generator.
    std::vector<std::uint32_t> values(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            values[y * width + x] = static_cast<std::uint32_t>((x / 5 + y) % limit);
        }
    }
    return values;
}

// The first component climbs from 0 to 255, the second falls against it and the third wraps past
// 255. Four colours have steps 0, 85, 170 and 255. One colour divides by 1 instead of 0, and a
// count of 0 gives an empty palette.
std::vector<fixture::colour> ramp_palette(std::size_t count) {
    std::vector<fixture::colour> colours(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto step = static_cast<std::uint8_t>(i * 255 / (count > 1 ? count - 1 : 1));
        colours[i] = {step, static_cast<std::uint8_t>(255 - step), static_cast<std::uint8_t>(i * 37)};
    }
    return colours;
}

// The base of most seeds: a palette with one colour for every value the planes can hold. Callers
// change fields of the result for their special case, and must then keep palette and values in
// step themselves where it matters.
fixture::picture indexed(std::uint16_t width, std::uint16_t height, std::uint8_t planes) {
    fixture::picture p;
    p.width = width;
    p.height = height;
    p.plane_count = planes;
    const std::uint32_t colours = std::uint32_t{1} << planes;
    // The parity of the area chooses the filling. 24 by 8 is even and gets bands without touching
    // the generator; 13 by 5 is 65 pixels and takes 65 draws. Changing a seed's size can therefore
    // alter the random seeds built after it.
    p.values = (width * height) % 2 == 0 ? banded_values(width, height, colours)
                                         : random_values(std::size_t{width} * height, colours);
    p.palette = ramp_palette(colours);
    return p;
}

// The palette stays empty, so header_chunks writes no CMAP for such a picture, and each pixel is
// one draw of 24 bits.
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
    // Two planes hold the selector, so the palette needs only the colours the other planes can
    // name: 16 for six planes, 64 for eight. The bands indexed made are replaced by random values,
    // so that all four selectors turn up; 0x800 is the CAMG bit for hold-and-modify.
    fixture::picture p = indexed(20, 6, planes);
    p.palette = ramp_palette(std::size_t{1} << (planes - 2));
    p.values = random_values(std::size_t{p.width} * p.height, 1U << planes);
    p.camg_mode = 0x800;
    return p;
}

// The chunks of a picture, without the FORM group, for files put together by hand.
bytes header_chunks(const fixture::picture& p, std::uint8_t masking, std::uint8_t compression) {
    // Masking and compression are written as given, whatever the picture's own fields say, so a
    // seed can declare one thing and store another.
    bytes out = fixture::chunk("BMHD", fixture::bmhd({p.width, p.height, p.plane_count, masking, compression}));
    if (!p.palette.empty()) {
        fixture::append(out, fixture::chunk("CMAP", fixture::cmap(p.palette)));
    }
    return out;
}

// Gives the bare BODY contents, which callers can shorten before with_header wraps them.
bytes body_of(const fixture::picture& p, bool compressed) {
    const std::vector<bytes> planes = fixture::planes_from_values(p.width, p.height, p.plane_count, p.values);
    return fixture::body(planes, p.width, p.height, compressed);
}

// The chunk and FORM are built around the body as it arrives. A body cut beforehand therefore sits
// in groups whose lengths fit it, whereas cutting the finished file leaves lengths that claim too
// much.
bytes with_header(const fixture::picture& p, std::uint8_t masking, std::uint8_t compression, const bytes& body) {
    bytes chunks = header_chunks(p, masking, compression);
    fixture::append(chunks, fixture::chunk("BODY", body));
    return fixture::form("ILBM", chunks);
}

// Works on its own copy, so the caller's bytes can be used again. The length must not exceed the
// size: a larger one would add zero bytes, and a subtraction in the caller that went below zero
// would ask for a huge buffer.
bytes cut(bytes file, std::size_t length) {
    file.resize(length);
    return file;
}

// The name becomes the file's name in the output folder, so it has to be unique: two seeds of one
// name would share a path.
struct seed {
    std::string name;
    bytes data;
};

// Makes one sample per element of each pixel: four elements give 11 * 4 * 4 = 176. The number of
// draws depends on the number of elements.
fixture::deep_picture deep_seed(std::vector<fixture::deep_element> elements, std::uint16_t compression) {
    fixture::deep_picture p;
    p.width = 11;
    p.height = 4;
    p.elements = std::move(elements);
    p.compression = compression;
    // In every seven samples the first three are the same 0x4040 and the other four are drawn, so
    // runs and literals both occur when the samples are packed.
    for (std::size_t i = 0; i < std::size_t{p.width} * p.height * p.elements.size(); ++i) {
        p.samples.push_back(static_cast<std::uint16_t>(i % 7 < 3 ? 0x4040 : generator()));
    }
    return p;
}

// One seed or more of every kind beside plain ILBM, and of the groups pictures are found in.
// An ANIM of each delta operation and variant, and stills whose palettes cycle.
template <typename Add>
void add_frame_seeds(const Add& add) {
    // The common animation, differing by operation and width; the variants below copy it and
    // change single fields. The third frame brings a palette of its own, so colours change in
    // mid-animation. The plan must have at least three frames for that index to exist.
    auto scene = [](std::uint8_t operation, std::uint16_t width) {
        fixture::anim_plan a;
        a.width = width;
        a.height = 6;
        a.plane_count = 3;
        a.palette = fixture::ramp_palette(8);
        a.operation = operation;
        a.frames = fixture::moving_block(width, a.height, 8, 4);
        a.frames[2].palette = {{1, 2, 3}};
        return a;
    };
    add("anim_op0.anim", fixture::anim_file(scene(0, 20)));
    add("anim_op5.anim", fixture::anim_file(scene(5, 20)));
    fixture::anim_plan brush = scene(5, 20);
    brush.xor_data = true;
    brush.interleave = 1;
    brush.dpan = std::pair<std::uint16_t, std::uint8_t>{3, 10};
    add("anim_op5_xor_brush.anim", fixture::anim_file(brush));
    add("anim_op7.anim", fixture::anim_file(scene(7, 20)));
    // Forty pixels pad to 48 bits, six bytes in a plane's row, which four-byte units do not
    // divide; twenty pixels pad to exactly four bytes. The wider scene thus reaches the end of a
    // row with half a unit left.
    fixture::anim_plan op7_long = scene(7, 40);
    op7_long.long_data = true;
    add("anim_op7_long.anim", fixture::anim_file(op7_long));
    add("anim_op8.anim", fixture::anim_file(scene(8, 20)));
    fixture::anim_plan op8_long = scene(8, 40);
    op8_long.long_data = true;
    add("anim_op8_long.anim", fixture::anim_file(op8_long));
    // The operation number is the ASCII code of the letter in the name: 74 is J, and 108 further
    // down is a small l.
    add("anim_opJ.anim", fixture::anim_file(scene(74, 20)));
    fixture::anim_plan columns = scene(74, 20);
    columns.sculpt_columns = true;
    add("anim_opJ_columns.anim", fixture::anim_file(columns));
    add("anim_op2.anim", fixture::anim_file(scene(2, 20)));
    add("anim_op3.anim", fixture::anim_file(scene(3, 20)));
    add("anim_op4.anim", fixture::anim_file(scene(4, 20)));
    fixture::anim_plan op4_xor = scene(4, 40);
    op4_xor.xor_data = true;
    add("anim_op4_xor.anim", fixture::anim_file(op4_xor));
    fixture::anim_plan op6 = scene(6, 20);
    op6.interleave = 4;
    add("anim_op6.anim", fixture::anim_file(op6));
    add("anim_opl.anim", fixture::anim_file(scene(108, 20)));
    fixture::anim_plan garbage = scene(5, 20);
    garbage.interleave = 49;
    garbage.stray_bits = 0x316A;
    add("anim_op5_garbage_fields.anim", fixture::anim_file(garbage));
    // Cut inside the last frame's DLTA, as a download that broke off.
    bytes cut = fixture::anim_file(scene(3, 20));
    // The group and chunk lengths were written before this, so they still count the six bytes
    // taken away. The local variable hides the function of the same name, hence the direct resize.
    cut.resize(cut.size() - 6);
    add("anim_op3_cut.anim", cut);

    // Puts colour range chunks into a finished still, ahead of its BODY. The 14 by 3 picture holds
    // the values 0 to 4 (x / 5 reaches 2 and y reaches 2), so ranges that start low meet real
    // pixels. In the hold-and-modify seed these values have clear selector bits and so name
    // palette colours.
    auto cycling = [&](std::uint8_t planes, std::uint32_t mode, const bytes& ranges) {
        fixture::picture p = indexed(14, 3, planes);
        p.camg_mode = mode;
        bytes file = fixture::ilbm_file(p);
        const auto body = std::search(file.begin(), file.end(), std::begin("BODY"), std::end("BODY") - 1);
        file.insert(body, ranges.begin(), ranges.end());
        // The insertion made the FORM longer than its length says. The length at offset 4 counts
        // what follows it, so it is the file's size less the 8 bytes of identifier and length.
        fixture::patch_be32(file, 4, static_cast<std::uint32_t>(file.size() - 8));
        return file;
    };
    // Fields go in the chunk's order, big-endian: a pad word, the rate, the flags, then the lowest
    // and highest register of the range, 8 bytes in all.
    auto crng = [](std::uint16_t rate, std::uint16_t flags, std::uint8_t low, std::uint8_t high) {
        bytes out;
        fixture::append_be16(out, 0);
        fixture::append_be16(out, rate);
        fixture::append_be16(out, flags);
        out.push_back(low);
        out.push_back(high);
        return fixture::chunk("CRNG", out);
    };
    // Two ranges in one file, 1 to 3 and 4 to 7: they do not overlap and fit the eight colours of
    // three planes. They differ in rate and flags, so each has to be stepped on its own.
    bytes ranges = crng(16384, 1, 1, 3);
    fixture::append(ranges, crng(4096, 3, 4, 7));
    add("cycle_crng.iff", cycling(3, 0, ranges));
    add("cycle_crng_ham.iff", cycling(6, 0x800, crng(8192, 1, 2, 9)));
    add("cycle_crng_ehb.iff", cycling(6, 0x80, crng(8192, 1, 2, 9)));
    bytes ccrt = {0xFF, 0xFF, 1, 5, 0, 0, 0, 0, 0, 0, 0x41, 0x1A, 0, 0};
    add("cycle_ccrt.iff", cycling(3, 0, fixture::chunk("CCRT", ccrt)));
    bytes drng = {0, 5, 0x40, 0x00, 0, 1, 1, 2};
    fixture::append(drng, bytes{0, 200, 100, 0});
    fixture::append(drng, bytes{3, 4, 5, 6});
    add("cycle_drng.iff", cycling(3, 0, fixture::chunk("DRNG", drng)));
}

template <typename Add>
void add_kind_seeds(const Add& add) {
    // One picture serves most of the seeds here, stored in different ways; each variant changes a
    // copy, so the order of the variants does not matter to it.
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
    // The body is shortened before it is wrapped, so BODY and FORM lengths are right and only the
    // column chunk inside claims three bytes too many. Compression 2 in the BMHD announces these
    // column chunks.
    add("vdat_cut.iff", with_header(p, 0, 2, cut(vdat, vdat.size() - 3)));
    add("anim.anim", fixture::anim_file(p));
    // Without a palette of its own, the picture inside the LIST can get its colours only from the
    // CMAP in the PROP before it.
    fixture::picture bare = p;
    bare.palette.clear();
    add("list_prop.iff", fixture::group("LIST", "ILBM",
                                        fixture::joined({fixture::group("PROP", "ILBM", fixture::chunk("CMAP", fixture::cmap(p.palette))),
                                                         fixture::ilbm_file(bare)})));
    // The empty 8SVX form comes first, so a reader has to step over a group that is no picture to
    // find the one behind it.
    add("cat.iff", fixture::group("CAT ", "    ", fixture::joined({fixture::form("8SVX", {}), fixture::pbm_file(p)})));

    // Values 10 to 49 become one run of 40 pixels. In rows of 16 it goes from column 10 of row 0
    // to column 1 of row 3, so it also crosses row ends; runs_of sees the colours as one sequence
    // and is given no width.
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
    // The same samples builder with the elements in the order 3, 2, 1, so a reader that assumes
    // their order instead of reading it would swap colours.
    fixture::deep_picture tvpp = deep_seed({{3, 8}, {2, 8}, {1, 8}}, 0);
    tvpp.form_type = "TVPP";
    tvpp.with_dloc = false;
    add("tvpp.deep", fixture::deep_file(tvpp));

    // Starts from 24 random bits per pixel and sets the added top byte to 0x7F in each, so the
    // fourth channel is constant and neither zero nor full.
    fixture::picture rgba = truecolour(10, 3);
    rgba.plane_count = 32;
    for (std::uint32_t& v : rgba.values) {
        v |= 0x7F000000;
    }
    add("ilbm_32_planes.iff", fixture::ilbm_file(rgba));
    // Enough 16-bit samples for four channels of 9 by 2 pixels, 72 in all. Both files below draw
    // on this one set, so the second costs no further draws.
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
    // Values and palette are those of eight planes, 64 colours included; only the plane count is
    // lowered afterwards. Calling ham(7) would give a palette of 32 instead.
    fixture::picture ham7 = ham(8);
    ham7.plane_count = 7;
    add("ham_7_planes.iff", fixture::ilbm_file(ham7));
}

// CD-i FORM IMAG: every model read, DYUV with one start value and with YUVS, an odd
// width, a PLTE from a register past 0, a model that is not read and an IDAT cut short.
template <typename Add>
void add_cdi_seeds(const Add& add) {
    namespace model = fixture::cdi_model;
    // The palette size follows the model: 256 colours, 16, or 128 for the two seven-bit models.
    // The values are limited to the same number, so every pixel has a colour, and only the
    // run-length model needs a different row packer.
    const auto clut = [](std::uint16_t model_number, std::uint16_t width, std::uint16_t height) {
        const std::uint16_t depth = fixture::cdi_depth(model_number);
        const std::uint32_t colours = model_number == model::clut8 ? 256 : model_number == model::clut4 ? 16 : 128;
        fixture::cdi_picture p;
        p.width = width;
        p.height = height;
        p.model = model_number;
        p.palette = ramp_palette(colours);
        const std::vector<std::uint32_t> values = banded_values(width, height, colours);
        p.idat = model_number == model::rl7 ? fixture::rl7_rows(width, height, values)
                                            : fixture::clut_rows(width, height, depth, values);
        return p;
    };
    add("cdi_clut8.iff", fixture::cdi_file(clut(model::clut8, 13, 4)));
    add("cdi_clut7.iff", fixture::cdi_file(clut(model::clut7, 11, 5)));
    add("cdi_clut4.iff", fixture::cdi_file(clut(model::clut4, 9, 4)));
    add("cdi_rl7.iff", fixture::cdi_file(clut(model::rl7, 24, 6)));
    // Sixteen colours from register 250 would run to 265. Six of them fit a table of 256 and the
    // last ten fall past its end.
    fixture::cdi_picture shifted = clut(model::clut8, 8, 2);
    shifted.plte_first = 250;
    shifted.palette.resize(16);
    add("cdi_plte_first.iff", fixture::cdi_file(shifted));
    // Only model and depth change: the data stay the 16 bytes of an 8 by 2 picture at one byte a
    // pixel, where 16 bits a pixel would need 32.
    fixture::cdi_picture rgb555 = clut(model::clut8, 8, 2);
    rgb555.model = model::rgb555;
    rgb555.depth = 16;
    add("cdi_rgb555.iff", fixture::cdi_file(rgb555));
    fixture::cdi_picture cut = clut(model::rl7, 24, 6);
    // Halved before the file is built, so the IDAT length is right and the rows simply run out.
    cut.idat.resize(cut.idat.size() / 2);
    add("cdi_rl7_cut.iff", fixture::cdi_file(cut));

    // Each random number is split into three bytes, the Y, U and V that the packer aims for. The
    // pixels are drawn even when the row starts are stored, so both kinds cost one draw per pixel.
    const auto dyuv = [](std::uint16_t width, std::uint16_t height, bool per_row) {
        std::vector<fixture::yuv> targets;
        for (const std::uint32_t v : random_values(std::size_t{width} * height, 1U << 24)) {
            targets.push_back({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16)});
        }
        fixture::cdi_picture p;
        p.width = width;
        p.height = height;
        p.model = model::dyuv;
        p.start = {16, 128, 128};
        // With per-row starts, each row begins from its own first target pixel, and dyuv_kind has
        // to say so. Otherwise one start value serves the whole picture, passed to the packer as a
        // list of one. The file and the packer must use the same starts, or the deltas would
        // decode to other colours.
        if (per_row) {
            p.dyuv_kind = 1;
            for (std::size_t y = 0; y < height; ++y) {
                p.row_starts.push_back(targets[y * width]);
            }
        }
        p.idat = fixture::dyuv_rows(width, height, targets, per_row ? p.row_starts : std::vector{p.start});
        return fixture::cdi_file(p);
    };
    add("cdi_dyuv.iff", dyuv(12, 4, false));
    add("cdi_dyuv_yuvs.iff", dyuv(12, 4, true));
    add("cdi_dyuv_odd_width.iff", dyuv(7, 3, false));
}

// FORM RGFX: every pixel type, several as zlib streams, and the bodies and headers it refuses or cuts.
template <typename Add>
void add_rgfx_seeds(const Add& add) {
    namespace type = fixture::rgfx_type;
    // The names become parts of the file names, and the loop over zlib seeds looks types up by
    // them. The flags for valid and inverted alpha are combined with the type in the same number.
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
        // 0x3F in every fourth byte is the leading byte of a big-endian float near 1. Bytes 0 and
        // 1 are 3F 04, about 0.52; bytes 32 and 33 are 3F 88, a little over 1, because 33 * 29 / 7
        // is 136.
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
        // The result is used without a test, so each name in the loop's list must also stand in
        // types.
        const auto found = std::find_if(types.begin(), types.end(), [&](const auto& t) { return t.first == name; });
        add("rgfx_" + name + "_zlib.iff", fixture::rgfx_file(picture(found->second, 2)));
    }
    const bytes zlib = fixture::rgfx_file(picture(type::rgb48, 2));
    // Cut after the file is complete: the lengths still promise the 20 missing bytes and the zlib
    // stream has no proper end.
    add("rgfx_zlib_cut.iff", cut(zlib, zlib.size() - 20));
    fixture::rgfx_picture long_stream = picture(type::argb32, 2);
    // Width and height stay as they were, so the stream unpacks to 168 bytes for a picture of 84.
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
    // Tiles of 4 by 4 over 11 by 6 pixels make three columns and two rows, six tiles. The last
    // column is 3 pixels wide and the last row 2 high, so partial tiles occur on both edges.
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
    // Three bytes of content need one pad byte to reach a multiple of four. This group stands
    // before the list, so a reader that skips it with the wrong alignment misses the picture.
    const bytes other = fixture::maya_group("FOR4", "OTHR", fixture::maya_chunk("JUNK", bytes(3, 1)));
    add("maya_groups.iff", fixture::maya_group("CAT4", "CIMG", fixture::joined({other, list})));
}

// Per-line palettes: PCHG in both compressions and both change sizes, SHAM, CTBL, RAST.
template <typename Add>
void add_line_palette_seeds(const Add& add) {
    // Eight lines and 32 colours, the measure for the tables below: the CTBL has one palette of 32
    // for each line.
    const fixture::picture p = indexed(16, 8, 5);
    const auto changes = [](std::int16_t start, bool big, bool huffman) {
        fixture::pchg_fields f;
        f.start_line = start;
        f.line_count = 10;
        f.big = big;
        f.huffman = huffman;
        // Every third line of the ten changes, and some lie outside the picture's eight: a start
        // of 0 gives 0, 3, 6 and 9, a start of -2 gives -2, 1, 4 and 7. The mask keeps the
        // register within 32 colours even for a negative line: -2 becomes 30.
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
    // One palette for each row, each of the 16 colours six-plane hold-and-modify can name.
    std::vector<std::vector<fixture::colour>> palettes(ham6.height, ramp_palette(16));
    add("sham.iff", fixture::ilbm_with(ham6, fixture::chunk("SHAM", fixture::colour_table(palettes, true))));
    add("ctbl.iff", fixture::ilbm_with(p, fixture::chunk("CTBL", fixture::colour_table(std::vector<std::vector<fixture::colour>>(8, ramp_palette(32)), false))));
    add("rast.iff", fixture::ilbm_with(p, fixture::chunk("RAST", fixture::rast({{0, ramp_palette(16)}, {4, ramp_palette(16)}}))));
}

// CMYK palettes, BEAM, FORM DPST, a body packed as one ByteRun1 stream, RAST out
// of line order and a VDAT claiming more than it holds. After every other seed
// and with no random values, so that the seeds before them stay as they were.
template <typename adder>
void add_extra_seeds(const adder& add) {
    fixture::picture p;
    p.width = 24;
    p.height = 8;
    p.plane_count = 4;
    p.values = banded_values(24, 8, 16);
    p.palette = ramp_palette(16);
    // With the CMAP gone, the colours can come only from the CMYK chunk.
    fixture::picture no_cmap = p;
    no_cmap.palette.clear();
    std::vector<fixture::cmyk_entry> inks;
    for (std::uint8_t i = 0; i < 16; ++i) {
        inks.push_back({static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 9), static_cast<std::uint8_t>(i * 5),
                        static_cast<std::uint8_t>(i * 11)});
    }
    add("cmyk.iff", fixture::ilbm_with(no_cmap, fixture::chunk("CMYK", fixture::cmyk(inks))));
    add("beam.iff", fixture::ilbm_with(p, fixture::chunk("BEAM", fixture::colour_table(
                                                                     std::vector<std::vector<fixture::colour>>(8, ramp_palette(8)), false))));
    add("dpst.iff", fixture::dpst_file(p, 24));
    add("dpst_odd_dpah.iff", fixture::dpst_file(p, 7));

    fixture::picture noisy = p;
    for (std::size_t i = 0; i < noisy.values.size(); ++i) {
        // A multiplicative hash scatters the values without using the generator. Bits 13 to 16 of
        // the product are kept, which fits four planes: the first value is 2654435761 >> 13 =
        // 324027, and its low four bits are 11.
        noisy.values[i] = static_cast<std::uint32_t>(((i + 1) * 2654435761U) >> 13 & 15);
    }
    bytes chunks = fixture::chunk("BMHD", fixture::bmhd({24, 8, 4, 0, 1}));
    fixture::append(chunks, fixture::chunk("CMAP", fixture::cmap(noisy.palette)));
    fixture::append(chunks, fixture::chunk("BODY", fixture::stream_body(fixture::planes_from_values(24, 8, 4, noisy.values), 24, 8)));
    add("stream_body.iff", fixture::form("ILBM", chunks));

    add("rast_out_of_order.iff",
        fixture::ilbm_with(p, fixture::chunk("RAST", fixture::rast({{0, ramp_palette(16)}, {5, ramp_palette(16)}, {2, ramp_palette(16)}}))));

    bytes overrun = fixture::vdat_file(p);
    // The first VDAT's size, just after the BODY's header: its top byte raised.
    const std::string vdat = "VDAT";
    const auto first = std::search(overrun.begin(), overrun.end(), vdat.begin(), vdat.end());
    // The size is the big-endian number at offsets 4 to 7 from the identifier, so one more at
    // offset 6 makes the claim 256 bytes larger. The lengths of BODY and FORM stay as they were.
    if (first != overrun.end()) {
        *(first + 6) = static_cast<std::uint8_t>(*(first + 6) + 1);
    }
    add("vdat_overrun.iff", overrun);
}

// The order of the statements is part of the result, because all random values come from one
// generator. A draw added, removed or moved changes every random seed after it; a new seed that
// draws nothing can go anywhere.
std::vector<seed> all_seeds() {
    std::vector<seed> seeds;
    const auto add = [&](const std::string& name, bytes data) { seeds.push_back({name, std::move(data)}); };

    // Six planes are left out here because they usually go with a special mode: ham6 and the
    // half-bright seed below cover them.
    for (const std::uint8_t planes : {1, 2, 3, 4, 5, 7, 8}) {
        add("indexed_" + std::to_string(planes) + "_planes.iff", fixture::ilbm_file(indexed(24, 8, planes)));
    }
    add("indexed_odd_width.iff", fixture::ilbm_file(indexed(13, 5, 3)));
    add("one_pixel.iff", fixture::ilbm_file(indexed(1, 1, 1)));
    // A width of 300 needs both bytes of its header field, unlike the other small sizes.
    add("wide_row.iff", fixture::ilbm_file(indexed(300, 2, 2)));
    add("truecolour_24_planes.iff", fixture::ilbm_file(truecolour(12, 6)));
    add("ham6.iff", fixture::ilbm_file(ham(6)));
    add("ham8.iff", fixture::ilbm_file(ham(8)));

    // Six planes normally come with 64 colours; half-bright stores 32, and the values from 32 up
    // stand for darker copies of them. 0x80 is its CAMG bit.
    fixture::picture half_bright = indexed(16, 6, 6);
    half_bright.palette = ramp_palette(32);
    half_bright.camg_mode = 0x80;
    add("ehb_6_planes.iff", fixture::ilbm_file(half_bright));

    // Used again below for the truncated and short uncompressed seeds, so it must stay unchanged
    // after this.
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
    // Thirty bytes cannot hold the 12 bytes that open a FORM and a whole BMHD chunk of 8 + 20, so
    // the header itself is incomplete.
    add("truncated_in_header.iff", cut(full, 30));
    const bytes full_raw = fixture::ilbm_file(raw);
    add("truncated_uncompressed.iff", cut(full_raw, full_raw.size() - 25));

    // Bodies that end before the last row, inside chunks whose lengths are right.
    const fixture::picture mid = indexed(32, 16, 4);
    const bytes mid_body = body_of(mid, true);
    add("short_body.iff", with_header(mid, 0, 1, cut(mid_body, mid_body.size() / 2)));
    const bytes raw_body = body_of(raw, false);
    // A row is four planes of 4 bytes, so six rows take 96 bytes. With 89 left, the last row has
    // two whole planes and a single byte of the third.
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
    // This first header describes 40 by 40 pixels in eight planes. A reader that kept it would
    // find the BODY, made for 10 by 4 in two planes, far too short.
    fixture::append(chunks, fixture::chunk("BMHD", fixture::bmhd({40, 40, 8, 0, 1})));
    fixture::append(chunks, header_chunks(small, 0, 1));
    fixture::append(chunks, fixture::chunk("DPI ", fixture::text("12345")));
    fixture::append(chunks, fixture::chunk("CAMG", fixture::camg(0x8000)));
    fixture::append(chunks, fixture::chunk("BODY", body_of(small, true)));
    fixture::append(chunks, fixture::chunk("CRNG", fixture::text("x")));
    add("odd_and_unknown_chunks.iff", fixture::form("ILBM", chunks));

    bytes unpadded = fixture::ilbm_file(small);
    fixture::append(unpadded, fixture::text("TAIL"));
    // The chunk claims 7 bytes and 3 follow. It lies behind the end of the FORM, whose length is
    // left alone.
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
        // The pixel values reach 6 (15 / 5 + 3) but the palette ends at entry 4, so the values 5
        // and 6 have no colour.
        p.palette.resize(5);
        return fixture::ilbm_file(p);
    }());
    add("no_body.iff", fixture::form("ILBM", header_chunks(small, 0, 1)));
    add("no_bmhd.iff", fixture::form("ILBM", fixture::chunk("BODY", body_of(small, true))));
    // No rows means nothing to pack, so the body is given by hand: a ByteRun1 literal of one zero
    // byte. The header and palette are otherwise ordinary.
    add("zero_width.iff", with_header(indexed(0, 4, 4), 0, 1, bytes{0x00, 0x00}));
    add("zero_height.iff", with_header(indexed(16, 0, 4), 0, 1, bytes{0x00, 0x00}));
    add("unknown_compression.iff", with_header(small, 0, 3, body_of(small, false)));
    // Masking 2 names a transparent colour and stores no mask plane, so the ordinary body fits.
    add("transparent_colour_masking.iff", with_header(small, 2, 1, body_of(small, true)));

    // ByteRun1 no-op codes (128) and runs that overshoot the row.
    bytes odd_runs;
    // One pass for each of the two planes in the four rows. A plane's row is 2 bytes, yet the
    // codes give four: 0xFE repeats 0x55 three times (257 - 254) and 0x00 copies one byte, with
    // no-ops between.
    for (int row = 0; row < 4 * 2; ++row) {
        fixture::append(odd_runs, bytes{0x80, 0xFE, 0x55, 0x80, 0x00, 0xAA});
    }
    // The longest run there is, 257 - 129 = 128 copies, after the rows are already full.
    fixture::append(odd_runs, bytes{0x81, 0x0F});
    add("byterun1_odd_codes.iff", with_header(small, 0, 1, odd_runs));

    add("ham_5_planes.iff", [&] {
        fixture::picture p = indexed(12, 4, 5);
        // Both mode bits at once, hold-and-modify and half-bright, with a plane count that is
        // usual for neither.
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
    add_frame_seeds(add);
    add_maya_seeds(add);
    add("not_iff.iff", fixture::text("This file only looks like a picture by its name.\n"));
    bytes long_form = fixture::ilbm_file(small);
    // The length becomes at least 0x7F000000, over two billion, and still stays positive if it is
    // read as a signed number.
    long_form[4] = 0x7F;  // a FORM length far past the end of the file
    add("form_length_too_long.iff", long_form);
    add_rgfx_seeds(add);
    // Alpha the gdk-pixbuf loader asks for: kinds the seeds above give none of.
    add("pbm_transparent_colour.lbm", fixture::transparent_pbm(fixture::alpha_indexed(8)));
    add("deep_alpha_after_colours.deep", fixture::deep_alpha(4, 8, 5).file);
    // Last, so that the generator's numbers the seeds above take stay the same.
    add_cdi_seeds(add);
    // Makes no draws itself, so it can follow the CD-i seeds without disturbing anything.
    add_extra_seeds(add);
    return seeds;
}

}  // namespace

// Returns 2 for wrong usage, 1 at the first file that fails and 0 when all are written. Files
// already in the folder under other names are left there, so a seed that was renamed leaves its
// old file behind.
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
        // The size is read back from the disk, so a write that failed or fell short is noticed
        // here. The error_code form does not throw: a missing file sets the error and ends in the
        // same message.
        if (std::filesystem::file_size(path, error) != s.data.size() || error) {
            std::fprintf(stderr, "make_corpus: could not write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
