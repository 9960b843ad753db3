#include "memory/picture_allocator.hpp"

#if defined(__linux__)
#include <sys/mman.h>

#include <atomic>
#include <cstdlib>

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

bool is_large(std::size_t size) {
    return size >= huge_page && size <= SIZE_MAX / 2;
}

// Each large block starts at a different cache line within its first page, or
// the 24 planes of a true-colour picture, read side by side, would all fall
// into the same cache sets. The offset stays below a page, so the block's start
// is the buffer rounded down to a huge page.
std::size_t next_offset() {
    constexpr std::size_t stagger_steps = 61;  // prime: consecutive blocks spread over the page
    constexpr std::size_t cache_line = 64;
    static std::atomic<std::size_t> next_step{1};
    return cache_line * (next_step.fetch_add(1) % stagger_steps + 1);
}

}  // namespace

void* allocate_picture_bytes(std::size_t size) {
    if (!is_large(size)) {
        return ::operator new(size);
    }
    const std::size_t offset = next_offset();
    const std::size_t rounded = (size + offset + huge_page - 1) / huge_page * huge_page;
    auto* block = static_cast<std::uint8_t*>(std::aligned_alloc(huge_page, rounded));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    // Only whole huge pages: the tail stays in small pages, so a block just past a
    // multiple of 2 MiB does not take a whole extra 2 MiB of memory.
    madvise(block, (offset + size) / huge_page * huge_page, MADV_HUGEPAGE);
    return block + offset;
}

void release_picture_bytes(void* block, std::size_t size) noexcept {
    if (block == nullptr) {
        return;
    }
    if (!is_large(size)) {
        ::operator delete(block);
        return;
    }
    auto* start = static_cast<std::uint8_t*>(block);
    std::free(start - reinterpret_cast<std::uintptr_t>(start) % huge_page);
}

#else

void* allocate_picture_bytes(std::size_t size) {
    return ::operator new(size);
}

void release_picture_bytes(void* block, std::size_t /*size*/) noexcept {
    ::operator delete(block);
}

#endif
