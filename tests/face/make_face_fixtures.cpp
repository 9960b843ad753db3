// Writes the face tests' fixtures with the fixture builder: a picture of every kind,
// files of several pictures (CAT, LIST with PROP, Maya's CAT4) with each picture also
// as a file of its own, text chunks, alpha, and the damaged and hostile files whose
// statuses the tests check. Beside them, manifest.tsv says what each picture is:
//   file  index  kind  width  height  x_aspect  y_aspect  alpha  count  frames  alone
// (frames: still, animation or cycling; alone: the file holding that picture alone,
// whose converted PNG its pixels must equal), NAME.alpha the alpha bytes a picture
// must decode to, and texts/FILE.INDEX.txt its text chunks, a "key<TAB>value" line
// each, in UTF-8.
// Usage: make_face_fixtures OUTPUT_FOLDER
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/alpha_builder.hpp"
#include "support/anim_builder.hpp"
#include "support/cdi_builder.hpp"
#include "support/kinds_builder.hpp"
#include "support/line_palette_builder.hpp"
#include "support/maya_builder.hpp"
#include "support/rgfx_builder.hpp"

namespace {

namespace fs = std::filesystem;
using fixture::bytes;

// Odd sides, no whole word: strides and the pad bits of each row matter.
constexpr std::uint16_t width = 481;
// With 481 pixels, a row of a plane is 30 full 16-bit words and one more pixel, so ILBM pads it to
// 62 bytes with 15 unused bits. The two sides multiply to 144781, an odd number as well.
constexpr std::uint16_t height = 301;

using text_list = std::vector<std::pair<std::string, std::string>>;

// One line of the manifest, which stands for one picture and not one file: a file of three
// pictures has three entries with the same `file` and `count`, and `index` 0 to 2. The defaults
// describe a still picture without alpha, alone in its file.
struct entry {
    std::string file;
    std::uint32_t index = 0;
    std::string kind;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t x_aspect = 0;
    std::uint32_t y_aspect = 0;
    bool alpha = false;
    std::uint32_t count = 1;
    std::string frames = "still";
    std::string alone;  // the file itself when empty
    text_list texts;
};

// Collects the entries while the files are written, and turns them into the manifest and the text
// lists at the end. `failed` is only ever set, never cleared, so one bad write anywhere reaches
// main's exit status.
struct writer {
    fs::path folder;
    std::vector<entry> entries;
    bool failed = false;

    // Writes a file without a manifest line, as the parts that other entries name in `alone` need.
    // Success is judged by the size found on disk afterwards.
    void file(const std::string& name, const bytes& data) {
        fixture::write_file(folder / "pictures" / name, data);
        std::error_code error;
        if (fs::file_size(folder / "pictures" / name, error) != data.size() || error) {
            std::fprintf(stderr, "make_face_fixtures: could not write %s\n", name.c_str());
            failed = true;
        }
    }
    // Writes the file and adds its first entry, filling in the file name. Further pictures of the
    // same file are pushed onto `entries` directly, with the name set by hand, so that the file is
    // not written again.
    void picture(const std::string& name, const bytes& data, entry e) {
        file(name, data);
        e.file = name;
        entries.push_back(std::move(e));
    }
    // Only the stem of the name is kept, so "rgfx_argb32.iff" gives "rgfx_argb32.alpha". Two
    // pictures whose names differ only in their extension would write to the same alpha file.
    void alpha(const std::string& name, const std::vector<std::uint8_t>& alpha_bytes) {
        fixture::write_file(folder / "pictures" / (fs::path(name).stem().string() + ".alpha"), alpha_bytes);
    }
    // Must run after the last entry is added, since it writes the manifest from what has been
    // collected by then.
    void finish() {
        std::ofstream manifest(folder / "manifest.tsv", std::ios::binary);
        for (const entry& e : entries) {
            manifest << e.file << '\t' << e.index << '\t' << e.kind << '\t' << e.width << '\t' << e.height << '\t'
                     << e.x_aspect << '\t' << e.y_aspect << '\t' << (e.alpha ? 1 : 0) << '\t' << e.count << '\t'
                     << e.frames << '\t' << (e.alone.empty() ? e.file : e.alone) << '\n';
            // Every entry gets a file, an empty one if it has no texts. The index is part of the
            // name because pictures can share a file: "list_with_prop.iff.1.txt" is the second
            // picture of that LIST.
            std::ofstream texts(folder / "texts" / (e.file + "." + std::to_string(e.index) + ".txt"), std::ios::binary);
            for (const auto& [key, value] : e.texts) {
                texts << key << '\t' << value << '\n';
            }
            // A stream that could not be opened stays in its failed state, so a missing folder
            // shows up here.
            failed = failed || !texts;
        }
        failed = failed || !manifest;
    }
};

// ILBM-like pictures say 10:11 in their BMHD, as the builder writes it.
entry ilbm_like(const std::string& kind, std::uint32_t w, std::uint32_t h, bool alpha = false) {
    entry e;
    e.kind = kind;
    e.width = w;
    e.height = h;
    e.x_aspect = 10;
    e.y_aspect = 11;
    e.alpha = alpha;
    return e;
}

// For the kinds whose pictures are expected with square pixels, 1:1: DEEP, TVPP, RGFX and Maya.
entry square(const std::string& kind, std::uint32_t w, std::uint32_t h, bool alpha = false) {
    entry e;
    e.kind = kind;
    e.width = w;
    e.height = h;
    e.x_aspect = 1;
    e.y_aspect = 1;
    e.alpha = alpha;
    return e;
}

std::vector<fixture::colour> ramp(std::size_t count) { return fixture::ramp_palette(count); }

// Values that change across the picture in bands and steps, so runs and literals both occur.
fixture::picture indexed(std::uint16_t w, std::uint16_t h, std::uint8_t planes) {
    fixture::picture p;
    p.width = w;
    p.height = h;
    p.plane_count = planes;
    const std::uint32_t colours = std::uint32_t{1} << planes;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // The first two terms make bands 7 wide and 3 high, and the last breaks them up. At x
            // 14, y 6 the sum is 2 + 2 + 84 % 5, which is 8: value 8 with four planes, but 0 with
            // three. The remainder keeps every value within the planes.
            p.values.push_back((x / 7 + y / 3 + (x * y) % 5) % colours);
        }
    }
    // The palette has one colour for each value the planes can hold, up to 256. Callers that need
    // fewer, as HAM and EHB do, replace it.
    p.palette = ramp(std::min<std::uint32_t>(colours, 256));
    return p;
}

