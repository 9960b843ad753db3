// The loader module through gdk-pixbuf itself, found through the loader cache
// GDK_PIXBUF_MODULE_FILE names: every seed file loads with the converter's RGB
// or fails with the converter's reason, alpha where the file has it, the loader
// chosen by content whatever the name, and the memory cap refusing a huge header.
// ANIMs and cycling stills come back as animations of the library's frames,
// each shown for its own time.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "library/picture_library.hpp"
#include "support/alpha_builder.hpp"
#include "support/anim_builder.hpp"
#include "support/maya_builder.hpp"
#include "support/run_program.hpp"

using namespace vexlora::detail;

namespace {

namespace fs = std::filesystem;

struct loaded {
    GdkPixbuf* pixbuf = nullptr;
    GError* error = nullptr;
    loaded() = default;
    loaded(const loaded&) = delete;
    loaded& operator=(const loaded&) = delete;
    ~loaded() {
        if (pixbuf != nullptr) {
            g_object_unref(pixbuf);
        }
        if (error != nullptr) {
            g_error_free(error);
        }
    }
};

// A folder of this process's own, gone when the tests end.
struct scratch_root {
    fs::path path = fs::temp_directory_path() / ("vexlora-pixbuf-" + std::to_string(getpid()));
    scratch_root() = default;
    scratch_root(const scratch_root&) = delete;
    scratch_root& operator=(const scratch_root&) = delete;
    ~scratch_root() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

fs::path scratch_folder(const std::string& name) {
    static const scratch_root root;
    const fs::path folder = root.path / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

fixture::bytes read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Through the incremental interface, in slices of `slice` bytes, with the loader named.
// The animation too, when `animation` is given.
void load_in_slices(const fixture::bytes& file, std::size_t slice, const char* type, loaded& out,
                    GdkPixbufAnimation** animation = nullptr) {
    GdkPixbufLoader* loader = type != nullptr ? gdk_pixbuf_loader_new_with_type(type, &out.error)
                                              : gdk_pixbuf_loader_new();
    ASSERT_NE(loader, nullptr);
    bool written = true;
    for (std::size_t at = 0; at < file.size() && written; at += slice) {
        written = gdk_pixbuf_loader_write(loader, file.data() + at, std::min(slice, file.size() - at), &out.error) != 0;
    }
    const bool closed = written ? gdk_pixbuf_loader_close(loader, &out.error) != 0
                                : (gdk_pixbuf_loader_close(loader, nullptr), false);
    if (closed) {
        out.pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (out.pixbuf != nullptr) {
            g_object_ref(out.pixbuf);
        }
        if (animation != nullptr) {
            *animation = gdk_pixbuf_loader_get_animation(loader);
            if (*animation != nullptr) {
                g_object_ref(*animation);
            }
        }
    }
    g_object_unref(loader);
}

std::vector<std::uint8_t> channels(const GdkPixbuf* pixbuf, int first, int count) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const int n = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<std::uint8_t> out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = first; c < first + count; ++c) {
                out.push_back(pixels[y * stride + x * n + c]);
            }
        }
    }
    return out;
}

// The library's picture as a viewer reads it, an image chunk cut by the file's end as far as it goes.
std::optional<rgb_image> read_as_far_as_it_goes(const fixture::bytes& file) {
    note_list notes;
    const std::optional<opened_picture> picture = open_picture(file, picture_query{0, true}, notes);
    if (!picture || picture->form.chunks.cut_id == 0) {
        return std::nullopt;
    }
    return decode_picture(*picture, notes);
}

struct converted {
    std::optional<std::string> error;  // the [ER] or [EX] line's text
    fs::path png;
};

converted convert(const fs::path& folder, const std::string& name) {
    const e2e::run_result run = e2e::run_program(folder, {name});
    converted result;
    std::size_t at = 0;
    while (at < run.err.size()) {
        const std::size_t end = run.err.find('\n', at);
        const std::string line = run.err.substr(at, end - at);
        if (line.starts_with("[ER] ") || line.starts_with("[EX] ")) {
            result.error = line.substr(5);
        }
        at = end == std::string::npos ? run.err.size() : end + 1;
    }
    result.png = folder / "decode_png" / (fs::path(name).stem().string() + ".png");
    return result;
}

