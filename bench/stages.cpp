// Each stage of a conversion on the standard pictures, or on given files (so a
// whole-program run can be set against the same pixels).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/double_rows.hpp"
#include "convert/memory_budget.hpp"
#include "convert/prepare_picture.hpp"
#include "iff/chunk_index.hpp"
#include "iff/picture_form.hpp"
#include "kinds/acbm.hpp"
#include "kinds/picture_kinds.hpp"
#include "ilbm/bitmap_header.hpp"
#include "ilbm/byterun1.hpp"
#include "ilbm/display_mode.hpp"
#include "ilbm/palette.hpp"
#include "ilbm/pixels.hpp"
#include "ilbm/plane_buffers.hpp"
#include "ilbm/vdat.hpp"
#include "png_output/png_output.hpp"
#include "scenes.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace vexlora::detail;

namespace {

#if defined(__GLIBC__)
// glibc raises its mmap threshold when a mapped block is freed, so whether a
// stage's buffers come back warm from the heap or fresh from the kernel would
// depend on what the pictures' making happened to allocate first. Pin the state
// a batch reaches after its first large picture: blocks up to 32 MiB from the
// heap, fresh pages beyond.
[[maybe_unused]] const bool allocator_pinned = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return true;
}();
#endif

// Everything a stage starts from, made once outside the timed loops. The
// bit-plane stages need an ILBM or ACBM; the others take a picture of any kind.
struct bench_picture {
    fixture::bytes file;
    rgb_image picture;
    fourcc type = 0;  // of the picture's FORM
    bool bit_planes = false;
    chunk_index index;
    bitmap_header header;
    palette colours;
    display_mode mode = display_mode::indexed;
    chunk_ref body;
    plane_buffers planes;
    std::int64_t pixel_count() const { return std::int64_t{picture.width} * picture.height; }
};

struct picture_slot {
    std::string name;
    std::function<fixture::bytes()> make;
    std::unique_ptr<bench_picture> ready;  // made on first use: a filtered run skips the big ones
};

[[noreturn]] void fail(const std::string& name, const std::string& what) {
    throw std::runtime_error(name + ": " + what);
}

memory_budget& budget();

bench_picture& prepared(picture_slot& slot) {
    if (slot.ready) {
        return *slot.ready;
    }
    auto p = std::make_unique<bench_picture>();
    p->file = slot.make();
    note_list notes;
    const std::optional<picture_form> form = find_picture_form(p->file, image_chunk_of, notes);
    p->type = form ? form->type : 0;
    p->bit_planes = p->type == ids::ilbm || p->type == ids::acbm;
    if (p->bit_planes) {
        p->index = form->chunks;
        const std::optional<bitmap_header> header = read_bitmap_header(p->index, notes);
        if (!header) fail(slot.name, "no usable BMHD");
        p->header = *header;
        p->mode = read_display_mode(p->index, p->header);
        if (!is_true_colour(p->header)) {
            std::optional<palette> colours = build_palette(p->index, p->header, notes);
            if (!colours) fail(slot.name, "no palette");
            p->colours = std::move(*colours);
            if (p->mode == display_mode::half_bright) {
                make_half_bright(p->colours);
            }
        }
        p->body = find_chunk(p->index, p->type == ids::acbm ? ids::abit : ids::body, notes);
        p->planes = create_plane_buffers(p->header);
        // As decode_picture picks the body's reader.
        const auto fill = p->type == ids::acbm                           ? read_abit_planes
                          : p->header.compression == vdat_compression ? decode_vdat_body
                                                                       : decode_body;
        if (!fill(p->index, p->header, p->planes, notes)) fail(slot.name, "the body does not decode");
    }
    // After the planes, so they sit in memory as they do when a conversion makes them.
    memory_reservation reservation;
    console_log log;
    const std::optional<prepared_picture> picture = prepare_picture(p->file, 1, budget(), reservation, log);
    if (!picture) fail(slot.name, "does not decode");
    const rgb_rows& rows = picture->pixels;
    p->picture = {rows.width, rows.height, rgb_pixels(rows.pixels, rows.pixels + rows.stride * rows.height), {}};
    slot.ready = std::move(p);
    return *slot.ready;
}

// prepare_picture takes a share of this; big enough for any benchmark picture.
memory_budget& budget() {
    static memory_budget b;
    b.total = std::uint64_t{8} << 30;
    return b;
}