// Pixels with direct colour and no palette. Each value packs three ramps into its low three bytes,
// and with 32 planes an alpha into the top one.
fixture::picture truecolour(std::uint16_t w, std::uint16_t h, std::uint8_t planes) {
    fixture::picture p;
    p.width = w;
    p.height = h;
    p.plane_count = planes;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // At x 60, y 30 the three bytes are 300 % 256 = 44, 270 % 256 = 14 and 90 * 3 % 256 =
            // 14, from the lowest up. The differing steps make swapped channels visible.
            const std::uint32_t rgb = (x * 5 % 256) | (y * 9 % 256) << 8 | ((x + y) * 3 % 256) << 16;
            p.values.push_back(planes == 32 ? rgb | fixture::alpha_at(x, y) << 24 : rgb);
        }
    }
    return p;
}

// Takes back the top byte that `truecolour` put in for 32 planes, in the same row by row order, as
// the alpha a decoder must give.
std::vector<std::uint8_t> alpha_of_values(const fixture::picture& p) {
    std::vector<std::uint8_t> alpha;
    for (const std::uint32_t v : p.values) {
        alpha.push_back(static_cast<std::uint8_t>(v >> 24));
    }
    return alpha;
}

// One colour range that cycles from `low` to `high`, both included. The chunk holds eight bytes:
// three 16-bit fields and then the two ends.
bytes crng(std::uint16_t rate, std::uint8_t low, std::uint8_t high) {
    bytes out;
    fixture::append_be16(out, 0);
    fixture::append_be16(out, rate);
    fixture::append_be16(out, 1);  // active
    out.push_back(low);
    out.push_back(high);
    return fixture::chunk("CRNG", out);
}

// The picture's chunks with `extra` before its BODY (PBM's and ILBM's alike).
bytes with_chunks_before_body(const bytes& file, const bytes& extra) {
    const std::string body = "BODY";
    // This finds the first four bytes that spell BODY, so nothing ahead of that chunk may contain
    // them. In a file without any, `at` is the end and the extra chunks would go last.
    const auto at = std::search(file.begin(), file.end(), body.begin(), body.end());
    bytes out(file.begin(), at);
    fixture::append(out, extra);
    out.insert(out.end(), at, file.end());
    // The FORM has grown by the size of `extra`, and its length at offset 4 has to say so.
    fixture::patch_be32(out, 4, static_cast<std::uint32_t>(out.size() - 8));
    return out;
}

