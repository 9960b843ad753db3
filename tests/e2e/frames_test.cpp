// vexlora-frames run as a program: the folders, PNGs and ffconcat scripts it
// writes for an animation, a cycling picture and a still, what it prints, its
// exit status, and the same bytes whether files run together or alone.
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_common.hpp"
#include "support/anim_builder.hpp"
#include "support/kinds_builder.hpp"

namespace e2e {
namespace {

// The harness runs the program VEXLORA_EXE names: this test's program for the test's length.
class frames_program {
public:
    // The old value is copied before setenv replaces it. The object has to exist before the first
    // run_program call of a test and stay alive past the last.
    frames_program() {
        const std::optional<std::string> before = env_value("VEXLORA_EXE");
        saved_ = before;
        setenv("VEXLORA_EXE", VEXLORA_FRAMES_BINARY, 1);
    }
    // A copy would restore the variable a second time, possibly while another object still relies
    // on it.
    frames_program(const frames_program&) = delete;
    frames_program& operator=(const frames_program&) = delete;
    // Runs on an early return from a failed ASSERT too, so later tests see the earlier setting. A
    // variable that was not set is removed again, not left empty.
    ~frames_program() {
        if (saved_) {
            setenv("VEXLORA_EXE", saved_->c_str(), 1);
        } else {
            unsetenv("VEXLORA_EXE");
        }
    }

private:
    std::optional<std::string> saved_;
};

// Binary mode keeps line endings as written, so comparisons are byte for byte. A file that can't
// be opened gives an empty string.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Three planes give the pixel values 0 to 7, matching the eight palette entries. The width of 70
// is no multiple of 16, so ILBM rows, padded to whole 16-bit words, span 80 pixels.
fixture::anim_plan walk_anim() {
    fixture::anim_plan a;
    a.width = 70;
    a.height = 9;
    a.plane_count = 3;
    a.palette = fixture::ramp_palette(8);
    a.frames = fixture::moving_block(a.width, a.height, 8, 5);  // reltimes 1, 2, 3, 4, 1
    return a;
}

// Turns palette indexes into three bytes per pixel, in the order the frame stores them. The index
// must name an existing frame, and each value must have a palette entry.
std::vector<std::uint8_t> frame_pixels(const fixture::anim_plan& a, std::size_t index) {
    std::vector<std::uint8_t> rgb;
    for (const std::uint32_t v : a.frames[index].values) {
        rgb.insert(rgb.end(), {a.palette[v].red, a.palette[v].green, a.palette[v].blue});
    }
    return rgb;
}

fixture::bytes cycling_still() {
    fixture::picture p = small_picture(3);
    fixture::bytes file = fixture::ilbm_file(p);
    // A CRNG of registers 1-3 stepping every 8 ticks, before BODY.
    fixture::bytes crng;
    fixture::append_be16(crng, 0);
    // A CRNG rate of 16384 means 60 steps a second, so 2048 means 7.5 steps a second, or 8/60 s
    // for each.
    fixture::append_be16(crng, 2048);
    fixture::append_be16(crng, 1);
    // The low and high registers, both inclusive. Three registers return to their start after
    // three steps, hence the three frames the folder scan test expects.
    crng.push_back(1);
    crng.push_back(3);
    const fixture::bytes chunk = fixture::chunk("CRNG", crng);
    const auto body = std::search(file.begin(), file.end(), std::begin("BODY"), std::end("BODY") - 1);
    file.insert(body, chunk.begin(), chunk.end());
    // The FORM size at offset 4 counts what follows the 8-byte header, so it must be set after the
    // insertion. The CRNG chunk adds 16 bytes: 8 of header and 8 of data.
    fixture::patch_be32(file, 4, static_cast<std::uint32_t>(file.size() - 8));
    return file;
}

// Kept apart from the summary tail because the lines between them depend on the inputs.
const char* const banner =
    " VEXLORA Frames v2.0 | https://vexlora.example 2026\n"
    "-------------------------------------------------\n";
const char* const summary_tail =
    "\nFrames saved to [decode_png/<name>] folders.\n"
    "-------------------------------------------------\n";

// Mixes three good inputs with two bad ones to show that a failure neither stops the run nor
// disturbs the files after it.
TEST(FramesRun, FolderScanWritesEveryFrameAndScriptsPlayingThemAtTheirSpeed) {
    // GTEST_SKIP returns from the test, so this comes before the environment is changed or any
    // file is written.
    if (under_runner()) {
        GTEST_SKIP() << "vexlora-frames is a native program";
    }
    const frames_program program;
    temp_folder dir;
    const fixture::anim_plan walk = walk_anim();
    write_bytes(dir / "walk.anim", fixture::anim_file(walk));
    write_bytes(dir / "cycle.IFF", cycling_still());
    write_picture(dir / "still.ilbm", small_picture(1));
    write_bytes(dir / "broken.iff", fixture::text("not a picture"));
    // Rows of no height: the converter's reason, and no folder.
    write_bytes(dir / "empty.iff",
                fixture::form("ILBM", fixture::joined({fixture::chunk("BMHD", fixture::bmhd({8, 0, 1, 0, 1})),
                                                       fixture::chunk("CMAP", fixture::cmap({{1, 2, 3}, {4, 5, 6}})),
                                                       fixture::chunk("BODY", fixture::bytes{0, 0})})));
    // Its extension is not one the scan takes, so it appears neither in the output nor in the
    // count of five.
    write_bytes(dir / "notes.txt", fixture::text("ignored"));

    const run_result run = run_program(dir.path(), {});
    EXPECT_FALSE(run.timed_out);
    // Two failures make the status 1 although three files succeeded.
    EXPECT_EQ(run.exit_code, 1);
    // A failed file's reason goes to the error stream, so its progress field has no line end here
    // and the next "Processing:" follows on the same line. The banner is a plain pointer and must
    // become a std::string before + can join it to a literal.
    EXPECT_EQ(run.out, std::string(banner) +
                           "Processing:  broken.iff                    "
                           "Processing:  cycle.IFF                     [OK] 3 frames\n"
                           "Processing:  empty.iff                     "
                           "Processing:  still.ilbm                    [OK] 1 frame\n"
                           "Processing:  walk.anim                     [OK] 5 frames\n"
                           "-------------------------------------------------\n"
                           "Processed 5 file(s).\n[OK] 3 | [ERROR] 2\n" +
                           summary_tail);
    EXPECT_EQ(run.err, "[ER] FORM signature not found.\n[ER] Image has no pixels (width or height is 0).\n");

    const fs::path out = dir / "decode_png";
    // The two failed inputs leave no folder behind.
    EXPECT_EQ(folder_names(out), (std::set<std::string>{"cycle", "still", "walk"}));
    EXPECT_EQ(folder_names(out / "walk"),
              (std::set<std::string>{"walk.ffconcat", "walk_0001.png", "walk_0002.png", "walk_0003.png",
                                     "walk_0004.png", "walk_0005.png"}));
    // The fixed "000" prefix fits single-digit frame numbers only, which five frames stay within.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(png_is(out / "walk" / ("walk_000" + std::to_string(i + 1) + ".png"), walk.width, walk.height,
                           frame_pixels(walk, i)));
    }
    // Each frame lasts the next one's reltime in jiffies; the last its own.
    EXPECT_EQ(file_text(out / "walk" / "walk.ffconcat"),
              "ffconcat version 1.0\n"
              "file 'walk_0001.png'\nduration 0.033333\n"
              "file 'walk_0002.png'\nduration 0.050000\n"
              "file 'walk_0003.png'\nduration 0.066667\n"
              "file 'walk_0004.png'\nduration 0.016667\n"
              "file 'walk_0005.png'\nduration 0.016667\n"
              "file 'walk_0005.png'\n");
    // Every step takes 8 ticks, and 8/60 = 0.133333.
    EXPECT_EQ(file_text(out / "cycle" / "cycle.ffconcat"),
              "ffconcat version 1.0\n"
              "file 'cycle_0001.png'\nduration 0.133333\n"
              "file 'cycle_0002.png'\nduration 0.133333\n"
              "file 'cycle_0003.png'\nduration 0.133333\n"
              "file 'cycle_0003.png'\n");
    // The first frame of the cycle is the picture before any colour has moved.
    EXPECT_TRUE(png_shows(out / "cycle" / "cycle_0001.png", small_picture(3)));
    EXPECT_TRUE(png_shows(out / "still" / "still_0001.png", small_picture(1)));
    // A single frame has no duration line, yet its file is still listed twice.
    EXPECT_EQ(file_text(out / "still" / "still.ffconcat"), "ffconcat version 1.0\nfile 'still_0001.png'\nfile 'still_0001.png'\n");
}

