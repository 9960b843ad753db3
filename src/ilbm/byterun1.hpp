#pragma once
// ByteRun1, the run-length scheme of ILBM bodies, one plane row at a time.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct unpack_counts {
    std::size_t produced = 0;
    std::size_t consumed = 0;
};

struct unpack_result {
    std::size_t produced = 0;
    std::size_t consumed = 0;
    std::vector<std::uint8_t> bytes;  // the requested length; zeros from `produced` on
};

// Decodes into `row` (its whole length is requested), which must come as zeros:
// bytes past `produced` are zeros still (blocks written ahead there are taken
// back with zeros, not with what was there). Never reads outside `source`,
// never writes outside `row`.
unpack_counts unpack_byterun1_into(std::span<const std::uint8_t> source, std::span<std::uint8_t> row);

// The counts unpack_byterun1_into gives for a row of `row_length`, without the
// row: for the planes and mask rows a picture drops.
unpack_counts skip_byterun1(std::span<const std::uint8_t> source, std::size_t row_length);

unpack_result unpack_byterun1(const std::uint8_t* source, std::size_t source_length, std::size_t requested_length);
