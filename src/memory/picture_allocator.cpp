#include "memory/picture_allocator.hpp"

#if defined(__linux__) || defined(_WIN32)
#include <atomic>

namespace {

constexpr std::size_t large_block = std::size_t{2} << 20;

bool is_large(std::size_t size) {
    return size >= large_block && size <= SIZE_MAX / 2;
}

// Each large block starts at a different cache line within its first page, or
// the 24 planes of a true-colour picture, read side by side, would all fall
// into the same cache sets. The offset stays below a page, so the block's start
// is the buffer rounded down to its alignment.
std::size_t next_offset() {
    constexpr std::size_t stagger_steps = 61;  // prime: consecutive blocks spread over the page
    constexpr std::size_t cache_line = 64;
    static std::atomic<std::size_t> next_step{1};
    return cache_line * (next_step.fetch_add(1) % stagger_steps + 1);
}

// Each system's own: a large block with room for `size` bytes past `offset`, giving the buffer
// at `offset`; and the block of such a buffer given back.
std::uint8_t* allocate_large(std::size_t size, std::size_t offset);
void release_large(std::uint8_t* buffer) noexcept;

}  // namespace
#endif

#if defined(__linux__)
#include <sys/mman.h>

#include <cstdlib>

namespace {

constexpr std::size_t huge_page = large_block;

std::uint8_t* allocate_large(std::size_t size, std::size_t offset) {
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

void release_large(std::uint8_t* buffer) noexcept {
    std::free(buffer - reinterpret_cast<std::uintptr_t>(buffer) % huge_page);
}

}  // namespace

#elif defined(_WIN32)
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// VirtualAlloc's reservations start on this boundary, so a block's start is its buffer rounded
// down to it; the block's whole size is kept in its first bytes, below the stagger's offset.
constexpr std::size_t granularity = std::size_t{64} << 10;

struct kept_block {
    std::uint8_t* start = nullptr;
    std::size_t size = 0;
};

// Large blocks given back, still committed, for the next picture to take without a page fault.
// Windows backs fresh memory in 4 KiB pages, and faulting them in cost more than decoding: a
// 4096 x 4096 true-colour thumbnail takes 118 MiB of blocks, 30,000 faults.
struct freed_blocks {
    SRWLOCK lock = SRWLOCK_INIT;
    std::size_t most = 0;  // the bytes that may be kept; 0 keeps none
    std::size_t held = 0;
    std::size_t count = 0;
    std::array<kept_block, 64> blocks{};  // oldest first

    freed_blocks() = default;
    freed_blocks(const freed_blocks&) = delete;
    freed_blocks& operator=(const freed_blocks&) = delete;
    // The module is going (the process ends, or the handler's DLL is unloaded): the blocks go too.
    ~freed_blocks() {
        AcquireSRWLockExclusive(&lock);
        most = 0;
        drop_to(0);
        ReleaseSRWLockExclusive(&lock);
    }

    // With the lock held: the oldest blocks released until `bytes` are held at most.
    void drop_to(std::size_t bytes) {
        std::size_t dropped = 0;
        while (dropped < count && held > bytes) {
            VirtualFree(blocks[dropped].start, 0, MEM_RELEASE);
            held -= blocks[dropped].size;
            ++dropped;
        }
        std::copy(blocks.begin() + static_cast<std::ptrdiff_t>(dropped),
                  blocks.begin() + static_cast<std::ptrdiff_t>(count), blocks.begin());
        count -= dropped;
    }
};

constinit freed_blocks freed;

// The smallest kept block of at least `size` bytes, taken out of the cache.
kept_block take_kept(std::size_t size) {
    AcquireSRWLockExclusive(&freed.lock);
    std::size_t best = freed.count;
    for (std::size_t i = 0; i < freed.count; ++i) {
        if (freed.blocks[i].size >= size && (best == freed.count || freed.blocks[i].size < freed.blocks[best].size)) {
            best = i;
        }
    }
    kept_block taken;
    if (best != freed.count) {
        taken = freed.blocks[best];
        std::copy(freed.blocks.begin() + static_cast<std::ptrdiff_t>(best + 1),
                  freed.blocks.begin() + static_cast<std::ptrdiff_t>(freed.count),
                  freed.blocks.begin() + static_cast<std::ptrdiff_t>(best));
        --freed.count;
        freed.held -= taken.size;
    }
    ReleaseSRWLockExclusive(&freed.lock);
    return taken;
}

bool keep(kept_block block) {
    AcquireSRWLockExclusive(&freed.lock);
    const bool kept = block.size <= freed.most;
    if (kept) {
        freed.drop_to(freed.most - block.size);
        if (freed.count == freed.blocks.size()) {
            freed.drop_to(freed.held - freed.blocks[0].size);
        }
        freed.blocks[freed.count++] = block;
        freed.held += block.size;
    }
    ReleaseSRWLockExclusive(&freed.lock);
    return kept;
}

std::uint8_t* allocate_large(std::size_t size, std::size_t offset) {
    kept_block block = take_kept(size + offset);
    if (block.start == nullptr) {
        block.size = (size + offset + granularity - 1) / granularity * granularity;
        block.start = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, block.size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (block.start == nullptr) {
            throw std::bad_alloc();
        }
    }
    std::memcpy(block.start, &block.size, sizeof block.size);
    return block.start + offset;
}

void release_large(std::uint8_t* buffer) noexcept {
    std::uint8_t* const start = buffer - reinterpret_cast<std::uintptr_t>(buffer) % granularity;
    kept_block whole{start, 0};
    std::memcpy(&whole.size, start, sizeof whole.size);
    if (!keep(whole)) {
        VirtualFree(start, 0, MEM_RELEASE);
    }
}

}  // namespace

void keep_freed_picture_bytes(std::size_t most) {
    AcquireSRWLockExclusive(&freed.lock);
    freed.most = most;
    freed.drop_to(most);
    ReleaseSRWLockExclusive(&freed.lock);
}

#endif

#if defined(__linux__) || defined(_WIN32)

void* allocate_picture_bytes(std::size_t size) {
    if (!is_large(size)) {
        return ::operator new(size);
    }
    return allocate_large(size, next_offset());
}

void release_picture_bytes(void* block, std::size_t size) noexcept {
    if (block == nullptr) {
        return;
    }
    if (!is_large(size)) {
        ::operator delete(block);
        return;
    }
    release_large(static_cast<std::uint8_t*>(block));
}

#else

void* allocate_picture_bytes(std::size_t size) {
    return ::operator new(size);
}

void release_picture_bytes(void* block, std::size_t /*size*/) noexcept {
    ::operator delete(block);
}

#endif
