// Inputs the fuzzer once failed on, and its seeds, run through the same
// in-memory path as the fuzz target: each must end in a picture, a reported
// error or bad_alloc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "convert/prepare_picture.hpp"
#include "convert/memory_budget.hpp"
#include "library/picture_library.hpp"
#include "png_output/png_output.hpp"
#include "thumbnailer/make_thumbnail.hpp"

using namespace vexlora::detail;

namespace {

namespace fs = std::filesystem;

// __FILE__ is the path the compiler was given, so the inputs are looked up in the source tree,
// which must still be there when the test runs.
const fs::path source_folder = fs::path(__FILE__).parent_path();

std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> files;
    // With an error code, opening a folder that does not exist yields no entries instead of
    // throwing, so that folder simply adds no files.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting keeps the order of inputs the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// The seed corpus too, so the test checks something even while no input is kept.
std::vector<fs::path> regression_inputs() {
    std::vector<fs::path> files = files_in(source_folder / "regression_inputs");
    const std::vector<fs::path> seeds = files_in(source_folder / ".." / ".." / "fuzz" / "corpus");
    files.insert(files.end(), seeds.begin(), seeds.end());
    return files;
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool reported_error(const console_log& log) {
    // Searching from position 0 only makes this a prefix test, so the mark further inside a piece
    // does not count.
    return std::any_of(log.pieces.begin(), log.pieces.end(),
                       [](const console_piece& piece) { return piece.text.rfind("[ER]", 0) == 0; });
}

bool is_png(const std::vector<std::uint8_t>& png) {
    const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size test comes first because std::equal reads eight bytes of png; being strict, it also
    // rejects a bare signature.
    return png.size() > signature.size() && std::equal(signature.begin(), signature.end(), png.begin());
}

void convert_in_memory(const std::vector<std::uint8_t>& file, int scale) {
    memory_budget budget;
    budget.total = std::uint64_t{512} << 20;
    console_log log;
    try {
        // Declared inside the try block, the reservation is destroyed on every way out, exceptions
        // included, before the budget is checked below.
        memory_reservation reservation;
        const std::optional<prepared_picture> picture = prepare_picture(file, scale, budget, reservation, log);
        if (!picture) {
            EXPECT_TRUE(reported_error(log)) << "failed without saying why";
        } else if (picture->pixels.width != 0 && picture->pixels.height != 0) {
            // A picture with a zero side is a valid outcome but is not passed to the encoder.
            EXPECT_TRUE(is_png(encode_png(picture->pixels)));
        }
    } catch (const std::bad_alloc&) {
        // The designed way out for a header that asks for too much memory.
    } catch (const std::exception& error) {
        // Caught here so that one bad input is recorded as a failure and the remaining ones still
        // run.
        ADD_FAILURE() << "exception: " << error.what();
    }
    EXPECT_EQ(budget.in_use, 0U) << "memory reservation not given back";
}

// The other front ends' paths: a thumbnail under a small memory cap, and every frame.
void thumbnail_and_frames(const std::vector<std::uint8_t>& file) {
    const thumbnail_result thumbnail = make_thumbnail(file, 37, std::uint64_t{16} << 20);
    EXPECT_TRUE(thumbnail.picture.has_value() || !thumbnail.error.empty()) << "no thumbnail and no reason";
    note_list notes;
    std::optional<picture_frames> frames = open_frames(file, notes);
    if (!frames) {
        EXPECT_TRUE(has_error(notes)) << "no frames and no reason";
        return;
    }
    // Past 16 MiB only the opening is tested; no frame is decoded.
    if (frames_memory_need(*frames) > (std::uint64_t{16} << 20)) {
        return;
    }
    // The work is done in the condition. At most 300 frames are taken, which bounds the time spent
    // on one input, and a false result just ends the loop.
    for (std::size_t i = 0; i < 300 && next_frame(*frames, notes); ++i) {
    }
}

TEST(FuzzRegression, EveryInputEndsNormallyAtBothScales) {
    const std::vector<fs::path> files = regression_inputs();
    ASSERT_FALSE(files.empty()) << "no inputs under " << source_folder;
    for (const fs::path& path : files) {
        const std::vector<std::uint8_t> bytes = read_bytes(path);
        // An unreadable file would come back as too few bytes, and the test would then quietly
        // check the wrong input.
        ASSERT_EQ(bytes.size(), fs::file_size(path)) << path;
        for (const int scale : {1, 2}) {
            // The helpers' messages do not name the input, so the trace adds the file and scale to
            // each failure.
            SCOPED_TRACE(path.filename().string() + " at scale " + std::to_string(scale));
            convert_in_memory(bytes, scale);
        }
        SCOPED_TRACE(path.filename().string() + " as a thumbnail and frames");
        thumbnail_and_frames(bytes);
    }
}

}  // namespace
