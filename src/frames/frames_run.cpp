/*
 * Turns each input into a folder of numbered PNGs and a script that plays them. run_frames takes
 * the jobs in order; submit_frames decodes on the calling thread and hands each image to the pool,
 * whose tasks write the PNGs. The threads share the memory budget, reserved before each decode,
 * and each input's file_result, whose mutex guards the count of pending frames and the first write
 * failure. Results wait in a queue and are shown from its front once nothing of theirs is pending,
 * so files may overlap in work but not in output.
 */
#include "frames/frames_run.hpp"

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/batch_runner.hpp"
#include "app/jobs.hpp"
#include "console/console.hpp"
#include "console/text.hpp"
#include "convert/convert_file.hpp"
#include "convert/double_rows.hpp"
#include "convert/file_bytes.hpp"
#include "convert/memory_budget.hpp"
#include "convert/render_notes.hpp"
#include "frames/ffconcat.hpp"
#include "frames/frame_pool.hpp"
#include "png_output/png_output.hpp"
#include "vexlora/vexlora.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t program_reserve = std::uint64_t{64} << 20;
constexpr std::uint64_t per_thread_reserve = std::uint64_t{80} << 20;

// One input's output, kept until the files before it are shown.
struct file_result {
    // Used by the calling thread alone, as are `frames` and `converted`; the pool's tasks touch
    // only the members the mutex guards.
    console_log log;
    std::mutex mutex;
    // Frames submitted whose tasks have not ended.
    std::size_t pending = 0;
    fs::path write_failure;  // the first PNG that could not be written
    std::size_t frames = 0;
    bool converted = false;
};

// One pool and one budget serve all inputs, so frames of several files can be in flight under the
// same limit.
struct run_state {
    frame_pool pool;
    memory_budget budget;
    int scale = 1;
    fs::path output_dir;
};

bool has_frames_extension(const fs::path& name) {
    const std::string extension = ascii_lower(path_text(name.extension()));
    return extension == ".ilbm" || extension == ".iff" || extension == ".anim";
}

// Bytes to reserve for one frame in flight. RGB takes 3 bytes a pixel, counted twice to leave room
// for the decoded image beside its doubled copy; 320 x 200 at scale 2 gives 320 * 400 * 3 * 2 =
// 768000, plus the encoder's peak.
std::uint64_t frame_memory(std::uint32_t width, std::uint32_t height, int scale) {
    const std::uint64_t shown_height = std::uint64_t{height} * static_cast<std::uint64_t>(scale);
    return std::uint64_t{width} * shown_height * 3 * 2 + png_encoder_peak_bytes(width, shown_height);
}

// Runs in a pool task, so a failure is recorded in the result for show_result to report and not
// logged here.
void write_frame(const fs::path& path, vexlora_image* image, int scale, file_result& result) {
    rgb_rows pixels =
        packed_rgb(vexlora_image_pixels(image), vexlora_image_width(image), vexlora_image_height(image));
    // Stands outside the branch so that the bytes given to packed_rgb live until the file is
    // written.
    byte_buffer doubled;
    if (scale == 2) {
        doubled = double_rows(pixels);
        pixels = packed_rgb(doubled.data(), pixels.width, pixels.height * 2);
    }
    if (write_png_file(path, pixels) != png_write_result::written) {
        const std::lock_guard lock(result.mutex);
        // Keeps the first failure reported, which with several workers need not be that of the
        // lowest frame number.
        if (result.write_failure.empty()) {
            result.write_failure = path;
        }
    }
}

// Writes the script beside the frames through a temporary file, as the PNGs are written.
struct script_file {
    fs::path path;
    fs::path temporary;
    std::ofstream out;
};

std::optional<script_file> open_script(const fs::path& folder, const std::string& stem) {
    // The stem "ship" gives ship.ffconcat and, until close_script renames it, ship.ffconcat.part.
    script_file script{folder / path_of_text(stem + ".ffconcat"), folder / path_of_text(stem + ".ffconcat.part"), {}};
    script.out.open(script.temporary, std::ios::binary | std::ios::trunc);
    if (!script.out) {
        return std::nullopt;
    }
    script.out << ffconcat_start();
    return script;
}

