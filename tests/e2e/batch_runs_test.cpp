// Whole runs of the program: choice of files, progress lines, results,
// summaries, the help screen and the exit status.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/e2e_common.hpp"

namespace e2e {
namespace {

// An unset variable counts as empty and so as not windows; only the exact text "windows" makes the
// posix_only cases below drop out.
bool windows_paths() { return env_value("VEXLORA_PATH_STYLE").value_or("") == "windows"; }

// Having nothing to convert is not a failure: the help takes the place of the summary, the status
// stays 0, and the output folder is there although nothing is written to it.
TEST(BatchRun, NoArgumentsInFolderWithoutPicturesShowsHelpAndLeavesEmptyOutputFolder) {
    temp_folder dir;
    const run_result run = run_program(dir.path(), {});
    console_script expected;
    expected.banner().help();
    expect_run(run, expected, 0);
    EXPECT_TRUE(fs::is_directory(dir / "decode_png"));
    EXPECT_TRUE(fs::is_empty(dir / "decode_png"));
}

TEST(BatchRun, FolderScanConvertsIlbmAndIffOfAnyCase) {
    temp_folder dir;
    const fixture::picture a = small_picture(1);
    const fixture::picture b = small_picture(2);
    write_picture(dir / "a.ilbm", a);
    write_picture(dir / "B.IFF", b);
    const run_result run = run_program(dir.path(), {});

    console_script expected;
    expected.banner();
    // The order of a scan is asked of listing_order for this very folder, not written down as
    // alphabetical, so the script holds whatever order the file system lists.
    for (const std::string& name : listing_order(dir.path(), {"a.ilbm", "B.IFF"})) {
        // The first argument of converted is true for a file named on the command line and false
        // for one found by the scan; the second is the scale.
        expected.progress(name).converted(false, 1);
    }
    expected.summary(2, 0);
    expect_run(run, expected, 0);
    EXPECT_TRUE(png_shows(dir / "decode_png/a.png", a));
    EXPECT_TRUE(png_shows(dir / "decode_png/B.png", b));
}

TEST(BatchRun, FolderScanSkipsOtherExtensionsFoldersAndDotOnlyNames) {
    // The second round leaves only the skipped entries, so a scan that took even one of them would
    // print its progress line instead of the help.
    for (const bool with_picture : {true, false}) {
        SCOPED_TRACE(with_picture ? "with good.ilbm" : "skipped entries only");
        temp_folder dir;
        // Every skipped file holds a valid picture, so taking it would show.
        write_picture(dir / "pic.lbm", small_picture());
        // For std::filesystem a leading dot does not begin an extension: ".iff" is all stem, with
        // an empty extension.
        write_picture(dir / ".iff", small_picture());
        // Only the last extension counts, and here that is .bak.
        write_picture(dir / "pic.iff.bak", small_picture());
        // The folder bears a picture's extension and holds a real picture, so this catches both
        // taking the folder as a file and descending into it.
        fs::create_directory(dir / "x.iff");
        write_picture(dir / "x.iff" / "inner.iff", small_picture());
        if (with_picture) {
            write_picture(dir / "good.ilbm", small_picture(4));
        }
        const run_result run = run_program(dir.path(), {});

        console_script expected;
        expected.banner();
        if (with_picture) {
            expected.progress("good.ilbm").converted(false, 1).summary(1, 0);
        } else {
            expected.help();
        }
        expect_run(run, expected, 0);
        const std::set<std::string> pngs = with_picture ? std::set<std::string>{"good.png"} : std::set<std::string>{};
        EXPECT_EQ(folder_names(dir / "decode_png"), pngs);
    }
}

TEST(BatchRun, SingleNamedFileGetsOneFileSummary) {
    temp_folder dir;
    const fixture::picture picture = small_picture(3);
    write_picture(dir / "one.iff", picture);
    // A second picture in the folder must not be touched when a file is named.
    write_picture(dir / "other.iff", small_picture());
    const run_result run = run_program(dir.path(), {"one.iff"});
    console_script expected;
    expected.banner().progress("one.iff").converted(true, 1).summary(1, 0);
    expect_run(run, expected, 0);
    EXPECT_TRUE(png_shows(dir / "decode_png/one.png", picture));
    // Comparing the whole set of names, not just looking for one.png, is what proves that
    // other.iff was left alone.
    EXPECT_EQ(folder_names(dir / "decode_png"), std::set<std::string>{"one.png"});
}

// One command line and what it should lead to. When scan is true, named is left empty and the
// expected files come from the folder instead.
struct flag_case {
    const char* label;
    std::vector<std::string> args;
    bool scan;                          // the folder scan runs
    std::vector<std::string> named;     // otherwise these, in this order
    int scale;
};

// Reading stops at the first -h or --help: {"a.ilbm", "-h", "b.ilbm"} leaves a.ilbm as the only
// named file, while {"-h", "a.ilbm"} leaves none, so the folder is scanned and both pictures
// convert. The help screen itself appears in no case, because the folder has pictures. A -y seen
// before the stop still counts, and a second one does not double again: the scale stays 2.
TEST(BatchRun, OptionsAndHelpFlagsChooseFilesAndScale) {
    const std::vector<flag_case> cases = {
        {"-y alone scans doubled", {"-y"}, true, {}, 2},
        {"-h alone scans", {"-h"}, true, {}, 1},
        {"--help alone scans", {"--help"}, true, {}, 1},
        {"-h ends the arguments", {"a.ilbm", "-h", "b.ilbm"}, false, {"a.ilbm"}, 1},
        {"-h first scans", {"-h", "a.ilbm"}, true, {}, 1},
        {"-y before -h still doubles", {"-y", "--help", "a.ilbm"}, true, {}, 2},
        {"-y after a file, twice", {"b.ilbm", "-y", "-y"}, false, {"b.ilbm"}, 2},
        {"named files keep their order", {"b.ilbm", "a.ilbm"}, false, {"b.ilbm", "a.ilbm"}, 1},
    };
    const fixture::picture a = small_picture(5);
    const fixture::picture b = small_picture(6);
    for (const flag_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_folder dir;
        write_picture(dir / "a.ilbm", a);
        write_picture(dir / "b.ilbm", b);
        const run_result run = run_program(dir.path(), c.args);

        const std::vector<std::string> files = c.scan ? listing_order(dir.path(), {"a.ilbm", "b.ilbm"}) : c.named;
        console_script expected;
        expected.banner();
        std::set<std::string> pngs;
        for (const std::string& name : files) {
            expected.progress(name).converted(!c.scan, c.scale);
            // Taking one character as the stem works only while the pictures here have one-letter
            // names: "a.ilbm" gives "a.png".
            pngs.insert(name.substr(0, 1) + ".png");
        }
        expected.summary(files.size(), 0);
        expect_run(run, expected, 0);
        EXPECT_EQ(folder_names(dir / "decode_png"), pngs);
        // Pixels are compared just for the PNGs this case should make; that the others are absent
        // is already settled by the comparison of names above.
        if (pngs.count("a.png") != 0) {
            EXPECT_TRUE(png_shows(dir / "decode_png/a.png", a, c.scale));
        }
        if (pngs.count("b.png") != 0) {
            EXPECT_TRUE(png_shows(dir / "decode_png/b.png", b, c.scale));
        }
    }
}

TEST(BatchRun, NamedPathsInOtherFoldersShowOnlyTheFileName) {
    temp_folder dir;
    temp_folder elsewhere;
    const fixture::picture in_sub = small_picture(7);
    const fixture::picture far = small_picture(1);
    fs::create_directory(dir / "sub");
    write_picture(dir / "sub" / "near.iff", in_sub);
    write_picture(elsewhere / "far.ilbm", far);
    // The first path is relative to the working directory of the run; the second lies in an
    // unrelated folder and is passed in the form the program can open.
    const run_result run = run_program(dir.path(), {"sub/near.iff", path_as_program_sees_it(elsewhere / "far.ilbm")});
    console_script expected;
    expected.banner().progress("near.iff").converted(true, 1).progress("far.ilbm").converted(true, 1).summary(2, 0);
    expect_run(run, expected, 0);
    // The output folder belongs to the working directory, not to the input's folder.
    EXPECT_TRUE(png_shows(dir / "decode_png/near.png", in_sub));
    EXPECT_TRUE(png_shows(dir / "decode_png/far.png", far));
    EXPECT_FALSE(fs::exists(dir / "sub" / "decode_png"));
    EXPECT_FALSE(fs::exists(elsewhere / "decode_png"));
}

// The lengths sit around the limit of 30: 29 characters still get one space, 30 get none, and 31
// and 40 run straight into the result without being cut.
TEST(BatchRun, NamesArePaddedToThirtyAndLongerOnesPrintedWhole) {
    const std::vector<std::string> names = {
        "a.iff",
        std::string(24, 'p') + ".ilbm",   // 29 characters
        std::string(25, 'q') + ".ilbm",   // 30
        std::string(26, 'r') + ".ilbm",   // 31
        std::string(36, 's') + ".iff",    // 40
    };
    temp_folder dir;
    console_script expected;
    expected.banner();
    for (const std::string& name : names) {
        write_picture(dir / name, small_picture());
        expected.progress(name).converted(true, 1);
    }
    expected.summary(names.size(), 0);
    const run_result run = run_program(dir.path(), names);
    expect_run(run, expected, 0);
    // The rule itself, spelled out once for the 40-character name.
    EXPECT_NE(run.out.find("Processing:  " + names[4] + "[OK]  \n"), std::string::npos);
    // "a.iff" has 5 characters, so 25 spaces fill the column to 30. These literal checks do not
    // lean on console_script, which would otherwise be the only statement of the padding.
    EXPECT_NE(run.out.find("Processing:  a.iff" + std::string(25, ' ') + "[OK]  \n"), std::string::npos);
}

TEST(BatchRun, NamesArePaddedByCharactersNotBytes) {
    if (under_runner()) {
        GTEST_SKIP() << "the runner's locale decides how a UTF-8 argument arrives";
    }
    // A hex escape takes in every hex digit that follows, so the characters after \xA9 and \xAC
    // matter: "_" and "." end them, where a letter from a to f would be swallowed.
    const std::string name = "caf\xC3\xA9_\xE2\x82\xAC.iff";  // "café_€.iff": 10 characters, 13 bytes
    temp_folder dir;
    write_picture(dir / name, small_picture());
    const run_result run = run_program(dir.path(), {name});
    // 30 less 10 characters leaves 20 spaces; padding by the 13 bytes would leave 17.
    EXPECT_NE(run.out.find("Processing:  " + name + std::string(20, ' ') + "[OK]  \n"), std::string::npos) << run.out;
}

struct missing_case {
    const char* label;
    std::vector<std::string> args;   // "good.ilbm" exists as a picture, "x.iff" as a folder
    bool posix_only;                 // the argument's text is shown as typed, with its slashes
};

// An input that cannot be found gets its own message and no progress line, does not stop the files
// after it, and turns the exit status to 1 even when others convert.
TEST(BatchRun, NamedFilesThatAreMissingOrFoldersAreReportedAndFailTheRun) {
    const std::vector<missing_case> cases = {
        {"missing then good", {"missing.ilbm", "good.ilbm"}, false},
        {"good then missing", {"good.ilbm", "missing.ilbm"}, false},
        {"a folder is not found", {"x.iff"}, false},
        {"everything missing", {"gone.iff", "x.iff"}, false},
        {"-Y is a file name", {"-Y"}, false},
        {"quote and backslash are escaped", {"we\"ird\\name.ilbm", "good.ilbm"}, true},
        {"path shown as joined, not normalised", {"sub/../lost.ilbm"}, true},
        {"absolute path", {"/nonexistent-vexlora-folder/pic.iff"}, true},
    };
    const fixture::picture good = small_picture(2);
    for (const missing_case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.posix_only && windows_paths()) {
            continue;
        }
        temp_folder dir;
        write_picture(dir / "good.ilbm", good);
        // This folder exists, so "x.iff" checks that a folder given by name is reported just like
        // a missing file.
        fs::create_directory(dir / "x.iff");
        fs::create_directory(dir / "sub");
        const run_result run = run_program(dir.path(), c.args);

        console_script expected;
        expected.banner();
        std::size_t converted = 0;
        std::size_t failed = 0;
        // The script is worked out from the arguments in their order: good.ilbm is the one that
        // converts, and anything else must be reported as not found.
        for (const std::string& arg : c.args) {
            if (arg == "good.ilbm") {
                expected.progress(arg).converted(true, 1);
                ++converted;
            } else {
                // A relative argument is joined to the working folder as it stands, so
                // "sub/../lost.ilbm" keeps its ".." in the message; an absolute one is shown
                // alone. front() needs each argument in the table to be non-empty.
                const fs::path shown = arg.front() == '/' ? fs::path(arg) : dir.path() / arg;
                expected.not_found(quoted_path(shown));
                ++failed;
            }
        }
        // One conversion is enough for a summary: "missing.ilbm", "good.ilbm" ends in 1 converted
        // and 1 failed. With none, as for "gone.iff", "x.iff", the help is printed instead.
        if (converted != 0) {
            expected.summary(converted, failed);
        } else {
            expected.help();
        }
        // The status is a fixed 1 because each case has at least one missing input; a case without
        // one would need another value.
        expect_run(run, expected, 1);
        EXPECT_EQ(folder_names(dir / "decode_png").size(), converted);
    }
}

struct shared_output_case {
    const char* label;
    std::vector<std::string> files;  // each a picture of its own, sub/ made for them
    std::vector<std::string> args;   // none: the folder scan
    bool posix_only;                 // names that only a case-sensitive file system holds apart
};

// Two inputs of one run that write one PNG: the later says so before its result, naming the PNG,
// and its picture is the one kept, as before; inputs of other PNGs, and missing files, say nothing.
TEST(BatchRun, InputsWritingTheSamePngAreNamedOnTheLater) {
    const std::vector<shared_output_case> cases = {
        {"two extensions of one stem", {"sky.iff", "sky.lbm"}, {"sky.iff", "sky.lbm"}, false},
        {"another folder, and a file named twice",
         {"sky.iff", "sub/sky.ilbm", "moon.iff"},
         {"sky.iff", "sub/sky.ilbm", "moon.iff", "sky.iff"},
         false},
        {"a missing file writes nothing", {"sky.iff", "sky.lbm"}, {"sky.iff", "sky.ilbm", "sky.lbm"}, false},
        {"stems that differ in case only", {"sky.iff", "Sky.iff"}, {"sky.iff", "Sky.iff"}, true},
        {"the folder scan", {"sky.iff", "sky.ILBM", "moon.iff", "sky.IFF", "sky.lbm"}, {}, true},
        {"the folder scan, no two alike", {"sky.iff", "Sky.ilbm", "moon.iff"}, {}, true},
    };
    for (const shared_output_case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.posix_only && windows_paths()) {
            continue;
        }
        temp_folder dir;
        fs::create_directory(dir / "sub");
        std::map<std::string, fixture::picture> pictures;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            // Numbering from 1 gives each file a picture of its own, so the pixels of a shared PNG
            // tell which input wrote it last.
            pictures[c.files[i]] = small_picture(static_cast<std::uint32_t>(i + 1));
            write_picture(dir / c.files[i], pictures[c.files[i]]);
        }
        const run_result run = run_program(dir.path(), c.args);

