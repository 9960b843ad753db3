// Writes the pictures of the whole-program comparison.
//   make_pictures folder DIR [COUNT]   COUNT varied small pictures (200 by default)
//   make_pictures picture NAME FILE    one of the stage benchmarks' pictures, e.g. 4096x4096x24 or 640x480pbm
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "scenes.hpp"

namespace {

// Takes the names from scenes::standard_names(), so the help follows that list, and gives 2 for
// main to return as its exit status.
int usage() {
    std::fprintf(stderr, "usage: make_pictures folder DIR [COUNT] | make_pictures picture NAME FILE\n");
    std::fprintf(stderr, "names:");
    for (const std::string& name : scenes::standard_names()) {
        std::fprintf(stderr, " %s", name.c_str());
    }
    std::fprintf(stderr, "\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return usage();
    }
    const std::string command = argv[1];
    if (command == "folder") {
        const std::filesystem::path folder = argv[2];
        // Text that atoi can't read as a number becomes 0, which the check below turns into the
        // usage message.
        const int count = argc > 3 ? std::atoi(argv[3]) : 200;
        if (count <= 0) {
            return usage();
        }
        std::filesystem::create_directories(folder);
        for (int i = 0; i < count; ++i) {
            char name[32];
            // The number is padded to three digits, so picture 7 is picture_007.iff and names sort
            // in order up to 999. The number alone decides the content, so a rerun writes the same
            // pictures.
            std::snprintf(name, sizeof name, "picture_%03d.iff", i);
            fixture::write_file(folder / name, fixture::ilbm_file(scenes::batch_picture(i)));
        }
        return 0;
    }
    if (command == "picture" && argc == 4) {
        const std::optional<fixture::bytes> picture = scenes::standard_file(argv[2]);
        if (!picture) {
            return usage();
        }
        const std::filesystem::path file = argv[3];
        // A bare file name has an empty parent path, so there is no folder to create.
        if (file.has_parent_path()) {
            std::filesystem::create_directories(file.parent_path());
        }
        fixture::write_file(file, *picture);
        return 0;
    }
    return usage();
}