void expect_converter_rgb(const GdkPixbuf* pixbuf, const fs::path& png, const std::string& name) {
    loaded reference;
    reference.pixbuf = gdk_pixbuf_new_from_file(png.c_str(), &reference.error);
    ASSERT_NE(reference.pixbuf, nullptr) << name << ": the converter's PNG";
    ASSERT_EQ(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_width(reference.pixbuf)) << name;
    ASSERT_EQ(gdk_pixbuf_get_height(pixbuf), gdk_pixbuf_get_height(reference.pixbuf)) << name;
    EXPECT_TRUE(channels(pixbuf, 0, 3) == channels(reference.pixbuf, 0, 3)) << name << ": RGB differs";
}

// The seeds, and pictures of no pixels whose reasons come in the converter's order:
// a palette alone (0 x 0, no BODY) says the BODY is missing.
std::vector<fs::path> seed_files(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(VEXLORA_CORPUS)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    const fixture::bytes palette = fixture::cmap({{1, 2, 3}, {4, 5, 6}});
    fixture::write_file(folder / "palette_only.pal",
                        fixture::form("ILBM", fixture::joined({fixture::chunk("BMHD", fixture::bmhd({0, 0, 1, 0, 1})),
                                                               fixture::chunk("CMAP", palette)})));
    fixture::write_file(folder / "no_rows.iff",
                        fixture::form("ILBM", fixture::joined({fixture::chunk("BMHD", fixture::bmhd({8, 0, 1, 0, 1})),
                                                               fixture::chunk("CMAP", palette),
                                                               fixture::chunk("BODY", fixture::bytes{0, 0})})));
    files.push_back(folder / "palette_only.pal");
    files.push_back(folder / "no_rows.iff");
    // An ANIM inside a CAT that cuts it short: its frames were once read past the CAT.
    files.push_back(fs::path(VEXLORA_CORPUS) / ".." / ".." / "tests" / "unit" / "regression_inputs" /
                    "anim_inside_cat_cut_by_its_length.iff");
    // An ANIM whose first frame is a delta with no BODY before it: no picture, so no animation.
    files.push_back(fs::path(VEXLORA_CORPUS) / ".." / ".." / "tests" / "unit" / "regression_inputs" /
                    "anim_first_frame_by_delta_without_body.iff");
    // An ANIM so damaged that its frames begin at another FORM than its picture: the picture holds.
    files.push_back(fs::path(VEXLORA_CORPUS) / ".." / ".." / "tests" / "unit" / "regression_inputs" /
                    "anim_loaded_whole_and_in_slices_differ.iff");
    return files;
}

// Every seed, damaged ones too: through gdk-pixbuf's incremental loader in odd
// slices, and from a file, it is the converter's picture or the converter's reason.
TEST(pixbuf_loader, every_seed_gives_the_converters_pixels_or_its_reason) {
    const fs::path folder = scratch_folder("seeds");
    const fs::path built = scratch_folder("built");
    std::size_t pictures = 0;
    std::size_t failures = 0;
    std::size_t cut_pictures = 0;
    for (const fs::path& seed : seed_files(built)) {
        const std::string name = seed.filename().string();
        fs::copy_file(seed, folder / name);
        const converted expected = convert(folder, name);
        const fixture::bytes file = read_bytes(seed);
        loaded sliced;
        load_in_slices(file, 777, "iff", sliced);
        const std::optional<rgb_image> cut_read = read_as_far_as_it_goes(file);
        if (expected.error && cut_read) {
            // A picture the file's end cuts short: the loader shows what is there.
            ++cut_pictures;
            ASSERT_NE(sliced.pixbuf, nullptr) << name << ": " << (sliced.error ? sliced.error->message : "");
            EXPECT_TRUE(channels(sliced.pixbuf, 0, 3) ==
                        std::vector<std::uint8_t>(cut_read->pixels.begin(), cut_read->pixels.end()))
                << name;
            continue;
        }
        if (expected.error) {
            ++failures;
            ASSERT_EQ(sliced.pixbuf, nullptr) << name;
            ASSERT_NE(sliced.error, nullptr) << name;
            EXPECT_EQ(sliced.error->domain, GDK_PIXBUF_ERROR) << name;
            if (!expected.error->starts_with("Exception")) {
                EXPECT_EQ(sliced.error->message, *expected.error) << name;
            }
            continue;
        }
        ++pictures;
        ASSERT_NE(sliced.pixbuf, nullptr) << name << ": " << (sliced.error ? sliced.error->message : "");
        expect_converter_rgb(sliced.pixbuf, expected.png, name);
        loaded whole;
        whole.pixbuf = gdk_pixbuf_new_from_file((folder / name).c_str(), &whole.error);
        ASSERT_NE(whole.pixbuf, nullptr) << name << ": " << (whole.error ? whole.error->message : "");
        expect_converter_rgb(whole.pixbuf, expected.png, name);
    }
    // Every side of the comparison was exercised.
    EXPECT_GT(pictures, 40U);
    EXPECT_GT(failures, 5U);
    EXPECT_GT(cut_pictures, 0U);
}