        const bool named = !c.args.empty();
        std::vector<std::string> inputs = c.args;
        if (!named) {
            std::set<std::string> scanned;
            for (const std::string& file : c.files) {
                std::string extension = fs::path(file).extension().string();
                // The scan matches extensions in any case, so "sky.ILBM" and "sky.IFF" stay in and
                // "sky.lbm" drops out. The lambda takes unsigned char because std::tolower is
                // undefined for negative values other than EOF.
                std::transform(extension.begin(), extension.end(), extension.begin(),
                               [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
                if (extension == ".iff" || extension == ".ilbm") {
                    scanned.insert(file);
                }
            }
            inputs = listing_order(dir.path(), scanned);
        }
        console_script expected;
        expected.banner();
        std::map<std::string, std::string> last_writer;  // PNG name: the input whose picture it holds
        std::size_t converted = 0;
        std::size_t failed = 0;
        for (const std::string& input : inputs) {
            // The map is keyed by the input as typed, sub/ included, so a name not in it is a
            // missing file. Such an input must not reach last_writer, or the next one of that stem
            // would wrongly be expected to announce a shared PNG.
            if (pictures.count(input) == 0) {
                expected.not_found(quoted_path(dir.path() / input));
                ++failed;
                continue;
            }
            // The folder of the input plays no part: "sky.iff" and "sub/sky.ilbm" both become
            // "sky.png".
            const std::string png = fs::path(input).stem().string() + ".png";
            expected.progress(fs::path(input).filename().string());
            // The notice comes between the progress line and the result. For sky.iff,
            // sub/sky.ilbm, moon.iff, sky.iff it is expected at the second and the fourth input,
            // and sky.png ends up with the picture of sky.iff.
            if (last_writer.count(png) != 0) {
                expected.same_output("PNG", quoted_path(dir.path() / "decode_png" / png));
            }
            expected.converted(named, 1);
            last_writer[png] = input;
            ++converted;
        }
        // The count is of inputs, not of PNGs: the four inputs of that example count as 4
        // converted though only two PNGs remain.
        expected.summary(converted, failed);
        expect_run(run, expected, failed == 0 ? 0 : 1);
        for (const auto& [png, input] : last_writer) {
            EXPECT_TRUE(png_shows(dir / "decode_png" / png, pictures[input])) << png;
        }
    }
}

TEST(BatchRun, NamedFileIsConvertedWhateverItsExtensionAndFailsOnContent) {
    temp_folder dir;
    write_bytes(dir / "notes.txt", fixture::text("shopping list: milk, eggs\n"));
    const run_result run = run_program(dir.path(), {"notes.txt"});
    console_script expected;
    // A file that exists but cannot be decoded still ends in a summary, 0 converted and 1 failed,
    // unlike a run whose inputs are all missing, which ends in the help.
    expected.banner().progress("notes.txt").error("[ER] FORM signature not found.\n").summary(0, 1);
    expect_run(run, expected, 1);
    EXPECT_TRUE(fs::is_empty(dir / "decode_png"));
}

// The scan passes over .lbm, but naming the file is enough: the extension filter applies to the
// scan alone.
TEST(BatchRun, NamedPictureWithOtherExtensionConverts) {
    temp_folder dir;
    const fixture::picture picture = small_picture(3);
    write_picture(dir / "pic.lbm", picture);
    const run_result run = run_program(dir.path(), {"pic.lbm"});
    console_script expected;
    expected.banner().progress("pic.lbm").converted(true, 1).summary(1, 0);
    expect_run(run, expected, 0);
    EXPECT_TRUE(png_shows(dir / "decode_png/pic.png", picture));
}

TEST(BatchRun, FailuresAmongSuccessesAreCountedInTheSummary) {
    temp_folder dir;
    const fixture::picture picture = small_picture(4);
    write_picture(dir / "fine.iff", picture);
    write_bytes(dir / "empty.iff", {});
    // The FORM signature is present here but its type is not a picture's, so this file gets past
    // the check that stops the empty one and fails with the second message.
    write_bytes(dir / "broken.iff", fixture::form("8SVX", {}));
    const run_result run = run_program(dir.path(), {"-y"});

    console_script expected;
    expected.banner();
    for (const std::string& name : listing_order(dir.path(), {"fine.iff", "empty.iff", "broken.iff"})) {
        expected.progress(name);
        if (name == "fine.iff") {
            expected.converted(false, 2);
        } else if (name == "empty.iff") {
            expected.error("[ER] FORM signature not found.\n");
        } else {
            expected.error("[ER] Expected ILBM type after FORM.\n");
        }
    }
    expected.summary(1, 2);
    expect_run(run, expected, 1);
    EXPECT_TRUE(png_shows(dir / "decode_png/fine.png", picture, 2));
    // A failed input leaves no PNG behind, not even an empty one.
    EXPECT_EQ(folder_names(dir / "decode_png"), std::set<std::string>{"fine.png"});
}

// The run ends right after the banner, before any progress line or summary, whether the files are
// named or scanned.
TEST(BatchRun, FileInPlaceOfOutputFolderStopsTheRunAtStartUp) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named file" : "folder scan");
        temp_folder dir;
        write_picture(dir / "a.ilbm", small_picture());
        write_bytes(dir / "decode_png", fixture::text("not a folder"));
        const run_result run = run_program(dir.path(), named ? std::vector<std::string>{"a.ilbm"}
                                                              : std::vector<std::string>{});
        console_script expected;
        expected.banner()
            .error("[ERROR] The output folder is blocked by a file of the same name: " +
                   quoted_path(dir / "decode_png") + "\n")
            .out("         Press Enter to close...\n", colour::gray);
        expect_run(run, expected, 1);
        EXPECT_TRUE(fs::is_regular_file(dir / "decode_png"));
        // "not a folder" is 12 bytes long, so the blocking file was neither emptied nor replaced
        // by something of another length.
        EXPECT_EQ(fs::file_size(dir / "decode_png"), 12U);
    }
}

TEST(BatchRun, ExistingOutputFolderIsKept) {
    temp_folder dir;
    fs::create_directory(dir / "decode_png");
    write_bytes(dir / "decode_png" / "keep.txt", fixture::text("mine"));
    const fixture::picture picture = small_picture(5);
    write_picture(dir / "pic.ilbm", picture);
    const run_result run = run_program(dir.path(), {});
    console_script expected;
    expected.banner().progress("pic.ilbm").converted(false, 1).summary(1, 0);
    expect_run(run, expected, 0);
    // The extra parentheses keep the comma between the two names from splitting the macro's
    // argument; the sets of one name above need none.
    EXPECT_EQ(folder_names(dir / "decode_png"), (std::set<std::string>{"keep.txt", "pic.png"}));
    EXPECT_TRUE(png_shows(dir / "decode_png/pic.png", picture));
}

}  // namespace
}  // namespace e2e