// The usage and the version are answered on standard output before anything is read: no folder
// scan, no decode_png/, whatever else the command line holds.
TEST(FramesRun, HelpAndVersionAnswerWithoutReadingAnything) {
    if (under_runner()) {
        GTEST_SKIP() << "vexlora-frames is a native program";
    }
    const frames_program program;
    struct option_case {
        std::vector<std::string> args;
        bool version;
    };
    // The option under test stands last in each row, since the label is built from the last
    // argument. The longer rows show that it wins over -y and over a file that exists.
    const option_case cases[] = {
        {{"--help"}, false},    {{"-h"}, false}, {{"-y", "walk.anim", "--help"}, false},
        {{"--version"}, true}, {{"walk.anim", "--version"}, true},
    };
    for (const option_case& c : cases) {
        // The argument count tells apart rows ending in the same option: "--help of 1" and "--help
        // of 3".
        const std::string name = c.args.back() + " of " + std::to_string(c.args.size());
        temp_folder dir;
        // Gives a scan or a named run something to convert, so wrongly going on would leave
        // decode_png for the folder check below to find.
        write_bytes(dir / "walk.anim", fixture::anim_file(walk_anim()));
        const run_result run = run_program(dir.path(), c.args);
        EXPECT_EQ(run.exit_code, 0) << name;
        EXPECT_EQ(run.err, "") << name;
        if (c.version) {
            // The version macro must be a string literal, as it is joined to its neighbours at
            // compile time.
            EXPECT_EQ(run.out, "vexlora-frames " VEXLORA_VERSION "\n") << name;
        } else {
            // Only the first usage line is fixed word for word; the options may stand anywhere in
            // the text.
            EXPECT_TRUE(run.out.starts_with("usage: vexlora-frames [-y] [file ...]\n")) << name << ": " << run.out;
            for (const char* option : {"-y", "-h, --help", "--version"}) {
                EXPECT_NE(run.out.find(option), std::string::npos) << name << ": " << option;
            }
        }
        EXPECT_EQ(folder_names(dir.path()), (std::set<std::string>{"walk.anim"})) << name;
    }
}

