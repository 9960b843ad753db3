/*
 * Takes one input file through three steps: read the bytes, prepare the pixels, write the PNG. The
 * first step that fails ends the conversion with false, and exceptions are turned into log lines
 * here. The budget share taken while preparing is held in the scope that also holds the pixels, so
 * it covers the encoding too.
 */
#include "convert/convert_file.hpp"

#include <exception>
#include <string>

#include "console/text.hpp"
#include "convert/file_bytes.hpp"
#include "convert/prepare_picture.hpp"
#include "png_output/png_output.hpp"

namespace {

bool write_output(const std::filesystem::path& stem, const std::filesystem::path& output_dir,
                  const rgb_rows& picture, console_log& log) {
    const std::filesystem::path path = output_path_for(stem, output_dir);
    switch (write_png_file(path, picture)) {
        case png_write_result::written: return true;
        case png_write_result::no_pixels: say_no_pixels(log); return false;
        case png_write_result::failed: say_write_failed(path, log); return false;
    }
    // Reached only by a value outside the three cases, which counts as not written.
    return false;
}

}  // namespace

void say_no_pixels(console_log& log) {
    say_err(log, "[ER] Image has no pixels (width or height is 0).\n", colors::bright_red);
}

void say_write_failed(const std::filesystem::path& path, console_log& log) {
    say_err(log, "[ER] Failed to write PNG: " + quoted_path(path) + "\n", colors::bright_red);
}

bool convert_file(const std::filesystem::path& input, int scale, const std::filesystem::path& output_dir,
                  memory_budget& budget, console_log& log) {
    try {
        const std::filesystem::path stem = input.stem();
        // The whole budget is the size limit: a larger file throws std::bad_alloc, reported below
        // like any other exception.
        const std::optional<byte_buffer> bytes = read_file_bytes(input, budget.total, log);
        if (!bytes) {
            return false;
        }
        // Declared before the picture, so destroyed after it: the share goes back once the pixels
        // are freed.
        memory_reservation reservation;
        const std::optional<prepared_picture> picture = prepare_picture(*bytes, scale, budget, reservation, log);
        if (!picture) {
            return false;
        }
        return write_output(stem, output_dir, picture->pixels, log);
    } catch (const std::exception& error) {
        say_err(log, std::string("[EX] Exception: ") + error.what() + "\n", colors::bright_red);
    } catch (...) {
        say_err(log, "[EX] Unknown exception occurred.\n", colors::bright_red);
    }
    return false;
}
