#include "thumbnailer/box_filter.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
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

// A source row's bytes, times its weight, added into the column sums of an output row. The
// rows are summed first: this loop runs along a row's bytes, each sum on its own, so it
// vectorises; the columns are walked across only once an output row, over its sums.
template <typename Sum>
void add_row(const std::uint8_t* row, std::uint32_t weight, std::vector<Sum>& sums) {
    Sum* const out = sums.data();
    for (std::size_t i = 0; i < sums.size(); ++i) {
        out[i] += static_cast<Sum>(row[i]) * weight;
    }
}

// The rows wholly inside an output row all weigh the same, the output row's whole height: they
// are added as they are, with no multiplication, and weighted once when the output row is done.
template <typename Sum>
void add_whole_row(const std::uint8_t* row, std::vector<Sum>& sums) {
    Sum* const out = sums.data();
    for (std::size_t i = 0; i < sums.size(); ++i) {
        out[i] += row[i];
    }
}

// The unweighted sums of those rows, weighted, into the output row's, and begun again.
template <typename Sum>
void add_whole_rows(std::vector<Sum>& whole, std::uint32_t weight, std::vector<Sum>& sums) {
    for (std::size_t i = 0; i < sums.size(); ++i) {
        sums[i] += whole[i] * weight;
    }
    std::fill(whole.begin(), whole.end(), 0);
}

// An output row from its column sums: each source column weighted into one output pixel or two
// neighbours, its totals held in registers while the columns come in order; the channel count
// is a constant so that the loop over a pixel's channels unrolls. Every output pixel covers
// `area` units of weight.
template <std::size_t channels, typename Sum>
void finish_row(const std::vector<Sum>& sums, const std::vector<source_share>& columns, std::uint32_t output_count,
                std::uint64_t area, std::uint8_t* out) {
    std::uint64_t current[channels] = {};
    std::uint64_t next[channels] = {};
    std::uint32_t column = 0;
    const auto write = [&] {
        for (std::size_t c = 0; c < channels; ++c) {
            out[std::size_t{column} * channels + c] = static_cast<std::uint8_t>((current[c] + area / 2) / area);
        }
    };
    for (std::size_t x = 0; x < columns.size(); ++x) {
        const source_share share = columns[x];
        if (share.first != column) {
            write();
            for (std::size_t c = 0; c < channels; ++c) {
                current[c] = next[c];
                next[c] = 0;
            }
            column = share.first;
        }
        const std::uint64_t rest = output_count - share.weight;
        for (std::size_t c = 0; c < channels; ++c) {
            const std::uint64_t value = sums[x * channels + c];
            current[c] += value * share.weight;
            next[c] += value * rest;
        }
    }
    write();
}

template <typename Sum>
void filter_rows(const pixel_rows& picture, std::uint32_t width, std::uint32_t height, std::uint8_t* out) {
    const std::vector<source_share> columns = shares(picture.width, width);
    const std::vector<source_share> rows = shares(picture.height, height);
    const std::size_t source_row = std::size_t{picture.width} * picture.channels;
    const std::size_t output_row = std::size_t{width} * picture.channels;
    const std::uint64_t area = std::uint64_t{picture.width} * picture.height;
    // Source rows come in order and each reaches at most the next output row, so two rows of
    // column sums are all that is held beside the output, and the whole rows' own.
    std::vector<Sum> current(source_row, 0);
    std::vector<Sum> next(source_row, 0);
    std::vector<Sum> whole(source_row, 0);
    const auto finish = [&](std::vector<Sum>& sums, std::uint32_t row) {
        add_whole_rows(whole, height, sums);
        std::uint8_t* const at = out + std::size_t{row} * output_row;
        if (picture.channels == 4) {
            finish_row<4>(sums, columns, width, area, at);
        } else {
            finish_row<3>(sums, columns, width, area, at);
        }
    };
    std::uint32_t current_row = 0;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const source_share share = rows[y];
        if (share.first != current_row) {
            finish(current, current_row);
            current.swap(next);
            std::fill(next.begin(), next.end(), 0);
            current_row = share.first;
        }
        const std::uint8_t* row = picture.pixels + std::size_t{y} * picture.stride;
        if (share.weight == height) {
            add_whole_row(row, whole);
        } else {
            add_row(row, share.weight, current);
            add_row(row, height - share.weight, next);
        }
    }
    finish(current, current_row);
}

}  // namespace

thumbnail_pixels box_filter(const pixel_rows& picture, std::uint32_t width, std::uint32_t height) {
    // Each source pixel may reach two output pixels at most only while the output is no larger.
    width = std::min(width, picture.width);
    height = std::min(height, picture.height);
    if (width == 0 || height == 0 || (picture.channels != 3 && picture.channels != 4)) {
        return {};
    }
    thumbnail_pixels out;
    out.width = width;
    out.height = height;
    out.channels = picture.channels;
    out.pixels.resize(std::size_t{width} * picture.channels * height);
    // A column sum of an output row is at most 255 times the picture's height in units, which
    // fits 32 bits, twice as many to a vector as 64, for any picture up to 16,843,009 rows.
    if (std::uint64_t{picture.height} * 255 <= std::numeric_limits<std::uint32_t>::max()) {
        filter_rows<std::uint32_t>(picture, width, height, out.pixels.data());
    } else {
        filter_rows<std::uint64_t>(picture, width, height, out.pixels.data());
    }
    return out;
}
