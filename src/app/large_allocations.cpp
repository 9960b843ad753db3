// The program's allocation policy for the buffers of a picture (file bytes,
// planes, pixels): blocks of 2 MiB and more are taken 2 MiB-aligned and marked
// for transparent huge pages, so the kernel maps them 2 MiB at a time. Faulting
// in 4 KiB pages instead costs as much as decoding the picture (measured: about
// 45 ms against 6 ms for the 48 MiB pixels of a 4096 x 4096 picture).
// Each large block starts at a different cache line within its first page, or
// the 24 planes of a true-colour picture, read side by side, would all fall
// into the same cache sets.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Every block carries its malloc'd start just before it.
constexpr std::size_t header_size = 16;

void* allocate(std::size_t size) {
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
    constexpr std::size_t huge_page = std::size_t{2} << 20;
    constexpr std::size_t stagger_steps = 61;  // prime: consecutive blocks spread over the page
    constexpr std::size_t cache_line = 64;
    if (size >= huge_page && size <= SIZE_MAX / 2) {
        static std::atomic<std::size_t> next_step{1};
        const std::size_t offset = cache_line * (next_step.fetch_add(1) % stagger_steps + 1);
        const std::size_t rounded = (size + offset + huge_page - 1) / huge_page * huge_page;
        auto* block = static_cast<std::uint8_t*>(std::aligned_alloc(huge_page, rounded));
        if (block == nullptr) {
            return nullptr;
        }
        // Only whole huge pages: the tail stays in small pages, so a block just past a
        // multiple of 2 MiB does not take a whole extra 2 MiB of memory.
        madvise(block, (offset + size) / huge_page * huge_page, MADV_HUGEPAGE);
        std::uint8_t* start = block + offset;
        reinterpret_cast<void**>(start - header_size)[0] = block;
        return start;
    }
#endif
    if (size > SIZE_MAX - header_size) {
        return nullptr;
    }
    auto* block = static_cast<std::uint8_t*>(std::malloc(size + header_size));
    if (block == nullptr) {
        return nullptr;
    }
    std::uint8_t* start = block + header_size;
    reinterpret_cast<void**>(start - header_size)[0] = block;
    return start;
}

void release(void* start) {
    if (start != nullptr) {
        std::free(reinterpret_cast<void**>(static_cast<std::uint8_t*>(start) - header_size)[0]);
    }
}

}  // namespace

void* operator new(std::size_t size) {
    void* block = allocate(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void operator delete(void* block) noexcept {
    release(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept {
    release(block);
}
