#pragma once
// Every byte the process takes from the heap, counted: malloc and its family are
// replaced for the whole program (operator new, zlib and libdeflate come through
// them), and the picture allocator's big blocks are counted at the size asked of it,
// not at the huge pages it rounds them up to. Single-threaded.
#include <cstddef>
#include <cstdint>

namespace counting {

struct usage {
    std::uint64_t live = 0;     // bytes held now
    std::uint64_t peak = 0;     // the most held since the last mark
    std::uint64_t largest = 0;  // the largest block asked for since the last mark
};

// Where a measurement starts: the peak and the largest block forget what came before.
void mark();
usage now();

}  // namespace counting
