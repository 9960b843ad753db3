#include "app/batch.hpp"
#include "app/command_line.hpp"

int main(int argc, char** argv) {
    return run_batch(parse_command_line(argc, argv));
}
