// Loading a 4096 x 4096 24-plane picture through gdk-pixbuf and the loader
// module, against gdk-pixbuf loading the same pixels from a PNG it wrote itself.
// Both come from files in the page cache; GDK_PIXBUF_MODULE_FILE points at the
// build's loader cache, which lists the system's loaders and the module.
#include <benchmark/benchmark.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "scenes.hpp"

namespace {

namespace fs = std::filesystem;

struct bench_files {
    fs::path iff;
    fs::path png;
};

GdkPixbuf* load_or_die(const fs::path& path) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (pixbuf == nullptr) {
        std::cerr << path << ": " << (error != nullptr ? error->message : "no pixbuf") << '\n';
        std::exit(1);
    }
    return pixbuf;
}

const bench_files& files() {
    static const bench_files made = [] {
        const fs::path folder = fs::temp_directory_path() / ("vexlora-pixbuf-bench-" + std::to_string(getpid()));
        fs::create_directories(folder);
        bench_files out{folder / "4096x4096x24.iff", folder / "4096x4096x24.png"};
        fixture::write_file(out.iff, *scenes::standard_file("4096x4096x24"));
        GdkPixbuf* pixbuf = load_or_die(out.iff);
        GError* error = nullptr;
        if (gdk_pixbuf_save(pixbuf, out.png.c_str(), "png", &error, nullptr) == 0) {
            std::cerr << "saving the PNG: " << error->message << '\n';
            std::exit(1);
        }
        g_object_unref(pixbuf);
        return out;
    }();
    return made;
}

void load(benchmark::State& state, const fs::path& path) {
    for (auto _ : state) {
        GdkPixbuf* pixbuf = load_or_die(path);
        benchmark::DoNotOptimize(gdk_pixbuf_read_pixels(pixbuf));
        g_object_unref(pixbuf);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096 * 4096 * 3);
}

void pixbuf_iff(benchmark::State& state) { load(state, files().iff); }
void pixbuf_png(benchmark::State& state) { load(state, files().png); }

BENCHMARK(pixbuf_iff)->Name("pixbuf_load/4096x4096x24/iff")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(pixbuf_png)->Name("pixbuf_load/4096x4096x24/png")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("GDK_PIXBUF_MODULE_FILE", VEXLORA_PIXBUF_LOADER_CACHE, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(files().iff.parent_path(), ignored);
    return 0;
}