// A download cut short: the rows the file still holds are the whole picture's, the rest black.
TEST(pixbuf_loader, a_picture_cut_by_the_files_end_shows_its_rows) {
    fixture::picture p;
    p.width = 40;
    p.height = 30;
    p.plane_count = 4;
    p.palette = fixture::ramp_palette(16);
    for (std::size_t i = 0; i < std::size_t{p.width} * p.height; ++i) {
        p.values.push_back(static_cast<std::uint32_t>((i * 7 + i / 40) % 15 + 1));
    }
    const fixture::bytes intact = fixture::ilbm_file(p);
    loaded whole;
    load_in_slices(intact, 97, "iff", whole);
    ASSERT_NE(whole.pixbuf, nullptr);
    const std::vector<std::uint8_t> all = channels(whole.pixbuf, 0, 3);
    const std::size_t row = std::size_t{p.width} * 3;
    std::size_t shown = 0;
    for (std::size_t cut = intact.size() - 4; cut > intact.size() - 600; cut -= 37) {
        loaded sliced;
        load_in_slices(fixture::bytes(intact.begin(), intact.begin() + static_cast<std::ptrdiff_t>(cut)), 97, "iff",
                       sliced);
        ASSERT_NE(sliced.pixbuf, nullptr) << "cut at " << cut << ": " << (sliced.error ? sliced.error->message : "");
        const std::vector<std::uint8_t> rgb = channels(sliced.pixbuf, 0, 3);
        ASSERT_EQ(rgb.size(), all.size());
        std::size_t same_rows = 0;
        while (same_rows < p.height &&
               std::equal(rgb.begin() + static_cast<std::ptrdiff_t>(same_rows * row),
                          rgb.begin() + static_cast<std::ptrdiff_t>((same_rows + 1) * row),
                          all.begin() + static_cast<std::ptrdiff_t>(same_rows * row))) {
            ++same_rows;
        }
        // The body's bytes grow with the rows: each cut keeps about as many whole rows as it holds.
        EXPECT_GT(same_rows, 0U) << "cut at " << cut;
        EXPECT_LT(same_rows, std::size_t{p.height}) << "cut at " << cut;
        ++shown;
    }
    EXPECT_GT(shown, 10U);
}

TEST(pixbuf_loader, alpha_where_the_picture_has_it) {
    const fs::path folder = scratch_folder("alpha");
    for (const fixture::alpha_case& sample : fixture::alpha_cases()) {
        const std::string name = sample.name + ".iff";
        fixture::write_file(folder / name, sample.file);
        const converted expected = convert(folder, name);
        ASSERT_FALSE(expected.error) << name << ": " << *expected.error;
        loaded picture;
        picture.pixbuf = gdk_pixbuf_new_from_file((folder / name).c_str(), &picture.error);
        ASSERT_NE(picture.pixbuf, nullptr) << name << ": " << (picture.error ? picture.error->message : "");
        ASSERT_TRUE(gdk_pixbuf_get_has_alpha(picture.pixbuf)) << name;
        expect_converter_rgb(picture.pixbuf, expected.png, name);
        EXPECT_EQ(channels(picture.pixbuf, 3, 1), sample.alpha) << name;
    }
}

TEST(pixbuf_loader, rgb_where_the_picture_has_no_alpha) {
    loaded picture;
    picture.pixbuf = gdk_pixbuf_new_from_file((fs::path(VEXLORA_CORPUS) / "ham6.iff").c_str(), &picture.error);
    ASSERT_NE(picture.pixbuf, nullptr);
    EXPECT_FALSE(gdk_pixbuf_get_has_alpha(picture.pixbuf));
    EXPECT_EQ(gdk_pixbuf_get_n_channels(picture.pixbuf), 3);
}