// Two inputs of one stem write one folder: the later says so before its result, naming the folder.
TEST(FramesRun, InputsWritingTheSameFolderAreNamedOnTheLater) {
    if (under_runner()) {
        GTEST_SKIP() << "vexlora-frames is a native program";
    }
    const frames_program program;
    struct shared_case {
        const char* label;
        std::vector<std::string> args;     // none: the folder scan, in the order of the names
        std::vector<std::string> inputs;   // in the order they run
    };
    // The named run leaves out sky.ILBM and expects one warning, for sky.anim. The scan takes all
    // four files in byte order, capitals first, so sky.ILBM leads its stem and both sky.anim and
    // sky.iff are warned about.
    const shared_case cases[] = {
        {"named", {"sky.iff", "moon.iff", "sky.anim"}, {"sky.iff", "moon.iff", "sky.anim"}},
        {"the folder scan", {}, {"moon.iff", "sky.ILBM", "sky.anim", "sky.iff"}},
    };
    for (const shared_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_folder dir;
        write_bytes(dir / "sky.anim", fixture::anim_file(walk_anim()));
        write_picture(dir / "sky.iff", small_picture(1));
        write_picture(dir / "sky.ILBM", small_picture(2));
        write_picture(dir / "moon.iff", small_picture(3));
        const run_result run = run_program(dir.path(), c.args, {{"NO_COLOR", "1"}});
        // Sharing a folder is only a warning and leaves the status at 0.
        EXPECT_EQ(run.exit_code, 0);
        std::string out = banner;
        std::string err;
        std::set<std::string> folders;
        for (const std::string& input : c.inputs) {
            std::string field = input;
            // Pads to the width of the progress field. Every name here is shorter than 30; a
            // longer one would be cut.
            field.resize(30, ' ');
            out += "Processing:  " + field + (input == "sky.anim" ? "[OK] 5 frames\n" : "[OK] 1 frame\n");
            const std::string stem = fs::path(input).stem().string();
            // insert reports false once the stem is already in the set, so the first input of a
            // stem gets no warning and each later one does.
            if (!folders.insert(stem).second) {
                err += "[WARN] An earlier input of this run writes the same folder: " +
                       quoted_path(dir.path() / "decode_png" / stem) + "\n";
            }
        }
        out += "-------------------------------------------------\nSUCCESS! " + std::to_string(c.inputs.size()) +
               " file(s) processed.\n" + summary_tail;
        EXPECT_EQ(run.out, out);
        EXPECT_EQ(run.err, err);
    }
}

