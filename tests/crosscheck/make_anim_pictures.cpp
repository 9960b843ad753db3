// Writes the ANIM fixtures the ffmpeg cross-check decodes: one of each delta
// operation ffmpeg reads, in the variants where it follows the same rules.
// Usage: make_anim_pictures FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/anim_builder.hpp"

namespace {

// A CMAP in frame 4 changes the palette from there on.
fixture::anim_plan scene(std::uint8_t operation, std::uint16_t width, std::uint16_t height, std::size_t frames,
                         bool palette_change = true, std::uint8_t planes = 5) {
    fixture::anim_plan a;
    a.width = width;
    a.height = height;
    a.plane_count = planes;
    a.palette = fixture::ramp_palette(std::size_t{1} << planes);
    a.operation = operation;
    a.frames = fixture::moving_block(width, height, std::size_t{1} << planes, frames);
    if (palette_change) {
        a.frames[4].palette = {{10, 20, 30}, {240, 230, 220}, {0, 128, 255}};
    }
    return a;
}

void write(const std::filesystem::path& folder, const std::string& name, const fixture::anim_plan& a) {
    fixture::write_file(folder / (name + ".anim"), fixture::anim_file(a));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_anim_pictures FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // ffmpeg keeps the palette of the first frame through later BODY frames (observed): no CMAP there.
    write(folder, "op0", scene(0, 70, 31, 6, false));
    write(folder, "op5", scene(5, 70, 31, 12));
    fixture::anim_plan brush = scene(5, 48, 20, 8);
    // ffmpeg XORs onto the previous frame, as brushes (interleave 1) are played.
    brush.xor_data = true;
    brush.interleave = 1;
    write(folder, "op5_xor_brush", brush);
    // Loop frames repeat the first two, palette and all.
    fixture::anim_plan looped = scene(5, 64, 24, 10, false);
    looped.frames[8] = looped.frames[0];
    looped.frames[9] = looped.frames[1];
    write(folder, "op5_loop_frames", looped);
    write(folder, "op7_short", scene(7, 70, 31, 9));
    fixture::anim_plan op7_long = scene(7, 80, 31, 9);
    op7_long.long_data = true;
    write(folder, "op7_long", op7_long);
    write(folder, "op8_short", scene(8, 70, 31, 9));
    fixture::anim_plan op8_long = scene(8, 64, 31, 9);  // an even number of words a row: ffmpeg misreads odd ones
    op8_long.long_data = true;
    write(folder, "op8_long", op8_long);
    write(folder, "opJ", scene(74, 336, 20, 8));
    fixture::anim_plan narrow = scene(74, 200, 20, 8);
    narrow.sculpt_columns = true;
    write(folder, "opJ_narrow_columns", narrow);
    // Garbage ANHD fields as Videoscape 3D leaves them: ffmpeg reads neither field here, nor do we.
    fixture::anim_plan videoscape_op5 = scene(5, 70, 31, 9);
    videoscape_op5.interleave = 49;
    videoscape_op5.stray_bits = 0x316A;
    write(folder, "op5_garbage_fields", videoscape_op5);
    fixture::anim_plan videoscape_op3 = scene(3, 80, 31, 9);
    videoscape_op3.stray_bits = 0x4E6A0021;
    write(folder, "op3_garbage_bits", videoscape_op3);
    // Op 3 at odd and even widths, from one plane to eight.
    write(folder, "op3_1_plane", scene(3, 70, 31, 9, true, 1));
    write(folder, "op3", scene(3, 48, 31, 9));
    write(folder, "op3_8_planes", scene(3, 90, 23, 9, true, 8));
    // Op 'l' only where the width is a multiple of 16: ffmpeg maps words to rows by ceil(w/8) bytes, not rowBytes.
    write(folder, "opl_1_plane", scene(108, 64, 31, 9, true, 1));
    write(folder, "opl", scene(108, 48, 31, 9));
    write(folder, "opl_8_planes", scene(108, 96, 23, 9, true, 8));
    return 0;
}
