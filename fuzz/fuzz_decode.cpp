// libFuzzer target: arbitrary bytes through the in-memory path convert_file
// takes, from the FORM group to the encoded PNG, at both scales.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <span>
#include <vector>

#include "console/console.hpp"
#include "convert/prepare_picture.hpp"
#include "convert/memory_budget.hpp"
#include "png_output/png_output.hpp"

namespace {

// Any header asking for more fails fast with std::bad_alloc, as designed.
// Small, because under the sanitizers every large accepted picture costs about
// a second, and the fuzzer, rewarded by loop counts, would keep many of them.
constexpr std::uint64_t budget_bytes = std::uint64_t{16} << 20;

// As the batch keeps a waiting conversion's output: past it, decoding stops.
constexpr std::size_t kept_log_bytes = std::size_t{4} << 20;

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

void convert_in_memory(std::span<const std::uint8_t> file, int scale, memory_budget& budget) {
    console_log log;
    log.keep_limit = kept_log_bytes;
    try {
        memory_reservation reservation;
        const std::optional<rgb_image> picture = prepare_picture(file, scale, budget, reservation, log);
        // write_png_output refuses empty pictures before the encoder sees them.
        if (!picture || picture->width == 0 || picture->height == 0) {
            return;
        }
        // Broken invariants abort so the fuzzer keeps the input, even where no sanitizer would notice.
        if (picture->pixels.size() != std::size_t{picture->width} * picture->height * 3) {
            std::abort();
        }
        if (!starts_as_png(encode_png(*picture))) {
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
    convert_in_memory(file, 1, budget);
    convert_in_memory(file, 2, budget);
    return 0;
}