void write_kinds(writer& w) {
    w.picture("ilbm_indexed.iff", fixture::ilbm_file(indexed(width, height, 5)), ilbm_like("ILBM", width, height));
    // Six planes give values from 0 to 63. Under the hold-and-modify flag the top two bits choose
    // what to do, and the low four are a palette index or a new component, hence the 16 colours.
    fixture::picture ham = indexed(width, height, 6);
    ham.camg_mode = 0x800;
    ham.palette = ramp(16);
    w.picture("ilbm_ham6.iff", fixture::ilbm_file(ham), ilbm_like("ILBM", width, height));
    // Extra half-brite: values 0 to 31 use the palette and 32 to 63 the same colours at half
    // brightness, so 32 colours serve six planes.
    fixture::picture ehb = indexed(width, height, 6);
    ehb.camg_mode = 0x80;
    ehb.palette = ramp(32);
    w.picture("ilbm_ehb.iff", fixture::ilbm_file(ehb), ilbm_like("ILBM", width, height));
    w.picture("ilbm_24_planes.iff", fixture::ilbm_file(truecolour(width, height, 24)), ilbm_like("ILBM", width, height));
    const fixture::picture rgba = truecolour(width, height, 32);
    w.picture("ilbm_32_planes.iff", fixture::ilbm_file(rgba), ilbm_like("ILBM", width, height, true));
    w.alpha("ilbm_32_planes.iff", alpha_of_values(rgba));
    // Three planes stored as they are, so that rows are also read without run decoding.
    fixture::picture raw = indexed(width, height, 3);
    raw.compressed = false;
    w.picture("ilbm_uncompressed.iff", fixture::ilbm_file(raw), ilbm_like("ILBM", width, height));
    w.picture("ilbm_vdat.iff", fixture::vdat_file(indexed(width, height, 4)), ilbm_like("ILBM", width, height));
    fixture::pchg_fields changes;
    changes.line_count = height;
    changes.big = true;
    for (std::int32_t line = 0; line < height; line += 4) {
        changes.lines.push_back({line, {{static_cast<std::uint16_t>(line % 32), {200, 100, 50}}}});
    }
    w.picture("ilbm_pchg.iff", fixture::ilbm_with(indexed(width, height, 5), fixture::chunk("PCHG", fixture::pchg(changes))),
              ilbm_like("ILBM", width, height));

    w.picture("pbm.lbm", fixture::pbm_file(indexed(width, height, 8)), ilbm_like("PBM", width, height));
    // Built in a lambda called on the spot, so that the finished picture can be const.
    const fixture::picture masked = [] {
        fixture::picture p = indexed(width, height, 4);
        p.with_mask = true;
        return p;
    }();
    w.picture("acbm_masked.acbm", fixture::acbm_file(masked), ilbm_like("ACBM", width, height, true));
    // The picture counts as having alpha because of its mask, though the expected alpha is 255 for
    // every pixel.
    w.alpha("acbm_masked.acbm", std::vector<std::uint8_t>(std::size_t{width} * height, 255));

    std::vector<std::uint32_t> colours;
    for (std::uint32_t i = 0; i < std::uint32_t{width} * height; ++i) {
        // Nine pixels of one colour, then 18 scattered ones, then nine again: pixels 0 to 8 are a
        // run and 9 to 26 differ. The unsigned product wraps, and the shift by 8 leaves 24 bits.
        // The same list serves RGBN and RGB8.
        colours.push_back(i / 9 % 3 == 0 ? 0x102030 : (i * 2654435761U) >> 8);
    }
    w.picture("rgbn.rgbn", fixture::rgbn_file(width, height, fixture::runs_of(colours, false), false),
              ilbm_like("RGBN", width, height));
    w.picture("rgb8.rgb8", fixture::rgbn_file(width, height, fixture::runs_of(colours, true), true),
              ilbm_like("RGB8", width, height));

    // One sample for each element of each pixel. Of every 44 samples the first 11 are equal and
    // the others step by 7, so a run coder meets both runs and literals.
    const auto deep = [](std::vector<fixture::deep_element> elements, std::uint16_t compression) {
        fixture::deep_picture p;
        p.width = width;
        p.height = height;
        p.elements = std::move(elements);
        p.compression = compression;
        for (std::size_t i = 0; i < std::size_t{width} * height * p.elements.size(); ++i) {
            p.samples.push_back(static_cast<std::uint16_t>(i / 11 % 4 == 0 ? 0x40 : i * 7 % 256));
        }
        return p;
    };
    fixture::deep_picture runs = deep({{1, 8}, {2, 8}, {3, 8}}, 1);
    w.picture("deep_runs.deep", fixture::deep_file(runs), square("DEEP", width, height));
    // This picture comes ready made with its alpha, so its entry takes the size that goes with the
    // alpha fixtures, not this file's own width and height.
    const fixture::alpha_case deep_alpha = fixture::deep_alpha(4, 8, 5);
    w.picture("deep_alpha_tvdc.deep", deep_alpha.file,
              square("DEEP", fixture::alpha_width, fixture::alpha_height, true));
    w.alpha("deep_alpha_tvdc.deep", deep_alpha.alpha);
    // The same three elements in the opposite order, so a reader must go by the declared element
    // types and not by position. The form has another type and is written without a DLOC.
    fixture::deep_picture tvpp = deep({{3, 8}, {2, 8}, {1, 8}}, 0);
    tvpp.form_type = "TVPP";
    tvpp.with_dloc = false;
    w.picture("tvpp.deep", fixture::deep_file(tvpp), square("TVPP", width, height));

    const auto rgfx = [](std::uint32_t type, std::uint32_t compression) {
        fixture::rgfx_picture p;
        p.width = width;
        p.height = height;
        p.bitmap_type = type;
        p.compression = compression;
        // The byte count follows from the pixel size of the type: three bytes a pixel for rgb24
        // and four for argb32, where the type also carries the flag for valid alpha.
        const std::size_t size = std::size_t{width} * height * fixture::rgfx_pixel_bytes(type);
        for (std::size_t i = 0; i < size; ++i) {
            // Of every 39 bytes the first 13 are 0x55, which gives the compressed file something
            // to shorten.
            p.pixels.push_back(static_cast<std::uint8_t>(i / 13 % 3 == 0 ? 0x55 : i * 29 / 7));
        }
        return p;
    };
    w.picture("rgfx_rgb24_zlib.iff", fixture::rgfx_file(rgfx(fixture::rgfx_type::rgb24, 2)), square("RGFX", width, height));
    const fixture::rgfx_picture argb = rgfx(fixture::rgfx_type::argb32 | fixture::rgfx_type::alpha_valid, 0);
    w.picture("rgfx_argb32.iff", fixture::rgfx_file(argb), square("RGFX", width, height, true));
    std::vector<std::uint8_t> argb_alpha;
    // The alpha is the first of each pixel's four bytes, so the loop takes bytes 0, 4, 8 and so
    // on.
    for (std::size_t i = 0; i < argb.pixels.size(); i += 4) {
        argb_alpha.push_back(argb.pixels[i]);
    }
    w.alpha("rgfx_argb32.iff", argb_alpha);

    const auto cdi = [](std::uint16_t model) {
        fixture::cdi_picture p;
        p.width = width;
        p.height = height;
        p.model = model;
        // A clut8 value is a whole byte and can name 256 colours; rl7 has seven bits, so both
        // palette and values stop at 128.
        const std::uint32_t count = model == fixture::cdi_model::clut8 ? 256 : 128;
        p.palette = ramp(count);
        std::vector<std::uint32_t> values;
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                // Runs six pixels wide that move on by one value with each row, enough for the
                // run-length rows of rl7 to use.
                values.push_back((x / 6 + y) % count);
            }
        }
        // rl7 rows are run-length coded and need their own writer; the other model's rows are
        // packed at the depth of the model.
        p.idat = model == fixture::cdi_model::rl7 ? fixture::rl7_rows(width, height, values)
                                                  : fixture::clut_rows(width, height, fixture::cdi_depth(model), values);
        // Stored in the file, and the reason the entry below expects 5:6.
        p.aspect = std::array<std::uint16_t, 2>{5, 6};
        return p;
    };
    entry cdi_entry;
    cdi_entry.kind = "CD-i IMAG";
    cdi_entry.width = width;
    cdi_entry.height = height;
    cdi_entry.x_aspect = 5;
    cdi_entry.y_aspect = 6;
    w.picture("cdi_clut8.iff", fixture::cdi_file(cdi(fixture::cdi_model::clut8)), cdi_entry);
    w.picture("cdi_rl7.iff", fixture::cdi_file(cdi(fixture::cdi_model::rl7)), cdi_entry);
    fixture::cdi_picture dyuv;
    dyuv.width = width;
    dyuv.height = height;
    dyuv.model = fixture::cdi_model::dyuv;
    // The rows hold differences, so they need a starting colour. The same value goes into the file
    // here and to `dyuv_rows` below; if the two did not agree, the colours of each row would be
    // off.
    dyuv.start = {16, 128, 128};
    std::vector<fixture::yuv> targets;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // The remainders keep the targets within a byte: 16 to 215, 100 to 149 and 90 to 159.
            // Neighbouring pixels differ by small steps except where a remainder starts again.
            targets.push_back({static_cast<std::uint8_t>(16 + (x + y) % 200), static_cast<std::uint8_t>(100 + x % 50),
                               static_cast<std::uint8_t>(90 + y % 70)});
        }
    }
    dyuv.idat = fixture::dyuv_rows(width, height, targets, {dyuv.start});
    entry dyuv_entry = cdi_entry;
    // No aspect is set on this picture, so the manifest expects 0:0, not the 5:6 copied from the
    // entry above.
    dyuv_entry.x_aspect = 0;
    dyuv_entry.y_aspect = 0;
    w.picture("cdi_dyuv.iff", fixture::cdi_file(dyuv), dyuv_entry);

    // Neither side is a multiple of the tile size. 481 by 301 in tiles of 64 by 32 takes 8 columns
    // and 10 rows, with the last column 33 pixels wide and the last row 13 high.
    const auto maya = [](bool alpha, bool wide, bool packed) {
        fixture::maya_picture p = fixture::maya_gradient(width, height, alpha, wide);
        p.tile_width = 64;
        p.tile_height = 32;
        p.packed = packed;
        return p;
    };
    entry maya_entry = square("Maya IFF", width, height);
    // The author is not passed in here: it is the AUTH text expected in what `maya_file` writes.
    maya_entry.texts = {{"AUTH", "vexlora tests"}};
    w.picture("maya_rgb8_runs.iff", fixture::maya_file(maya(false, false, true)), maya_entry);
    const fixture::maya_picture maya_alpha = maya(true, true, false);
    // The entry is used again, so its size and texts carry over and only the alpha changes.
    maya_entry.alpha = true;
    w.picture("maya_rgba16_stored.iff", fixture::maya_file(maya_alpha), maya_entry);
    w.alpha("maya_rgba16_stored.iff", fixture::maya_expected(maya_alpha, true));
}