// Named as another format's file, or not at all, a picture is still sniffed as
// IFF. (A file that begins with CAT is known only by its name to Debian's MIME
// database, so it is left out.)
TEST(pixbuf_loader, chosen_by_content_whatever_the_name) {
    const fs::path folder = scratch_folder("names");
    const std::vector<std::string> seeds = {"acbm.acbm", "pbm.lbm",      "rgb8.rgb8", "rgbn.rgbn",
                                            "deep_1.deep", "tvpp.deep", "anim.anim", "list_prop.iff", "ham8.iff",
                                            "rgfx_rgb24_zlib.iff", "cdi_dyuv_yuvs.iff"};
    for (const std::string& seed : seeds) {
        for (const std::string name : {"picture.png", "picture.jpg", "picture"}) {
            fs::copy_file(fs::path(VEXLORA_CORPUS) / seed, folder / name, fs::copy_options::overwrite_existing);
            loaded picture;
            picture.pixbuf = gdk_pixbuf_new_from_file((folder / name).c_str(), &picture.error);
            EXPECT_NE(picture.pixbuf, nullptr) << seed << " as " << name << ": "
                                               << (picture.error ? picture.error->message : "");
            GdkPixbufFormat* format = gdk_pixbuf_get_file_info((folder / name).c_str(), nullptr, nullptr);
            ASSERT_NE(format, nullptr) << seed << " as " << name;
            gchar* format_name = gdk_pixbuf_format_get_name(format);
            EXPECT_STREQ(format_name, "iff") << seed << " as " << name;
            g_free(format_name);
        }
        loaded sniffed;
        load_in_slices(read_bytes(fs::path(VEXLORA_CORPUS) / seed), 5, nullptr, sniffed);
        EXPECT_NE(sniffed.pixbuf, nullptr) << seed << " sniffed from its bytes";
    }
}

TEST(pixbuf_loader, size_known_without_decoding_and_aspect_as_resolution) {
    const fs::path file = fs::path(VEXLORA_CORPUS) / "sunset.iff";
    int width = 0;
    int height = 0;
    ASSERT_NE(gdk_pixbuf_get_file_info(file.c_str(), &width, &height), nullptr);
    loaded picture;
    picture.pixbuf = gdk_pixbuf_new_from_file(file.c_str(), &picture.error);
    ASSERT_NE(picture.pixbuf, nullptr);
    EXPECT_EQ(width, gdk_pixbuf_get_width(picture.pixbuf));
    EXPECT_EQ(height, gdk_pixbuf_get_height(picture.pixbuf));
    // The builder's pixels are 10 wide to 11 high: fewer to the inch across.
    EXPECT_STREQ(gdk_pixbuf_get_option(picture.pixbuf, "x-dpi"), "79");
    EXPECT_STREQ(gdk_pixbuf_get_option(picture.pixbuf, "y-dpi"), "72");
}

// A header asking for 65535 x 65535 (12 GiB of RGB) is refused before any buffer of that size.
TEST(pixbuf_loader, refuses_a_picture_past_the_memory_cap) {
    fixture::bytes chunks = fixture::chunk("BMHD", fixture::bmhd({65535, 65535, 24, 0, 1}));
    fixture::append(chunks, fixture::chunk("BODY", fixture::bytes(64, 0)));
    const fixture::bytes file = fixture::form("ILBM", chunks);
    loaded picture;
    load_in_slices(file, 4096, nullptr, picture);
    ASSERT_EQ(picture.pixbuf, nullptr);
    ASSERT_NE(picture.error, nullptr);
    EXPECT_TRUE(g_error_matches(picture.error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY));
    const std::string text = picture.error->message;
    EXPECT_TRUE(text.starts_with("The picture needs ") && text.ends_with(" MiB to decode, more than the loader's 1024 MiB."))
        << text;

    // Maya IFF's sides are 32 bits: past int, no size can be told to gdk-pixbuf. Named as
    // IFF, since the MIME database knows no FOR4 files to sniff.
    fixture::maya_picture wide = fixture::maya_gradient(1, 1, true, false);
    wide.width = 4000000000U;
    fixture::bytes tiles = fixture::maya_chunk("RGBA", fixture::maya_tile(fixture::maya_gradient(1, 1, true, false), 0, 0, 0, 0));
    const fixture::bytes maya = fixture::maya_group(
        "FOR4", "CIMG", fixture::joined({fixture::maya_chunk("TBHD", fixture::tbhd(wide, 1)), fixture::maya_group("FOR4", "TBMP", tiles)}));
    loaded too_wide;
    load_in_slices(maya, 4096, "iff", too_wide);
    ASSERT_EQ(too_wide.pixbuf, nullptr);
    ASSERT_NE(too_wide.error, nullptr);
    EXPECT_TRUE(g_error_matches(too_wide.error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY));
    EXPECT_STREQ(too_wide.error->message, "Image too large for a pixbuf: 4000000000 x 1.");
}

