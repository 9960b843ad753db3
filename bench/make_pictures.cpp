// Writes the pictures of the whole-program comparison.
//   make_pictures folder DIR [COUNT]   COUNT varied small pictures (200 by default)
//   make_pictures picture NAME FILE    one of the stage benchmarks' pictures, e.g. 4096x4096x24 or 640x480pbm
//   make_pictures links DIR COUNT FROM COUNT names in DIR, each a hard link of FROM's .iff files in turn
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scenes.hpp"

namespace {

// Returns the exit status 2, so that main can end with it directly, and lists the names the
// picture command accepts.
int usage() {
    std::fprintf(stderr, "usage: make_pictures folder DIR [COUNT] | make_pictures picture NAME FILE | "
                         "make_pictures links DIR COUNT FROM\n");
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
        // atoi turns text that is not a number into 0, which the check below rejects before a
        // folder is created.
        const int count = argc > 3 ? std::atoi(argv[3]) : 200;
        if (count <= 0) {
            return usage();
        }
        std::filesystem::create_directories(folder);
        for (int i = 0; i < count; ++i) {
            char name[32];
            // Three digits are a minimum: 7 gives picture_007.iff and 1000 gives picture_1000.iff.
            std::snprintf(name, sizeof name, "picture_%03d.iff", i);
            fixture::write_file(folder / name, fixture::ilbm_file(scenes::batch_picture(i)));
        }
        return 0;
    }
    if (command == "links" && argc == 5) {
        const std::filesystem::path folder = argv[2];
        const long count = std::atol(argv[3]);
        std::vector<std::filesystem::path> sources;
        for (const auto& entry : std::filesystem::directory_iterator(argv[4])) {
            if (entry.path().extension() == ".iff") {
                sources.push_back(entry.path());
            }
        }
        // Directory iteration has no specified order; sorting makes link i name the same source on
        // every run over the same files.
        std::sort(sources.begin(), sources.end());
        // An empty list must stop here, because its size is the divisor in the loop below.
        if (count <= 0 || sources.empty()) {
            return usage();
        }
        std::filesystem::create_directories(folder);
        for (long i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "p%07ld.iff", i);
            // With 3 sources, link 4 takes 4 % 3 = 1, the second file. This overload throws on
            // failure, for instance when the name already exists or the folder is on another file
            // system.
            std::filesystem::create_hard_link(sources[static_cast<std::size_t>(i) % sources.size()], folder / name);
        }
        return 0;
    }
    if (command == "picture" && argc == 4) {
        const std::optional<fixture::bytes> picture = scenes::standard_file(argv[2]);
        if (!picture) {
            return usage();
        }
        const std::filesystem::path file = argv[3];
        // A bare file name has an empty parent path, which leaves no directory to create.
        if (file.has_parent_path()) {
            std::filesystem::create_directories(file.parent_path());
        }
        fixture::write_file(file, *picture);
        return 0;
    }
    // Reached by an unknown command, and by links or picture with the wrong number of arguments.
    return usage();
}
