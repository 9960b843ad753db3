// Writes the cross-check's pictures that ppmtoilbm cannot write, with the
// fixture builder: usage make_builder_pictures FOLDER
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ilbm_builder.hpp"
#include "support/kinds_builder.hpp"

namespace {

fixture::picture half_bright_picture() {
    fixture::picture p;
    p.width = 123;
    p.height = 45;
    p.plane_count = 6;
    p.camg_mode = 0x80;
    // Odd components, so that halving has to drop a bit.
    for (std::uint32_t i = 0; i < 32; ++i) {
        p.palette.push_back({static_cast<std::uint8_t>(8 * i + 7), static_cast<std::uint8_t>(255 - 6 * i),
                             static_cast<std::uint8_t>((97 * i + 33) % 256)});
    }
    // A diagonal gradient through entries 0-31, and a disc and a strip of their halves.
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int dx = x - 80;
            const int dy = y - 22;
            auto value = static_cast<std::uint32_t>((x + 2 * y) / 3 % 32);
            if (dx * dx + dy * dy < 18 * 18 || x < 12) {
                value += 32;
            }
            p.values.push_back(value);
        }
    }
    return p;
}

// ppmtoilbm starts every HAM row with a load; these rows start with a
// modify, so the colour held at the row start shows, and entry 0 is no black.
// With 5 or 7 planes the top plane is missing: loads and blue modifies only.
fixture::picture ham_picture(std::uint8_t plane_count) {
    const std::uint32_t data_bits = plane_count > 6 ? 6 : 4;
    const std::uint32_t data_values = 1u << data_bits;
    const std::uint32_t controls = 1u << (plane_count - data_bits);
    fixture::picture p;
    p.width = 61;
    p.height = 37;
    p.plane_count = plane_count;
    p.camg_mode = 0x800;
    for (std::uint32_t i = 0; i < data_values; ++i) {
        p.palette.push_back({static_cast<std::uint8_t>(40 + 3 * i), static_cast<std::uint8_t>(90 + 2 * i),
                             static_cast<std::uint8_t>(200 - 3 * i)});
    }
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            std::uint32_t control = (x * 7 + y * 3 + (x * y) % 5) % controls;
            if (x == 0) {
                control = 1 + y % (controls - 1);
            }
            const std::uint32_t data = (x * 5 + y * 11 + x * y) % data_values;
            p.values.push_back(control << data_bits | data);
        }
    }
    return p;
}

// Distinct entries of odd components.
std::vector<fixture::colour> palette_of(std::uint32_t count) {
    std::vector<fixture::colour> colours;
    for (std::uint32_t i = 0; i < count; ++i) {
        colours.push_back({static_cast<std::uint8_t>((37 * i + 11) % 256), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>((101 * i + 51) % 256)});
    }
    return colours;
}

// Every entry in use: a flat band and a disc for the runs of packed bodies, a
// busy pattern elsewhere for their literals. No row ends in a run: ffmpeg
// unpacks only the width of a packed PBM row, and the pad byte packed on its
// own after a run would shift every later row.
fixture::picture indexed_picture(std::uint16_t width, std::uint16_t height, std::uint8_t plane_count, std::uint32_t colours) {
    fixture::picture p;
    p.width = width;
    p.height = height;
    p.plane_count = plane_count;
    p.palette = palette_of(colours);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const int dx = static_cast<int>(x) - width * 2 / 3;
            const int dy = static_cast<int>(y) - height / 2;
            std::uint32_t value = (x * 3 + y * 5 + x * y / 7) % colours;
            if (dx * dx + dy * dy < height * height / 9) {
                value = colours - 1 - (x / 5 + y / 5) % 4;
            } else if (y < height / 5u) {
                value = (x + 1 == width ? x / 8 + 1 : x / 8) % colours;
            }
            p.values.push_back(value);
        }
    }
    return p;
}

// Whole columns of equal words on the left (a counted repeat), the picture's
// own pattern or a busy one (a counted literal) on the right.
fixture::picture vdat_picture(std::uint16_t width, std::uint16_t height, std::uint8_t plane_count, std::uint32_t flat_width,
                              bool busy) {
    const std::uint32_t colours = 1u << plane_count;
    fixture::picture p = indexed_picture(width, height, plane_count, colours);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t& value = p.values[y * width + x];
            if (x < flat_width) {
                value = 5;
            } else if (busy) {
                value = ((x * 7 + y * 3 + x * y) ^ (x * y / 3)) % colours;
            }
        }
    }
    return p;
}

// What ffmpeg needs of VDAT bodies (it reads the chunks one after the other:
// no pad bytes), and every command form in use: the reason to tell if not.
std::string vdat_trouble(const std::vector<fixture::picture>& pictures) {
    bool used[4] = {};  // counted literal, counted repeat, short literal, short repeat
    for (const fixture::picture& p : pictures) {
        const std::size_t rb = fixture::row_bytes(p.width);
        for (const fixture::bytes& plane : fixture::planes_from_values(p.width, p.height, p.plane_count, p.values)) {
            const std::vector<fixture::vdat_command> commands = fixture::vdat_commands(plane, rb, p.height);
            if (commands.size() % 2 != 0) {
                return "a plane of an odd number of commands";
            }
            for (const fixture::vdat_command& c : commands) {
                used[c.code < 0 ? 2 : c.code > 1 ? 3 : c.code] = true;
            }
        }
    }
    return used[0] && used[1] && used[2] && used[3] ? "" : "a command form in no plane";
}

// True colour as 0xBBGGRR: long flat rows first (runs of word and byte counts
// in RGBN/RGB8), then gradients under a flat disc.
std::uint32_t scene(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    if (y < 3) {
        return 0x3060C0;
    }
    if (y < 5) {
        return 0xF0E010;
    }
    const int dx = static_cast<int>(x) - static_cast<int>(width / 3);
    const int dy = static_cast<int>(y) - static_cast<int>(height / 2);
    if (dx * dx + dy * dy < static_cast<int>(height * height / 16)) {
        return 0x20E0F0;
    }
    const std::uint32_t red = x * 255 / (width - 1);
    const std::uint32_t green = y * 255 / (height - 1);
    const std::uint32_t blue = (x * y + 3 * x) % 256;
    return blue << 16 | green << 8 | red;
}

// Flat with the scene's first rows, so that whole pixels repeat across row ends.
std::uint32_t alpha_at(std::uint32_t x, std::uint32_t y) { return y < 5 ? 0xC5 : (x * 5 + y * 9) % 256; }

std::vector<std::uint32_t> scene_values(std::uint16_t width, std::uint16_t height) {
    std::vector<std::uint32_t> values;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            values.push_back(scene(x, y, width, height));
        }
    }
    return values;
}

fixture::bytes runs_file(std::uint16_t width, std::uint16_t height, bool eight_bit) {
    return fixture::rgbn_file(width, height, fixture::runs_of(scene_values(width, height), eight_bit), eight_bit);
}

// The scene in DEEP elements of 8 bits, in the order given.
fixture::bytes deep_scene(std::uint16_t width, std::uint16_t height, const std::vector<std::uint16_t>& types,
                          std::uint16_t compression) {
    fixture::deep_picture p;
    p.width = width;
    p.height = height;
    p.compression = compression;
    for (const std::uint16_t type : types) {
        p.elements.push_back({type, 8});
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t rgb = scene(x, y, width, height);
            for (const std::uint16_t type : types) {
                const bool gun = type >= 1 && type <= 3;
                p.samples.push_back(static_cast<std::uint16_t>(gun ? rgb >> (8 * (type - 1)) & 0xFF : alpha_at(x, y)));
            }
        }
    }
    fixture::bytes file = fixture::deep_file(p);
    if (compression != 1) {
        return file;
    }
    // ffmpeg drops a pixel of a literal that crosses a row end, so literals end
    // there; repeats still cross: the runs of each stretch between row ends
    // where the pixels differ.
    fixture::bytes runs;
    const std::size_t stride = types.size();
    std::size_t start = 0;
    const auto pixel = [&](std::size_t i) {
        return std::vector<std::uint16_t>(p.samples.begin() + static_cast<std::ptrdiff_t>(i * stride),
                                          p.samples.begin() + static_cast<std::ptrdiff_t>((i + 1) * stride));
    };
    for (std::size_t end = width; end <= std::size_t{width} * height; end += width) {
        if (end < std::size_t{width} * height && pixel(end - 1) == pixel(end)) {
            continue;
        }
        fixture::deep_picture stretch = p;
        stretch.width = static_cast<std::uint16_t>(end - start);
        stretch.height = 1;
        stretch.samples = std::vector<std::uint16_t>(p.samples.begin() + static_cast<std::ptrdiff_t>(start * stride),
                                                     p.samples.begin() + static_cast<std::ptrdiff_t>(end * stride));
        fixture::append(runs, fixture::deep_runs(stretch));
        start = end;
    }
    // DBOD is the builder's last chunk: everything before it stays.
    const fixture::bytes body = fixture::deep_runs(p);
    const fixture::bytes before(file.begin() + 12, file.end() - static_cast<std::ptrdiff_t>(8 + body.size() + body.size() % 2));
    return fixture::form("DEEP", fixture::joined({before, fixture::chunk("DBOD", runs)}));
}

fixture::picture rgba_picture(std::uint16_t width, std::uint16_t height) {
    fixture::picture p;
    p.width = width;
    p.height = height;
    p.plane_count = 32;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            p.values.push_back(alpha_at(x, y) << 24 | scene(x, y, width, height));
        }
    }
    return p;
}

fixture::bytes raw_pbm(fixture::picture p) {
    p.compressed = false;
    return fixture::pbm_file(p);
}

// The indexed picture with its palette in CMYK alone: inks and black that leave
// fractions of every size, where rounding to the nearest and rounding up differ.
fixture::bytes cmyk_file(std::uint16_t width, std::uint16_t height, std::uint8_t plane_count) {
    fixture::picture p = indexed_picture(width, height, plane_count, 1U << plane_count);
    std::vector<fixture::cmyk_entry> inks;
    for (std::uint32_t i = 0; i < p.palette.size(); ++i) {
        inks.push_back({static_cast<std::uint8_t>(i * 37 % 256), static_cast<std::uint8_t>((i * 91 + 13) % 256),
                        static_cast<std::uint8_t>((255 - i * 23) % 256), static_cast<std::uint8_t>(i * 53 % 200)});
    }
    p.palette.clear();
    fixture::bytes chunks = fixture::chunk("BMHD", fixture::bmhd({width, height, plane_count, 0, 1}));
    fixture::append(chunks, fixture::chunk("CMYK", fixture::cmyk(inks)));
    const std::vector<fixture::bytes> planes = fixture::planes_from_values(width, height, plane_count, p.values);
    fixture::append(chunks, fixture::chunk("BODY", fixture::body(planes, width, height)));
    return fixture::form("ILBM", chunks);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_builder_pictures FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    fixture::picture p = half_bright_picture();
    fixture::write_file(folder / "halfbright.iff", fixture::ilbm_file(p));

    // The same picture with a CMAP of 64 entries whose upper half is no halved copy.
    for (std::uint32_t i = 0; i < 32; ++i) {
        p.palette.push_back({static_cast<std::uint8_t>(255 - i), 200, static_cast<std::uint8_t>(3 * i)});
    }
    fixture::write_file(folder / "halfbright_stored.iff", fixture::ilbm_file(p));

    fixture::write_file(folder / "ham6_modify_first.iff", fixture::ilbm_file(ham_picture(6)));
    fixture::write_file(folder / "ham8_modify_first.iff", fixture::ilbm_file(ham_picture(8)));

    // The other kinds, at odd widths where the references read them.
    const fixture::picture vdat4 = vdat_picture(123, 45, 4, 48, false);
    const fixture::picture vdat8 = vdat_picture(61, 97, 8, 32, true);
    const std::string trouble = vdat_trouble({vdat4, vdat8});
    if (!trouble.empty()) {
        std::fprintf(stderr, "make_builder_pictures: the VDAT pictures have %s\n", trouble.c_str());
        return 1;
    }
    const std::vector<std::pair<std::string, fixture::bytes>> files = {
        {"pbm", fixture::pbm_file(indexed_picture(123, 45, 8, 256))},
        {"pbm_raw", raw_pbm(indexed_picture(61, 37, 8, 256))},
        {"pbm_even", fixture::pbm_file(indexed_picture(124, 45, 8, 256))},
        {"pbm_ham6", fixture::pbm_file(ham_picture(6))},
        {"acbm", fixture::acbm_file(indexed_picture(123, 45, 5, 32))},
        {"acbm_ham6", fixture::acbm_file(ham_picture(6))},
        {"anim", fixture::anim_file(indexed_picture(61, 37, 5, 32))},
        {"vdat4", fixture::vdat_file(vdat4)},
        {"vdat8", fixture::vdat_file(vdat8)},
        {"rgb8", runs_file(123, 45, true)},
        {"rgbn", runs_file(123, 45, false)},
        {"deep_rgb", deep_scene(123, 45, {1, 2, 3}, 0)},
        {"deep_bgra", deep_scene(61, 37, {3, 2, 1, 4}, 0)},
        {"deep_rgba_runs", deep_scene(123, 45, {1, 2, 3, 4}, 1)},
        {"deep_argb_runs", deep_scene(61, 37, {17, 1, 2, 3}, 1)},
        {"deep_rgba_deltas", deep_scene(123, 45, {1, 2, 3, 4}, 5)},
        {"deep_abgr_deltas", deep_scene(61, 37, {17, 3, 2, 1}, 5)},
        {"planes32", fixture::ilbm_file(rgba_picture(123, 45))},
        {"ham5", fixture::ilbm_file(ham_picture(5))},
        {"ham7", fixture::ilbm_file(ham_picture(7))},
        {"cmyk", cmyk_file(123, 45, 5)},
    };
    for (const auto& [name, file] : files) {
        fixture::write_file(folder / (name + ".iff"), file);
    }
    return 0;
}