// gdk-pixbuf's animation interface takes GTimeVal, which GLib has deprecated.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

struct held_animation {
    GdkPixbufAnimation* animation = nullptr;
    GError* error = nullptr;
    held_animation() = default;
    held_animation(const held_animation&) = delete;
    held_animation& operator=(const held_animation&) = delete;
    ~held_animation() {
        if (animation != nullptr) {
            g_object_unref(animation);
        }
        if (error != nullptr) {
            g_error_free(error);
        }
    }
};

struct library_frame {
    std::vector<std::uint8_t> rgb;
    int milliseconds = 0;
};

// The frames as the library gives them, and how long a viewer shows each: the
// duration rounded to a millisecond, and never under one display frame of 1/60 s.
std::vector<library_frame> library_frames(const fixture::bytes& file) {
    note_list notes;
    // As a viewer reads it: a picture the file's end cuts is shown as far as it goes.
    const std::optional<opened_picture> picture = open_picture(file, picture_query{0, true}, notes);
    std::vector<library_frame> out;
    if (!picture) {
        return out;
    }
    std::optional<picture_frames> frames = frames_of(file, *picture, notes);
    while (std::optional<picture_frame> frame = next_frame(*frames, notes)) {
        const double seconds = static_cast<double>(frame->duration.count) / frame->duration.per_second;
        out.push_back({std::vector<std::uint8_t>(frame->image.pixels.begin(), frame->image.pixels.end()),
                       std::max(17, static_cast<int>(seconds * 1000 + 0.5))});
    }
    return out;
}

fixture::bytes anim_fixture() {
    fixture::anim_plan plan;
    plan.width = 24;
    plan.height = 10;
    plan.plane_count = 3;
    plan.palette = fixture::ramp_palette(8);
    plan.frames = fixture::moving_block(plan.width, plan.height, 8, 6);
    plan.frames[2].reltime = 0;  // as fast as can be: still seen for a display frame
    plan.frames[4].reltime = 30;
    return fixture::anim_file(plan);
}

fixture::bytes seed(const std::string& name) {
    return read_bytes(fs::path(VEXLORA_CORPUS) / name);
}

struct animation_case {
    std::string name;
    fixture::bytes file;
};

std::vector<animation_case> animation_cases() {
    return {{"moving_block.anim", anim_fixture()},
            {"anim_op7.anim", seed("anim_op7.anim")},
            {"cycle_crng.iff", seed("cycle_crng.iff")},
            {"cycle_drng.iff", seed("cycle_drng.iff")}};
}

// Plays the animation from a start time: each frame is the library's, for the
// library's time, then the loop begins again.
void expect_plays_library_frames(GdkPixbufAnimation* animation, const std::vector<library_frame>& expected,
                                 const std::string& name) {
    ASSERT_GT(expected.size(), 1U) << name;
    EXPECT_FALSE(gdk_pixbuf_animation_is_static_image(animation)) << name;
    GTimeVal now{1000, 250000};
    GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &now);
    for (std::size_t loop = 0; loop < 2; ++loop) {
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::string where = name + " frame " + std::to_string(i) + " loop " + std::to_string(loop);
            EXPECT_TRUE(channels(gdk_pixbuf_animation_iter_get_pixbuf(iter), 0, 3) == expected[i].rgb) << where;
            EXPECT_EQ(gdk_pixbuf_animation_iter_get_delay_time(iter), expected[i].milliseconds) << where;
            // Just before its time is over the frame stays; at its end the next one comes.
            g_time_val_add(&now, (expected[i].milliseconds - 1) * 1000L);
            EXPECT_FALSE(gdk_pixbuf_animation_iter_advance(iter, &now)) << where;
            EXPECT_EQ(gdk_pixbuf_animation_iter_get_delay_time(iter), 1) << where;
            g_time_val_add(&now, 1000L);
            EXPECT_TRUE(gdk_pixbuf_animation_iter_advance(iter, &now)) << where;
        }
    }
    g_object_unref(iter);
}