// Runs seven inputs in one process, then each in a folder of its own, and compares the file names,
// the bytes and the printed lines.
TEST(FramesRun, FilesTogetherWriteWhatEachWritesAlone) {
    if (under_runner()) {
        GTEST_SKIP() << "vexlora-frames is a native program";
    }
    const frames_program program;
    temp_folder together;
    // The map sorts by name, and both the arguments of the joint run and the loop over single runs
    // follow that order. The comparison of printed lines at the end depends on it.
    std::map<std::string, fixture::bytes> inputs;
    for (std::uint8_t operation : {3, 5, 7, 8, 74, 108}) {
        fixture::anim_plan a = walk_anim();
        a.width = 336;
        a.operation = operation;
        // The frames from walk_anim were made for a width of 70, so they are rebuilt after the
        // width changes.
        a.frames = fixture::moving_block(a.width, a.height, 8, 30);
        inputs["op" + std::to_string(operation) + ".anim"] = fixture::anim_file(a);
    }
    inputs["cycle.iff"] = cycling_still();
    std::vector<std::string> names;
    for (const auto& [name, bytes] : inputs) {
        write_bytes(together / name, bytes);
        names.push_back(name);
    }
    const run_result all = run_program(together.path(), names, {{"NO_COLOR", "1"}});
    // ASSERT ends the test here, as comparing folders means little after a failed joint run.
    ASSERT_EQ(all.exit_code, 0) << all.err;
    std::string lines;
    for (const auto& [name, bytes] : inputs) {
        temp_folder alone;
        write_bytes(alone / name, bytes);
        const run_result one = run_program(alone.path(), {name}, {{"NO_COLOR", "1"}});
        ASSERT_EQ(one.exit_code, 0) << one.err;
        const std::size_t line = one.out.find("Processing:");
        // Takes the result line with its newline, leaving out the banner and the summary, whose
        // count differs between the runs.
        lines += one.out.substr(line, one.out.find('\n', line) + 1 - line);
        const std::string stem = fs::path(name).stem().string();
        const std::set<std::string> written = folder_names(alone / "decode_png" / stem);
        // The loop below visits only files of the single run, so this check is what catches an
        // extra file in the joint one.
        EXPECT_EQ(written, folder_names(together / "decode_png" / stem)) << name;
        for (const std::string& file : written) {
            EXPECT_EQ(file_text(alone / "decode_png" / stem / file), file_text(together / "decode_png" / stem / file))
                << name << ": " << file;
        }
    }
    // Looks for all the result lines as one unbroken block, so a changed order or text slipped
    // between two files fails the test.
    EXPECT_NE(all.out.find(lines), std::string::npos) << all.out;
}

}  // namespace
}  // namespace e2e