// Closing comes before the check because it flushes the last buffered text, and that write can
// fail too; the stream also remembers any earlier failure. The final name appears only after a
// complete write. Otherwise the temporary file is removed, and an error in removing it changes
// nothing, since the answer is already false.
bool close_script(script_file& script) {
    script.out.close();
    std::error_code error;
    if (!script.out.fail()) {
        fs::rename(script.temporary, script.path, error);
        if (!error) {
            return true;
        }
    }
    fs::remove(script.temporary, error);
    return false;
}

// Decodes every frame here and hands each to the pool to be encoded and written.
bool submit_frames(const batch_job& job, run_state& run, file_result& result) {
    console_log& log = result.log;
    const std::optional<byte_buffer> bytes = read_file_bytes(job.path, run.budget.total, log);
    if (!bytes) {
        return false;
    }
    const std::shared_ptr<vexlora_picture> picture(vexlora_picture_new(), vexlora_picture_free);
    if (!picture) {
        throw std::bad_alloc();
    }
    // The run's own budget, which counts the encoder too, is the only limit.
    const vexlora_limits unlimited{0, 0};
    const bool opened = vexlora_open(picture.get(), bytes->data(), bytes->size(), &unlimited, 0, 0) == VEXLORA_OK;
    std::size_t shown = 0;
    // Shown whether or not the open succeeded, so that the reason for a failure is printed as
    // well.
    render_notes(vexlora_picture_notes(picture.get()), shown, picture, log);
    vexlora_frames* reader = nullptr;
    if (!opened || vexlora_frames_open(picture.get(), &reader) != VEXLORA_OK) {
        // `shown` already stands past the notes printed above, so this adds only those that came
        // since.
        render_notes(vexlora_picture_notes(picture.get()), shown, picture, log);
        return false;
    }
    // The reader keeps its picture, whose notes its lines may still be made from.
    const std::shared_ptr<vexlora_frames> frames(reader, [picture](vexlora_frames* done) { vexlora_frames_free(done); });
    const vexlora_notes* frame_notes = vexlora_frames_notes(frames.get());
    std::size_t frames_shown = 0;
    render_notes(frame_notes, frames_shown, frames, log);
    const std::uint32_t width = vexlora_width(picture.get());
    const std::uint32_t height = vexlora_height(picture.get());
    // Checked with the scaled height, before any memory is reserved or any folder made.
    if (!png_fits_encoder(width, std::uint64_t{height} * static_cast<std::uint64_t>(run.scale))) {
        say_err(log,
                "[ER] Image too large for PNG: " + std::to_string(width) + " x " +
                    std::to_string(std::uint64_t{height} * static_cast<std::uint64_t>(run.scale)) + ".\n",
                colors::bright_red);
        return false;
    }
    memory_reservation decoding;
    // The file's bytes are counted as well, as they stay loaded while the frames are decoded.
    const std::uint64_t decode_need = vexlora_frames_memory_need(frames.get(), VEXLORA_RGB8) + bytes->size();
    if (!reserve_memory(run.budget, decode_need)) {
        throw std::bad_alloc();
    }
    // Filled in only once the budget has granted the amount, so the throw above leaves the
    // reservation unset.
    decoding.budget = &run.budget;
    decoding.amount = decode_need;

    const std::string stem = path_text(job.path.stem());
    const fs::path folder = run.output_dir / job.path.stem();
    // Stays empty until the first frame has decoded; if it is still empty after the loop, no frame
    // came and the file fails.
    std::optional<script_file> script;
    // Names are made before the last frame is known: their digits follow the most there can be.
    const std::size_t most = vexlora_frames_count(frames.get());
    const std::uint64_t per_frame = frame_memory(width, height, run.scale);
    std::size_t given = 0;
    while (true) {
        if (!reserve_memory(run.budget, per_frame)) {
            throw std::bad_alloc();
        }
        // Shared because std::function needs a callable it can copy, and every copy must stand for
        // the same one reservation.
        auto held = std::make_shared<memory_reservation>();
        held->budget = &run.budget;
        held->amount = per_frame;
        vexlora_image* decoded = nullptr;
        vexlora_duration duration{0, 1};
        const vexlora_status status = vexlora_frames_next_image(frames.get(), VEXLORA_RGB8, &decoded, &duration);
        render_notes(frame_notes, frames_shown, frames, log);
        // Any other status ends the loop, after the notes of that last call are shown. Frames
        // already given to the pool are kept.
        if (status != VEXLORA_OK) {
            break;
        }
        const std::shared_ptr<vexlora_image> image(decoded, vexlora_image_free);
        // Both early returns in here come before anything is submitted, so they leave no task
        // pending.
        if (given == 0) {
            // The folder is made only for a picture that decodes and has pixels to write.
            if (width == 0 || height == 0) {
                say_no_pixels(log);
                return false;
            }
            std::error_code error;
            fs::create_directories(folder, error);
            script = error ? std::nullopt : open_script(folder, stem);
            if (!script) {
                say_write_failed(folder / path_of_text(stem + ".ffconcat"), log);
                return false;
            }
        }
        script->out << ffconcat_entry(stem, given, most, duration);
        {
            // The count goes up before the task is submitted, because the task may end first and
            // would lower it below zero. The lock must be released by then: with no worker threads
            // submit_task runs the task right here, and the task locks the same mutex.
            const std::lock_guard lock(result.mutex);
            ++result.pending;
        }
        const fs::path path = folder / path_of_text(frame_file_name(stem, given, most));
        const int scale = run.scale;
        // The task holds `result` by reference, so the result has to outlive it; run_frames keeps
        // it queued until `pending` is zero. `mutable` lets the task reset its own copies.
        submit_task(run.pool, [path, image = image, held, scale, &result]() mutable {
            write_frame(path, image.get(), scale, result);
            // The image goes before its reservation, and the loop's own copies end in that order
            // too, so the amount stays reserved for as long as the pixels exist.
            image.reset();
            held.reset();
            const std::lock_guard lock(result.mutex);
            --result.pending;
        });
        ++given;
    }
    if (!script) {
        return false;
    }
    // `given` is now the number of frames, so the ending repeats the last file, given - 1.
    script->out << ffconcat_ending(stem, given, most);
    // The script can be complete while PNGs are still being written; their failures surface later,
    // in show_result.
    if (!close_script(*script)) {
        say_write_failed(script->path, log);
        return false;
    }
    result.frames = given;
    return true;
}

