// libFuzzer target: arbitrary bytes through the picture library's public entry
// points (as the thumbnailer and the loader call them), through the thumbnailer's
// scaling, then through the converter's in-memory path up to the encoded PNG, at
// both scales.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <span>
#include <vector>

#include "console/console.hpp"
#include "convert/memory_budget.hpp"
#include "convert/prepare_picture.hpp"
#include "library/picture_library.hpp"
#include "png_output/png_output.hpp"
#include "thumbnailer/make_thumbnail.hpp"

using namespace vexlora::detail;

namespace {

// Any header asking for more fails fast, as designed. Small, because under the
// sanitizers every large accepted picture costs about a second, and the fuzzer,
// rewarded by loop counts, would keep many of them.
constexpr std::uint64_t budget_bytes = std::uint64_t{16} << 20;

constexpr std::uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool starts_as_png(const std::vector<std::uint8_t>& png) {
    if (png.size() < sizeof(png_signature)) {
        return false;
    }
    for (std::size_t i = 0; i < sizeof(png_signature); ++i) {
        if (png[i] != png_signature[i]) {
            return false;
        }
    }
    return true;
}

// Broken invariants abort so the fuzzer keeps the input, even where no sanitizer would notice.
void check_pixels(const rgb_image& picture) {
    if (picture.pixels.size() != std::size_t{picture.width} * picture.height * 3) {
        std::abort();
    }
}

// Rows the front ends hand on: each at least its pixels long, the last byte readable.
void check_rows(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::size_t stride,
                std::size_t channels) {
    if (width == 0 || height == 0) {
        return;
    }
    if (pixels == nullptr || stride < std::size_t{width} * channels) {
        std::abort();
    }
    volatile std::uint8_t last = pixels[(std::size_t{height} - 1) * stride + std::size_t{width} * channels - 1];
    static_cast<void>(last);
}

void decode_through_library(std::span<const std::uint8_t> file) {
    note_list notes;
    const std::optional<opened_picture> picture = open_picture(file, notes);
    if (!picture) {
        if (!has_error(notes)) {
            std::abort();  // a failure must say why
        }
        return;
    }
    if (decode_memory_need(*picture) > budget_bytes) {
        return;
    }
    const std::optional<rgb_image> pixels = decode_picture(*picture, notes);
    if (pixels) {
        check_pixels(*pixels);
        if (pixels->width != picture->header.width || pixels->height != picture->header.height) {
            std::abort();
        }
    } else if (!has_error(notes)) {
        std::abort();
    }
}

// A size the picture's sides rarely divide, and the smallest, where every pixel meets in one.
void thumbnail_in_memory(std::span<const std::uint8_t> file) {
    for (const std::uint32_t longest : {1U, 37U}) {
        const thumbnail_result thumbnail = make_thumbnail(file, longest, budget_bytes);
        if (!thumbnail.picture) {
            if (thumbnail.error.empty()) {
                std::abort();
            }
            return;
        }
        const pixel_rows& picture = *thumbnail.picture;
        check_rows(picture.pixels, picture.width, picture.height, picture.stride, picture.channels);
        if (picture.width == 0 || picture.height == 0 || std::max(picture.width, picture.height) > longest) {
            std::abort();
        }
    }
}

void convert_in_memory(std::span<const std::uint8_t> file, int scale, memory_budget& budget) {
    console_log log;
    try {
        memory_reservation reservation;
        const std::optional<prepared_picture> picture = prepare_picture(file, scale, budget, reservation, log);
        // The PNG output refuses empty pictures before the encoder sees them.
        if (!picture || picture->pixels.width == 0 || picture->pixels.height == 0) {
            return;
        }
        const rgb_rows& rows = picture->pixels;
        check_rows(rows.pixels, rows.width, rows.height, rows.stride, 3);
        if (!starts_as_png(encode_png(rows))) {
            std::abort();
        }
    } catch (const std::exception&) {
        // convert_file reports these and goes on with the next file.
    }
    if (budget.in_use != 0) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static memory_budget budget;
    budget.total = budget_bytes;
    const std::span<const std::uint8_t> file(data, size);
    decode_through_library(file);
    thumbnail_in_memory(file);
    convert_in_memory(file, 1, budget);
    convert_in_memory(file, 2, budget);
    return 0;
}
