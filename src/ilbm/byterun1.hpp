#pragma once
// ByteRun1, the run-length scheme of ILBM bodies, one plane row at a time.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vexlora::detail {

struct unpack_counts {
    std::size_t produced = 0;
    std::size_t consumed = 0;
};

// Where the row's last run or literal would have ended, and the bytes read. The
// row holds min(reach, its length) bytes; a reach past its length means the row's
// end cut that code short. Two words, as unpack_counts, to come back in registers.
struct unpack_reach {
    std::size_t reach = 0;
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
unpack_reach unpack_byterun1_reach(std::span<const std::uint8_t> source, std::span<std::uint8_t> row);

// The counts unpack_byterun1_into gives for a row of `row_length`, without the
// row: for the planes and mask rows a picture drops.
unpack_counts skip_byterun1(std::span<const std::uint8_t> source, std::size_t row_length);
unpack_reach skip_byterun1_reach(std::span<const std::uint8_t> source, std::size_t row_length);

unpack_result unpack_byterun1(const std::uint8_t* source, std::size_t source_length, std::size_t requested_length);

// ByteRun1 as one stream over many rows, for bodies whose writer let runs and
// literals go on into the next row: what a row's end cuts is carried into the next.
struct byterun1_stream {
    std::span<const std::uint8_t> source;
    std::size_t consumed = 0;
    std::size_t literal_left = 0;  // bytes of a literal still to copy
    std::size_t run_left = 0;      // bytes of a run still to write
    std::uint8_t run_value = 0;
};

// The next `length` bytes of the stream into `row` (skipped when `row` is empty);
// the bytes produced. Never reads outside the source.
std::size_t next_stream_row(byterun1_stream& stream, std::span<std::uint8_t> row, std::size_t length);

}  // namespace vexlora::detail