// The calls below are guarded: a failing stage reports instead of ending the run.
template <typename Body>
void guarded(benchmark::State& state, Body body) {
    try {
        body();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// ByteRun1 over the whole BODY, row after row, as the decoder walks it.
void row_decoder(benchmark::State& state, picture_slot* slot) {
    guarded(state, [&] {
        bench_picture& p = prepared(*slot);
        if (p.type != ids::ilbm || p.header.compression != byterun1_compression) {
            state.SkipWithError("not a ByteRun1 ILBM");
            return;
        }
        plane_buffers planes = create_plane_buffers(p.header);
        std::vector<std::uint8_t> unused_row(p.header.row_bytes);
        const std::size_t rows_per_line = p.header.plane_count + (p.header.masking == mask_plane ? 1 : 0);
        const std::size_t row_bytes = p.header.row_bytes;
        for (auto _ : state) {
            std::span<const std::uint8_t> rest(p.body.data, p.body.size);
            for (std::size_t y = 0; y < p.header.height; ++y) {
                for (std::size_t plane = 0; plane < rows_per_line; ++plane) {
                    const std::span<std::uint8_t> row = plane < planes.size()
                                                            ? std::span(planes[plane]).subspan(y * row_bytes, row_bytes)
                                                            : std::span(unused_row);
                    rest = rest.subspan(unpack_byterun1_into(rest, row).consumed);
                }
            }
            benchmark::DoNotOptimize(planes.data());
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(p.body.size));
    });
}

void planes_to_rgb_stage(benchmark::State& state, picture_slot* slot) {
    guarded(state, [&] {
        bench_picture& p = prepared(*slot);
        if (!p.bit_planes) {
            state.SkipWithError("no bit planes");
            return;
        }
        for (auto _ : state) {
            rgb_pixels pixels = planes_to_rgb(p.planes, p.header, p.colours, p.mode);
            benchmark::DoNotOptimize(pixels.data());
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * p.pixel_count());
    });
}

void double_rows_stage(benchmark::State& state, picture_slot* slot) {
    guarded(state, [&] {
        bench_picture& p = prepared(*slot);
        for (auto _ : state) {
            byte_buffer doubled = double_rows(packed_rgb(p.picture.pixels.data(), p.picture.width, p.picture.height));
            benchmark::DoNotOptimize(doubled.data());
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * p.pixel_count());
        state.SetBytesProcessed(state.iterations() * p.pixel_count() * 6);
    });
}

void encoder(benchmark::State& state, picture_slot* slot) {
    guarded(state, [&] {
        bench_picture& p = prepared(*slot);
        std::size_t png_size = 0;
        for (auto _ : state) {
            std::vector<std::uint8_t> png = encode_png(packed_rgb(p.picture.pixels.data(), p.picture.width, p.picture.height));
            png_size = png.size();
            benchmark::DoNotOptimize(png.data());
        }
        state.SetItemsProcessed(state.iterations() * p.pixel_count());
        state.SetLabel("png " + std::to_string(png_size) + " bytes");
    });
}

// prepare_picture: the file's bytes in memory to pixels, everything before the encoder.
void decoding(benchmark::State& state, picture_slot* slot) {
    guarded(state, [&] {
        bench_picture& p = prepared(*slot);
        for (auto _ : state) {
            console_log log;
            memory_reservation reservation;
            const std::optional<prepared_picture> picture = prepare_picture(p.file, 1, budget(), reservation, log);
            if (!picture) fail(slot->name, "prepare_picture failed");
            benchmark::DoNotOptimize(picture->pixels.pixels);
        }
        state.SetItemsProcessed(state.iterations() * p.pixel_count());
        state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(p.file.size()));
    });
}

// A whole conversion in memory: file bytes to PNG bytes.
void conversion(benchmark::State& state, picture_slot* slot) {
    guarded(state, [&] {
        bench_picture& p = prepared(*slot);
        for (auto _ : state) {
            console_log log;
            std::vector<std::uint8_t> png;
            {
                memory_reservation reservation;
                const std::optional<prepared_picture> picture = prepare_picture(p.file, 1, budget(), reservation, log);
                if (!picture) fail(slot->name, "prepare_picture failed");
                png = encode_png(picture->pixels);
            }
            benchmark::DoNotOptimize(png.data());
        }
        state.SetItemsProcessed(state.iterations() * p.pixel_count());
    });
}

fixture::bytes read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return fixture::bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void register_stages(picture_slot& slot) {
    using stage = void (*)(benchmark::State&, picture_slot*);
    const std::pair<const char*, stage> stages[] = {
        {"row_decoder", row_decoder}, {"planes_to_rgb", planes_to_rgb_stage}, {"double_rows", double_rows_stage},
        {"encoder", encoder},         {"decoding", decoding},                 {"conversion", conversion},
    };
    for (const auto& [name, function] : stages) {
        benchmark::RegisterBenchmark((std::string(name) + "/" + slot.name).c_str(), function, &slot)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

// Files named in VEXLORA_BENCH_PICTURES (paths separated by ':') replace the standard
// pictures. Registered before main, so Google Benchmark's own main runs them.
[[maybe_unused]] const bool registered = [] {
    std::vector<std::string> files;
    if (const char* list = std::getenv("VEXLORA_BENCH_PICTURES")) {
        std::string rest = list;
        for (std::size_t colon; (colon = rest.find(':')) != std::string::npos; rest.erase(0, colon + 1)) {
            files.push_back(rest.substr(0, colon));
        }
        files.push_back(rest);
        std::erase(files, std::string());
    }
    // Benchmarks hold their slot's address: the list never moves after this.
    static std::vector<picture_slot> slots;
    slots.reserve(scenes::standard_names().size() + files.size());
    if (files.empty()) {
        for (const std::string& name : scenes::standard_names()) {
            slots.push_back({name, [name] { return *scenes::standard_file(name); }, nullptr});
        }
    }
    for (const std::string& file : files) {
        const std::filesystem::path path(file);
        slots.push_back({path.stem().string(), [path] { return read_whole_file(path); }, nullptr});
    }
    for (picture_slot& slot : slots) {
        register_stages(slot);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