void start_file(const batch_job& job, bool repeats_folder, run_state& run, file_result& result) {
    say_out(result.log, "Processing:  ", colors::gray);
    say_out(result.log, padded_name(job.name));
    if (repeats_folder) {
        say_same_output("folder", run.output_dir / job.path.stem(), result.log);
    }
    // An exception becomes a line in this file's log and leaves `converted` false, so the run goes
    // on with the next file. Frames submitted before it still finish.
    try {
        result.converted = submit_frames(job, run, result);
    } catch (const std::exception& error) {
        say_err(result.log, std::string("[EX] Exception: ") + error.what() + "\n", colors::bright_red);
    }
}

// Takes the lock because workers lower the count while the calling thread asks.
bool finished(file_result& result) {
    const std::lock_guard lock(result.mutex);
    return result.pending == 0;
}

// Once its frames are written: the result line, and the file's output in input order.
void show_result(file_result& result, run_counts& counts) {
    // Read without the lock: show_result is called only after finished() saw no pending frame, so
    // no task is left to write it. One unwritten PNG is enough to make the whole file count as
    // failed.
    if (result.converted && !result.write_failure.empty()) {
        say_write_failed(result.write_failure, result.log);
        result.converted = false;
    }
    if (result.converted) {
        say_out(result.log, "[OK] ", colors::bright_green);
        say_out(result.log, std::to_string(result.frames) + (result.frames == 1 ? " frame\n" : " frames\n"));
    }
    write_pieces(result.log.pieces);
    count_result(result.converted, counts);
}

void print_summary(const run_counts& counts, console_log& log) {
    say_out(log, separator_line);
    if (counts.failed == 0) {
        say_out(log, "SUCCESS! " + std::to_string(counts.converted) + " file(s) processed.\n", colors::bright_green);
    } else {
        print_failed_counts(counts, log);
    }
    say_out(log, "\nFrames saved to [decode_png/<name>] folders.\n");
    say_out(log, separator_line);
}