void write_alpha_cases(writer& w) {
    for (const fixture::alpha_case& c : fixture::alpha_cases()) {
        // The kind is read from the start of the case's name, and a name that matches no prefix
        // counts as ILBM. A new alpha case must be named to suit. DEEP also differs in its aspect,
        // 1:1 instead of 10:11.
        const bool deep = c.name.starts_with("deep");
        const std::string name = "alpha_" + c.name + ".iff";
        const std::string kind = deep ? "DEEP" : c.name.starts_with("acbm") ? "ACBM" : c.name.starts_with("pbm") ? "PBM" : "ILBM";
        w.picture(name, c.file,
                  deep ? square(kind, fixture::alpha_width, fixture::alpha_height, true)
                       : ilbm_like(kind, fixture::alpha_width, fixture::alpha_height, true));
        w.alpha(name, c.alpha);
    }
}

void write_frames(writer& w) {
    fixture::anim_plan a;
    a.width = width;
    a.height = height;
    a.plane_count = 4;
    a.palette = ramp(16);
    a.operation = 5;
    a.frames = fixture::moving_block(width, height, 16, 6);
    // The fourth frame brings a palette of a single colour, so a palette change in the middle of
    // the animation is covered too.
    a.frames[3].palette = {{250, 10, 10}};
    entry anim = ilbm_like("ILBM", width, height);
    anim.frames = "animation";
    w.picture("anim_op5.anim", fixture::anim_file(a), anim);
    // The plan is used again with another operation, so the second file has the same six frames
    // and the same palette change. Both files can share one entry for that reason.
    a.operation = 7;
    a.long_data = true;
    a.dpan = std::pair<std::uint16_t, std::uint8_t>{6, 12};
    w.picture("anim_op7_dpan.anim", fixture::anim_file(a), anim);

    entry cycling = ilbm_like("ILBM", width, height);
    cycling.frames = "cycling";
    // Two ranges that do not overlap, 1 to 4 and 6 to 9, both within the 16 colours of four
    // planes.
    bytes ranges = crng(16384, 1, 4);
    fixture::append(ranges, crng(5000, 6, 9));
    w.picture("cycling_ilbm.iff", with_chunks_before_body(fixture::ilbm_file(indexed(width, height, 4)), ranges), cycling);
    // The rest of the entry holds for the PBM as well. Its range, 20 to 27, would not fit the ILBM
    // above but does fit 256 colours.
    cycling.kind = "PBM";
    w.picture("cycling_pbm.lbm", with_chunks_before_body(fixture::pbm_file(indexed(width, height, 8)), crng(9000, 20, 27)),
              cycling);
}