TEST(pixbuf_animation, anims_and_cycling_stills_play_the_library_frames) {
    const fs::path folder = scratch_folder("animations");
    for (const animation_case& sample : animation_cases()) {
        const fs::path path = folder / sample.name;
        fixture::write_file(path, sample.file);
        const std::vector<library_frame> expected = library_frames(sample.file);
        loaded still;
        still.pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &still.error);
        ASSERT_NE(still.pixbuf, nullptr) << sample.name;
        ASSERT_FALSE(expected.empty()) << sample.name;
        EXPECT_TRUE(channels(still.pixbuf, 0, 3) == expected.front().rgb) << sample.name << ": first frame";

        held_animation whole;
        whole.animation = gdk_pixbuf_animation_new_from_file(path.c_str(), &whole.error);
        ASSERT_NE(whole.animation, nullptr) << sample.name << ": " << (whole.error ? whole.error->message : "");
        EXPECT_EQ(gdk_pixbuf_animation_get_width(whole.animation), gdk_pixbuf_get_width(still.pixbuf));
        EXPECT_EQ(gdk_pixbuf_animation_get_height(whole.animation), gdk_pixbuf_get_height(still.pixbuf));
        EXPECT_TRUE(channels(gdk_pixbuf_animation_get_static_image(whole.animation), 0, 3) ==
                    channels(still.pixbuf, 0, 3))
            << sample.name;
        expect_plays_library_frames(whole.animation, expected, sample.name + " from the file");

        // As a thumbnailer asks for it: the first frame, scaled.
        const int width = gdk_pixbuf_get_width(still.pixbuf);
        const int height = gdk_pixbuf_get_height(still.pixbuf);
        loaded thumbnail;
        thumbnail.pixbuf = gdk_pixbuf_new_from_file_at_scale(path.c_str(), width / 2, height / 2, FALSE, &thumbnail.error);
        ASSERT_NE(thumbnail.pixbuf, nullptr) << sample.name;
        loaded scaled;
        scaled.pixbuf = gdk_pixbuf_scale_simple(still.pixbuf, width / 2, height / 2, GDK_INTERP_BILINEAR);
        EXPECT_TRUE(channels(thumbnail.pixbuf, 0, 3) == channels(scaled.pixbuf, 0, 3)) << sample.name << ": thumbnail";

        loaded sliced;
        held_animation incremental;
        load_in_slices(sample.file, 333, "iff", sliced, &incremental.animation);
        ASSERT_NE(incremental.animation, nullptr) << sample.name << ": " << (sliced.error ? sliced.error->message : "");
        ASSERT_NE(sliced.pixbuf, nullptr) << sample.name;
        EXPECT_TRUE(channels(sliced.pixbuf, 0, 3) == channels(still.pixbuf, 0, 3)) << sample.name;
        expect_plays_library_frames(incremental.animation, expected, sample.name + " in slices");
    }
}

TEST(pixbuf_animation, a_still_is_a_static_image) {
    for (const std::string name : {"ham6.iff", "indexed_4_planes.iff", "masked_3_planes.iff"}) {
        const fs::path path = fs::path(VEXLORA_CORPUS) / name;
        loaded still;
        still.pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &still.error);
        ASSERT_NE(still.pixbuf, nullptr) << name;
        held_animation whole;
        whole.animation = gdk_pixbuf_animation_new_from_file(path.c_str(), &whole.error);
        ASSERT_NE(whole.animation, nullptr) << name;
        EXPECT_TRUE(gdk_pixbuf_animation_is_static_image(whole.animation)) << name;
        GdkPixbuf* image = gdk_pixbuf_animation_get_static_image(whole.animation);
        EXPECT_EQ(gdk_pixbuf_get_has_alpha(image), gdk_pixbuf_get_has_alpha(still.pixbuf)) << name;
        EXPECT_TRUE(channels(image, 0, gdk_pixbuf_get_n_channels(image)) ==
                    channels(still.pixbuf, 0, gdk_pixbuf_get_n_channels(still.pixbuf)))
            << name;
        loaded sliced;
        held_animation incremental;
        load_in_slices(read_bytes(path), 100, "iff", sliced, &incremental.animation);
        ASSERT_NE(incremental.animation, nullptr) << name;
        EXPECT_TRUE(gdk_pixbuf_animation_is_static_image(incremental.animation)) << name;
    }
}

