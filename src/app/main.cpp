/*
 * Passes the parsed command line to `run_batch` and returns its result as exit status.
 */
#include "app/batch.hpp"
#include "app/command_line.hpp"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    return run_batch(parse_wide_command_line(argc, argv));
}
#else
int main(int argc, char** argv) {
    return run_batch(parse_command_line(argc, argv));
}
#endif