// Latin-1 text, as the Amiga wrote it, and the UTF-8 the face must give for it.
const std::string latin1_name = "Caf\xE9 \xC0 la cr\xE8me \xA9\xFF";
// A byte from 0xC0 up becomes 0xC3 and the byte less 0x40: E9 gives C3 A9. Bytes from 0x80 to 0xBF
// become 0xC2 and themselves, as A9 does. When editing either string, note that a hex escape
// swallows any hex digits after it, so a letter from a to f must not follow directly.
const std::string utf8_name = "Caf\xC3\xA9 \xC3\x80 la cr\xC3\xA8me \xC2\xA9\xC3\xBF";

// The big-endian number in the four bytes from `at`, so 00 00 01 02 reads as 258. All four must
// lie inside the data.
std::uint32_t be32_at(const bytes& data, std::size_t at) {
    return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 | std::uint32_t{data[at + 2]} << 8 | data[at + 3];
}

bytes text_chunk(const std::string& id, const std::string& value) { return fixture::chunk(id, fixture::text(value)); }

// Several pictures in one file, each also alone: what the converter's PNG of each must match.
void write_groups(writer& w) {
    // Each picture has its own size, so a wrong index shows in the width and height before any
    // pixel is compared.
    const fixture::picture ilbm = indexed(width, height, 4);
    const fixture::picture pbm = indexed(97, 61, 8);
    const fixture::maya_picture maya_picture = fixture::maya_gradient(53, 29, false, false);
    const bytes ilbm_file = fixture::ilbm_file(ilbm);
    const bytes pbm_file = fixture::pbm_file(pbm);
    // A sound FORM and a palette-only ILBM (no BODY) first: neither is a picture.
    const bytes palette_form = fixture::form("ILBM", fixture::joined({fixture::chunk("BMHD", fixture::bmhd({8, 8, 0, 0, 0})),
                                                                      fixture::chunk("CMAP", fixture::cmap(ramp(16)))}));
    fixture::rgfx_picture rgfx;
    rgfx.width = 31;
    rgfx.height = 17;
    // Inside a CAT the FORM's length is what bounds it: this one's is whole.
    rgfx.form_size_as_sview5 = false;
    for (std::size_t i = 0; i < std::size_t{31} * 17 * 3; ++i) {
        rgfx.pixels.push_back(static_cast<std::uint8_t>(i * 11));
    }
    const bytes rgfx_file = fixture::rgfx_file(rgfx);
    // The parts are written without a manifest line of their own; the entries below refer to them
    // through `alone`.
    w.file("cat_part_ilbm.iff", ilbm_file);
    w.file("cat_part_pbm.lbm", pbm_file);
    w.file("cat_part_rgfx.iff", rgfx_file);
    // Five members, of which three are pictures. The ILBM is third in the group yet has index 0,
    // because the sound and the palette form are not counted.
    const bytes cat = fixture::group(
        "CAT ", "    ",
        fixture::joined({fixture::form("8SVX", fixture::chunk("VHDR", bytes(20, 0))), palette_form, ilbm_file,
                         pbm_file, rgfx_file}));
    entry e = ilbm_like("ILBM", width, height);
    e.count = 3;
    e.alone = "cat_part_ilbm.iff";
    w.picture("cat_of_three.iff", cat, e);
    e = ilbm_like("PBM", 97, 61);
    e.count = 3;
    e.index = 1;
    e.alone = "cat_part_pbm.lbm";
    // Pushed directly, since the file is already written. The entry has no file name yet, so the
    // next line gives it the name of the CAT.
    w.entries.push_back(e);
    w.entries.back().file = "cat_of_three.iff";
    e = square("RGFX", 31, 17);
    e.count = 3;
    e.index = 2;
    e.alone = "cat_part_rgfx.iff";
    w.entries.push_back(e);
    w.entries.back().file = "cat_of_three.iff";

    // A LIST whose PROP gives the palette and texts to both its FORMs; the second FORM's own ANNO follows.
    fixture::picture bare = ilbm;
    // Without their own palettes, both forms depend on the CMAP in the PROP. A reader that ignored
    // the PROP would get the colours wrong.
    bare.palette.clear();
    fixture::picture second = indexed(77, 45, 4);
    second.palette.clear();
    const bytes prop = fixture::group(
        "PROP", "ILBM",
        fixture::joined({fixture::chunk("CMAP", fixture::cmap(ramp(16))), text_chunk("AUTH", latin1_name),
                         text_chunk("(c) ", "1991 Somebody")}));
    // Not made with `ilbm_file`, because the ANNO has to follow the BODY and still lie inside the
    // FORM.
    const bytes second_form = [&] {
        bytes chunks = fixture::ilbm_chunks(second);
        fixture::append(chunks, text_chunk("ANNO", "after the body"));
        return fixture::form("ILBM", chunks);
    }();
    const bytes list = fixture::group("LIST", "ILBM", fixture::joined({prop, fixture::ilbm_file(bare), second_form}));
    fixture::picture second_alone = second;
    // The part file carries as its own the palette that the LIST passes on through its PROP, so
    // both must decode to the same pixels. `ilbm` already has these 16 colours, which is why the
    // first part needs no such copy.
    second_alone.palette = ramp(16);
    w.file("list_part_first.iff", fixture::ilbm_file(ilbm));
    w.file("list_part_second.iff", fixture::ilbm_file(second_alone));
    const text_list prop_texts = {{"AUTH", utf8_name}, {"(c)", "1991 Somebody"}};
    e = ilbm_like("ILBM", width, height);
    e.count = 2;
    e.alone = "list_part_first.iff";
    e.texts = prop_texts;
    w.picture("list_with_prop.iff", list, e);
    e = ilbm_like("ILBM", 77, 45);
    e.count = 2;
    e.index = 1;
    e.alone = "list_part_second.iff";
    e.texts = prop_texts;
    // The texts from the PROP come first and the form's own last, which is the order the expected
    // list must keep.
    e.texts.emplace_back("ANNO", "after the body");
    w.entries.push_back(e);
    w.entries.back().file = "list_with_prop.iff";

    // Maya's CAT4 of two CIMGs, each with AUTH and DATE in 4-byte aligned chunks.
    const auto cimg = [](const fixture::maya_picture& p, const std::string& author, const std::string& date) {
        std::uint32_t tiles = 0;
        // Run before the TBHD is built, because it also counts the tiles that the header states.
        const bytes tile_bytes = fixture::maya_tiles(p, &tiles);
        bytes contents = fixture::maya_chunk("TBHD", fixture::tbhd(p, tiles));
        fixture::append(contents, fixture::maya_chunk("AUTH", fixture::text(author)));
        fixture::append(contents, fixture::maya_chunk("DATE", fixture::text(date)));
        fixture::append(contents, fixture::maya_group("FOR4", "TBMP", tile_bytes));
        return fixture::maya_group("FOR4", "CIMG", contents);
    };
    const fixture::maya_picture maya_second = fixture::maya_gradient(21, 35, true, true);
    // The explicit length of 20 keeps the NUL and the word after it in the chunk; a plain literal
    // would end at the NUL. The expected date is the 15 characters ahead of it.
    const bytes first_cimg = cimg(maya_picture, "Ann", std::string("Mon Jan  1 1990\0junk", 20));
    const bytes second_cimg = cimg(maya_second, "Bo\xEF", "Tue Jan  2 1990");
    w.file("maya_part_first.iff", first_cimg);
    w.file("maya_part_second.iff", second_cimg);
    // The alpha bears the name of the part file, which the entry for the second picture gives as
    // its `alone`.
    w.alpha("maya_part_second.iff", fixture::maya_expected(maya_second, true));
    e = square("Maya IFF", 53, 29);
    e.count = 2;
    e.alone = "maya_part_first.iff";
    e.texts = {{"AUTH", "Ann"}, {"DATE", "Mon Jan  1 1990"}};
    w.picture("maya_cat4.iff", fixture::maya_group("CAT4", "CIMG", fixture::joined({first_cimg, second_cimg})), e);
    e = square("Maya IFF", 21, 35, true);
    e.count = 2;
    e.index = 1;
    e.alone = "maya_part_second.iff";
    e.texts = {{"AUTH", "Bo\xC3\xAF"}, {"DATE", "Tue Jan  2 1990"}};
    w.entries.push_back(e);
    w.entries.back().file = "maya_cat4.iff";

    // RGFX beside its other metadata chunks; an ANNO ending in NULs and one cut by a NUL.
    const bytes texts = fixture::joined({text_chunk("NAME", "Sunset"), text_chunk("AUTH", latin1_name),
                                         fixture::chunk("ANNO", bytes{'S', 'V', '5', 0, 0, 0}),
                                         text_chunk("(c) ", "CC0"), fixture::chunk("EXIF", bytes(10, 0x45)),
                                         fixture::chunk("ANNO", bytes{'t', 'w', 'o', 0, 'h', 'i', 'd'})});
    bytes rgfx_with_texts = rgfx_file;
    // Placed right after the 12 bytes of id, length and type, so the texts come ahead of the
    // picture's other chunks.
    rgfx_with_texts.insert(rgfx_with_texts.begin() + 12, texts.begin(), texts.end());
    fixture::patch_be32(rgfx_with_texts, 4, static_cast<std::uint32_t>(rgfx_with_texts.size() - 8));
    e = square("RGFX", 31, 17);
    // The texts change nothing in the pixels, so the RGFX file written for the CAT serves as the
    // picture alone.
    e.alone = "cat_part_rgfx.iff";
    e.texts = {{"NAME", "Sunset"}, {"AUTH", utf8_name}, {"ANNO", "SV5"}, {"(c)", "CC0"}, {"ANNO", "two"}};
    w.picture("rgfx_texts.iff", rgfx_with_texts, e);

    // An ANIM whose first frame holds two ANNOs and a NAME: all kept, in order.
    fixture::anim_plan a;
    a.width = 64;
    a.height = 20;
    a.plane_count = 3;
    a.palette = ramp(8);
    a.frames = fixture::moving_block(64, 20, 8, 3);
    bytes anim = fixture::anim_file(a);
    const bytes anim_texts = fixture::joined({text_chunk("ANNO", "Deluxe Paint"), text_chunk("NAME", latin1_name),
                                              text_chunk("ANNO", "second note")});
    // The outer FORM's header takes 12 bytes and the first frame's another 12, so offset 24 is
    // where the first frame's chunks begin.
    anim.insert(anim.begin() + 24, anim_texts.begin(), anim_texts.end());
    // Two lengths have to grow. The frame's own is at 16, ahead of the insertion point, so it
    // still holds the old value and gains the size of the texts. The outer one is then taken from
    // the whole file.
    fixture::patch_be32(anim, 16, be32_at(anim, 16) + static_cast<std::uint32_t>(anim_texts.size()));
    fixture::patch_be32(anim, 4, static_cast<std::uint32_t>(anim.size() - 8));
    e = ilbm_like("ILBM", 64, 20);
    e.frames = "animation";
    e.texts = {{"ANNO", "Deluxe Paint"}, {"NAME", utf8_name}, {"ANNO", "second note"}};
    w.picture("anim_anno.anim", anim, e);
}