// Cut short anywhere, or with its second half garbled, an ANIM plays the frames
// the library still reads from it, or fails with a reason, never a crash. A cut
// changes only the frame it falls in: those before it are the intact file's.
TEST(pixbuf_animation, a_damaged_animation_keeps_its_good_frames_or_fails) {
    const fixture::bytes intact = anim_fixture();
    const std::vector<library_frame> whole = library_frames(intact);
    struct damage {
        std::string name;
        fixture::bytes file;
        bool cut;
    };
    std::vector<damage> damaged;
    for (std::size_t cut = 12; cut < intact.size(); cut += 29) {
        damaged.push_back({"cut at " + std::to_string(cut), fixture::bytes(intact.begin(), intact.begin() + cut), true});
    }
    fixture::bytes garbled = intact;
    for (std::size_t at = intact.size() / 2; at < intact.size(); at += 7) {
        garbled[at] = static_cast<std::uint8_t>(garbled[at] ^ 0xA5);
    }
    damaged.push_back({"garbled second half", garbled, false});
    std::size_t played = 0;
    for (const damage& sample : damaged) {
        const std::vector<library_frame> expected = library_frames(sample.file);
        loaded sliced;
        held_animation animation;
        load_in_slices(sample.file, 50, "iff", sliced, &animation.animation);
        if (expected.empty()) {
            ASSERT_EQ(animation.animation, nullptr) << sample.name;
            ASSERT_NE(sliced.error, nullptr) << sample.name;
            EXPECT_EQ(sliced.error->domain, GDK_PIXBUF_ERROR) << sample.name;
            continue;
        }
        ASSERT_NE(animation.animation, nullptr) << sample.name << ": " << (sliced.error ? sliced.error->message : "");
        if (expected.size() == 1) {
            EXPECT_TRUE(gdk_pixbuf_animation_is_static_image(animation.animation)) << sample.name;
            EXPECT_TRUE(channels(sliced.pixbuf, 0, 3) == expected.front().rgb) << sample.name;
        } else {
            ++played;
            expect_plays_library_frames(animation.animation, expected, sample.name);
        }
        for (std::size_t i = 0; sample.cut && i + 1 < expected.size(); ++i) {
            EXPECT_TRUE(expected[i].rgb == whole[i].rgb) << sample.name << " frame " << i;
        }
    }
    EXPECT_GT(played, 5U);
}

// Every frame counts: 300 frames of 1000 x 1000 as RGBA pixbufs would be 1.1 GiB.
TEST(pixbuf_animation, refuses_frames_past_the_memory_cap) {
    fixture::bytes first = fixture::chunk("BMHD", fixture::bmhd({1000, 1000, 1, 0, 1}));
    fixture::append(first, fixture::chunk("CMAP", fixture::cmap({{0, 0, 0}, {255, 255, 255}})));
    fixture::append(first, fixture::chunk("ANHD", fixture::anhd({0, 1, 0, 0})));
    fixture::append(first, fixture::chunk("BODY", fixture::bytes(125000, 0)));
    fixture::bytes frames = fixture::form("ILBM", first);
    for (int i = 1; i < 300; ++i) {
        fixture::bytes later = fixture::chunk("ANHD", fixture::anhd({5, 1, 0, 0}));
        fixture::append(later, fixture::chunk("DLTA", fixture::bytes(64, 0)));
        fixture::append(frames, fixture::form("ILBM", later));
    }
    const fixture::bytes file = fixture::form("ANIM", frames);
    loaded sliced;
    held_animation animation;
    load_in_slices(file, 4096, "iff", sliced, &animation.animation);
    ASSERT_EQ(animation.animation, nullptr);
    ASSERT_NE(sliced.error, nullptr);
    EXPECT_TRUE(g_error_matches(sliced.error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY));
    const std::string text = sliced.error->message;
    EXPECT_TRUE(text.starts_with("The animation needs ") && text.ends_with("more than the loader's 1024 MiB."))
        << text;
    // The first frame alone is within the cap, as a still viewer asks for it.
    loaded still;
    still.pixbuf = nullptr;
    const fs::path path = scratch_folder("cap") / "many.anim";
    fixture::write_file(path, file);
    still.pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &still.error);
    EXPECT_NE(still.pixbuf, nullptr) << (still.error ? still.error->message : "");
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace
