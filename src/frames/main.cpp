/*
 * Hands the parsed command line to run_frames, whose result becomes the exit status.
 */
#include "app/command_line.hpp"
#include "frames/frames_run.hpp"

int main(int argc, char** argv) {
    return run_frames(parse_command_line(argc, argv));
}