// A file of `chunks` in a FORM ILBM, into cases/.
void write_case(writer& w, const std::string& name, const bytes& data) {
    // The bytes are written just as given, and no entry is made, so these files do not appear in
    // the manifest.
    fixture::write_file(w.folder / "cases" / name, data);
}

// A decimal number on a line of its own in cases/, for values worked out here, so that a test need
// not repeat the arithmetic.
void write_number(writer& w, const std::string& name, std::uint64_t value) {
    std::ofstream out(w.folder / "cases" / name, std::ios::binary);
    out << value << '\n';
    w.failed = w.failed || !out;
}

// A form whose header can claim any size while its BODY stays at 16 zero bytes, so the file is
// small however large the picture says it is.
bytes header_only(std::uint16_t w, std::uint16_t h, std::uint8_t planes, std::uint8_t compression) {
    return fixture::form("ILBM", fixture::joined({fixture::chunk("BMHD", fixture::bmhd({w, h, planes, 0, compression})),
                                                  fixture::chunk("BODY", bytes(16, 0))}));
}

// A Maya header of 32-bit sides, with one tile that is far too short.
bytes maya_sides(std::uint32_t w, std::uint32_t h) {
    // BMHD sides are 16-bit numbers, so sizes beyond 65535 need a Maya header. The header
    // announces one tile, and that tile has 12 bytes.
    fixture::maya_picture p;
    p.width = w;
    p.height = h;
    bytes contents = fixture::maya_chunk("TBHD", fixture::tbhd(p, 1));
    fixture::append(contents, fixture::maya_group("FOR4", "TBMP", fixture::maya_chunk("RGBA", bytes(12, 0))));
    return fixture::maya_group("FOR4", "CIMG", contents);
}

