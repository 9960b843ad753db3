#include "thumbnailer/box_filter.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// In units where a source pixel is `output_count` long and an output pixel `source_count`
// long, both sides span source_count * output_count units, and every overlap is an
// integer. Since output_count <= source_count, a source pixel overlaps one output pixel
// or two neighbours: `first` and `first + 1`, with `weight` and `output_count - weight`.
struct source_share {
    std::uint32_t first = 0;
    std::uint32_t weight = 0;
};

std::vector<source_share> shares(std::uint32_t source_count, std::uint32_t output_count) {
    std::vector<source_share> out(source_count);
    for (std::uint32_t s = 0; s < source_count; ++s) {
        const std::uint64_t start = std::uint64_t{s} * output_count;
        const std::uint64_t end = start + output_count;
        const auto first = static_cast<std::uint32_t>(start / source_count);
        const std::uint64_t boundary = std::uint64_t{first + 1} * source_count;
        const std::uint64_t weight = end <= boundary ? output_count : boundary - start;
        out[s] = {first, static_cast<std::uint32_t>(weight)};
    }
    return out;
}

// One source row's weighted sums per output column; the channel count is a constant so
// that the loop over a pixel's channels unrolls.
template <std::size_t channels>
void sum_row(const std::uint8_t* row, const std::vector<source_share>& columns, std::uint32_t output_count,
             std::vector<std::uint64_t>& sums) {
    std::fill(sums.begin(), sums.end(), 0);
    for (std::size_t x = 0; x < columns.size(); ++x) {
        const source_share share = columns[x];
        const std::uint64_t rest = output_count - share.weight;
        std::uint64_t* first = sums.data() + std::size_t{share.first} * channels;
        for (std::size_t c = 0; c < channels; ++c) {
            const std::uint64_t value = row[x * channels + c];
            first[c] += value * share.weight;
            if (rest != 0) {
                first[channels + c] += value * rest;
            }
        }
    }
}

void add_weighted(std::vector<std::uint64_t>& totals, const std::vector<std::uint64_t>& sums, std::uint64_t weight) {
    for (std::size_t i = 0; i < totals.size(); ++i) {
        totals[i] += sums[i] * weight;
    }
}

// Every output pixel covers `area` units of weight.
void finish_row(const std::vector<std::uint64_t>& totals, std::uint64_t area, std::uint8_t* out) {
    for (std::size_t i = 0; i < totals.size(); ++i) {
        out[i] = static_cast<std::uint8_t>((totals[i] + area / 2) / area);
    }
}

}  // namespace

thumbnail_pixels box_filter(const pixel_rows& picture, std::uint32_t width, std::uint32_t height) {
    // Each source pixel may reach two output pixels at most only while the output is no larger.
    width = std::min(width, picture.width);
    height = std::min(height, picture.height);
    if (width == 0 || height == 0 || (picture.channels != 3 && picture.channels != 4)) {
        return {};
    }
    const std::vector<source_share> columns = shares(picture.width, width);
    const std::vector<source_share> rows = shares(picture.height, height);
    const std::size_t output_row = std::size_t{width} * picture.channels;
    const std::uint64_t area = std::uint64_t{picture.width} * picture.height;
    thumbnail_pixels out;
    out.width = width;
    out.height = height;
    out.channels = picture.channels;
    out.pixels.resize(output_row * height);
    // Source rows come in order and each reaches at most the next output row, so two
    // rows of totals are all that is held beside the output.
    std::vector<std::uint64_t> row_sums(output_row, 0);
    std::vector<std::uint64_t> current(output_row, 0);
    std::vector<std::uint64_t> next(output_row, 0);
    std::uint32_t current_row = 0;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const source_share share = rows[y];
        if (share.first != current_row) {
            finish_row(current, area, out.pixels.data() + std::size_t{current_row} * output_row);
            current.swap(next);
            std::fill(next.begin(), next.end(), 0);
            current_row = share.first;
        }
        const std::uint8_t* row = picture.pixels + std::size_t{y} * picture.stride;
        if (picture.channels == 4) {
            sum_row<4>(row, columns, width, row_sums);
        } else {
            sum_row<3>(row, columns, width, row_sums);
        }
        add_weighted(current, row_sums, share.weight);
        if (share.weight != height) {
            add_weighted(next, row_sums, height - share.weight);
        }
    }
    finish_row(current, area, out.pixels.data() + std::size_t{current_row} * output_row);
    return out;
}