void print_help(console_log& log) {
    say_out(log, "\nUsage:\n", colors::dark_green);
    say_out(log, "  vexlora-frames [-y] [file ...]\n");
    say_out(log, "  No args       - every .ilbm/.iff/.anim file in the current folder.\n");
    say_out(log, "  -y            - enable Y-axis scaling x2.\n");
    say_out(log, "Output:\n", colors::dark_green);
    say_out(log, "  decode_png/<name>/<name>_0001.png ... and <name>.ffconcat;\n");
    say_out(log, "  ffmpeg -f concat -i <name>.ffconcat <name>.mp4 plays them.\n");
    say_out(log, separator_line);
}

// Returns the exit status, so that run_frames can report and leave in one statement.
int startup_failure(const std::string& sentence, const fs::path& path, console_log& log) {
    say_err(log, "[ERROR] " + sentence + ": " + quoted_path(path) + "\n", colors::bright_red);
    return 1;
}

}  // namespace

int run_frames(const conversion_options& options) {
    console_log log{true, {}};
    say_out(log, " VEXLORA Frames v2.0 | https://vexlora.example 2026\n", colors::bright_cyan);
    say_out(log, separator_line);

    run_start start;
    if (const std::optional<start_failure> failure = start_run(options.files, has_frames_extension, start)) {
        return startup_failure(failure->sentence, failure->path, log);
    }
    std::vector<batch_job>& jobs = start.jobs;
    if (options.files.empty()) {
        // By name, so that the order, and which of two inputs of one stem writes last, is the same every run.
        std::sort(jobs.begin(), jobs.end(), [](const batch_job& a, const batch_job& b) { return a.name < b.name; });
    }
    const fs::path& output_dir = start.output_dir;

    run_state run;
    run.scale = options.scale;
    run.output_dir = output_dir;
    const std::size_t threads = usable_cpus();
    // With 4 threads the reserve passed is 64 + 4 * 80 = 384 MiB.
    run.budget.total = memory_available_to_process(program_reserve + threads * per_thread_reserve);
    // On a single CPU the pool gets no threads, and each frame is written before the next is
    // decoded.
    start_pool(run.pool, threads > 1 ? threads : 0);

    run_counts counts;
    std::deque<std::unique_ptr<file_result>> waiting;
    std::vector<fs::path> folders;
    // Shows results from the front and stops at the first still pending, so a later file that is
    // done waits behind it. With `all`, the pool is drained first and the queue empties.
    auto show_finished = [&](bool all) {
        if (all) {
            drain_pool(run.pool);
        }
        while (!waiting.empty() && finished(*waiting.front())) {
            show_result(*waiting.front(), counts);
            waiting.pop_front();
        }
    };
    for (const batch_job& job : jobs) {
        if (!job.found) {
            // Earlier files are shown first, so that the error stands in its place in the input
            // order.
            show_finished(true);
            say_err(log, "[ERROR] File not found: " + quoted_path(job.path) + "\n", colors::bright_red);
            ++counts.failed;
            // A missing file counts as an attempt, so the run ends with the summary and not the
            // help.
            counts.attempted = true;
            continue;
        }
        // Two inputs of one stem share a folder: the later one starts once the earlier is written.
        const fs::path folder = output_dir / job.path.stem();
        // For example, ship.iff and ship.anim both lead to the folder "ship".
        const bool repeats_folder = std::find(folders.begin(), folders.end(), folder) != folders.end();
        if (repeats_folder) {
            drain_pool(run.pool);
        }
        folders.push_back(folder);
        // Queued before its tasks exist, since they refer to it. It is held by pointer because its
        // mutex cannot be moved.
        waiting.push_back(std::make_unique<file_result>());
        start_file(job, repeats_folder, run, *waiting.back());
        show_finished(false);
    }
    show_finished(true);
    // Nothing is pending any more, as the call above drained the pool.
    stop_pool(run.pool);

    // Without any attempt there was nothing to convert, so the usage is printed instead.
    if (counts.attempted) {
        print_summary(counts, log);
    } else {
        print_help(log);
    }
    flush_console();
    return counts.failed == 0 ? 0 : 1;
}