// The damaged and hostile files, and the numbers their tests need.
void write_cases(writer& w) {
    write_case(w, "not_a_picture.iff", fixture::text("Only its name says it is a picture.\n"));
    // The last argument is the compression number in the BMHD. The 3 is what should make this file
    // unsupported.
    write_case(w, "unsupported.iff", header_only(20, 10, 4, 3));
    // A BODY with no BMHD ahead of it, so nothing tells the size of the picture.
    write_case(w, "damaged.iff", fixture::form("ILBM", fixture::chunk("BODY", bytes(40, 0))));
    // Used for its palette; the forms below are put together chunk by chunk.
    fixture::picture small = indexed(20, 10, 2);
    write_case(w, "no_body.iff", fixture::form("ILBM", fixture::joined({fixture::chunk("BMHD", fixture::bmhd({20, 10, 2, 0, 1})),
                                                                       fixture::chunk("CMAP", fixture::cmap(small.palette))})));
    // Three bytes for each of 65535 by 65535 pixels would be 12884508675 bytes, well past what 32
    // bits can count.
    write_case(w, "too_large.iff", header_only(65535, 65535, 24, 1));
    // Palette and BODY are present, so the width of 0 is the only thing that sets this file apart
    // from the usual layout.
    write_case(w, "zero_width.iff", fixture::form("ILBM", fixture::joined({fixture::chunk("BMHD", fixture::bmhd({0, 4, 2, 0, 1})),
                                                                          fixture::chunk("CMAP", fixture::cmap(small.palette)),
                                                                          fixture::chunk("BODY", bytes{0, 0})})));
    // Fifty thousand empty ANNO: what opening it takes must grow with the texts kept, not the chunks.
    bytes texts;
    // An empty chunk is just its eight bytes of id and length, so all of them together take 400000
    // bytes.
    for (int i = 0; i < 50000; ++i) {
        fixture::append(texts, fixture::chunk("ANNO", bytes{}));
    }
    write_case(w, "many_texts.iff", fixture::form("ILBM", fixture::joined({fixture::ilbm_chunks(small), texts})));
    // Ten thousand million pixels, a count that does not fit in 32 bits although each side does.
    write_case(w, "maya_100000.iff", maya_sides(100000, 100000));
    // The width fits an unsigned 32-bit number but not a signed one, and the bytes of its single
    // row no longer fit either.
    write_case(w, "maya_4e9_by_1.iff", maya_sides(4000000000U, 1));
    // RGBN decodes with nothing beside its pixels: 65535 x 5461 x 3 is just under 1 GiB, a row more just over.
    const auto rgbn = [](std::uint16_t h) { return fixture::rgbn_file(65535, h, {{1, 2, 3, 1}}, false); };
    write_case(w, "rgbn_under_1_gib.rgbn", rgbn(5461));
    write_case(w, "rgbn_over_1_gib.rgbn", rgbn(5462));

    // Uncompressed, so the rows a cut leaves are whole rows of every plane.
    fixture::picture raw = indexed(width, height, 3);
    raw.compressed = false;
    raw.palette[0] = {0, 0, 0};  // what the rows past the cut show
    const bytes full = fixture::ilbm_file(raw);
    write_case(w, "cut_full.iff", full);
    // The bytes of one row over all three planes: 62 x 3 = 186 with ILBM's rows padded to whole
    // words.
    const std::size_t row = fixture::row_bytes(width) * 3;
    // Counted back from the end of the file. This holds because the BODY is the last chunk and
    // uncompressed, so its size is known; the last term takes off the pad byte that an odd size
    // would have.
    const std::size_t body_start = full.size() - row * height - (row * height) % 2;
    // 301 / 3 rounds down to 100 whole rows.
    const std::size_t kept_rows = height / 3;
    // The cut falls half a row further on, so the last row is incomplete and must not be counted.
    // The lengths in the file still state the full size, which is how the missing part can be
    // told.
    write_case(w, "cut_in_body.iff", bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(body_start + kept_rows * row + row / 2)));
    // Only whole rows are given, so the number is 100 and not 101.
    write_number(w, "cut_in_body.rows", kept_rows);
    // A CAT of three downloaded as far as the third's BODY: with the flag it holds three pictures.
    const std::size_t cut_at = body_start + kept_rows * row + row / 2;
    const bytes cat_whole = fixture::group("CAT ", "ILBM", fixture::joined({full, full, full}));
    // The third form ends the CAT, so taking off the bytes it has past `cut_at` cuts it at the
    // same place as the single file above.
    write_case(w, "cat_cut_in_last_body.iff",
               bytes(cat_whole.begin(), cat_whole.end() - static_cast<std::ptrdiff_t>(full.size() - cut_at)));
    // A FORM whose own length ends inside its BODY, with a whole FORM after it: damage, not a
    // download cut short, so the flag keeps no part of that BODY.
    bytes short_form(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(body_start + kept_rows * row));
    // The eight bytes of id and length are not part of the length.
    const std::size_t short_length = short_form.size() - 8;
    // Writes the new length big-endian over bytes 4 to 7, highest byte first: the shifts are 24,
    // 16, 8 and 0. The BODY's own length is left alone, so that chunk now claims more than its
    // FORM holds.
    for (std::size_t i = 0; i < 4; ++i) {
        short_form[4 + i] = static_cast<std::uint8_t>(short_length >> (24 - 8 * i));
    }
    write_case(w, "cat_body_past_its_form.iff", fixture::group("CAT ", "ILBM", fixture::joined({short_form, full})));

    // A BODY whose chunk is whole but holds only its first rows: one run of empty rows.
    fixture::picture top = indexed(width, height, 3);
    const std::size_t rows_given = 40;
    // Rows are stored one after the other, so cutting the list to 481 x 40 values keeps exactly
    // the first 40 rows.
    top.values.resize(std::size_t{width} * rows_given);
    const bytes rows = fixture::body(fixture::planes_from_values(width, rows_given, 3, top.values), width, rows_given);
    // The header states all 301 rows while the BODY packs 40 of them. Its chunk length is correct,
    // so nothing is cut off and only the rows run out.
    write_case(w, "empty_rows.iff", fixture::form("ILBM", fixture::joined({fixture::chunk("BMHD", fixture::bmhd({width, height, 3, 0, 1})),
                                                                          fixture::chunk("CMAP", fixture::cmap(top.palette)),
                                                                          fixture::chunk("BODY", rows)})));
    // Rows are counted from 0, so the number of rows given is also the index of the first empty
    // one.
    write_number(w, "empty_rows.first", rows_given);
}

}  // namespace

// Exit status 2 means wrong usage, 1 that a write was found to have failed, and 0 that none was. A
// failure does not stop the run: the remaining files are still written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    writer w;
    w.folder = argv[1];
    // The folders must exist before anything is written, since opening a file for writing does not
    // create them.
    fs::create_directories(w.folder / "pictures");
    fs::create_directories(w.folder / "texts");
    fs::create_directories(w.folder / "cases");
    write_kinds(w);
    write_alpha_cases(w);
    write_frames(w);
    write_groups(w);
    write_cases(w);
    // Last, because the calls above are what fill in the entries, and because it can still set
    // `failed`.
    w.finish();
    return w.failed ? 1 : 0;
}
