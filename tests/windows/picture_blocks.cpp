// The Windows picture allocator under wine, for scripts/test_windows.sh: big blocks come from
// VirtualAlloc, and with keep_freed_picture_bytes the ones given back are kept, the smallest that
// fits taken again, the oldest released past the bound or the slots, all released at 0. Whether a
// block was released is read from the address space itself (VirtualQuery).
//   picture_blocks
// One line a check, "ok NAME" or "FAIL NAME: why"; exits 1 when any failed.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "memory/picture_allocator.hpp"

namespace {

constexpr std::size_t mebibyte = std::size_t{1} << 20;

int failures = 0;

void check(bool good, const char* name, const char* why) {
    if (good) {
        std::printf("ok %s\n", name);
    } else {
        std::printf("FAIL %s: %s\n", name, why);
        ++failures;
    }
}

// A big block is its buffer's VirtualAlloc reservation, 64 KiB-aligned.
std::uintptr_t block_of(const void* buffer) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(buffer, &info, sizeof info) != sizeof info) {
        return 0;
    }
    return reinterpret_cast<std::uintptr_t>(info.AllocationBase);
}

bool committed(std::uintptr_t block) {
    MEMORY_BASIC_INFORMATION info{};
    return VirtualQuery(reinterpret_cast<const void*>(block), &info, sizeof info) == sizeof info &&
           info.State == MEM_COMMIT && reinterpret_cast<std::uintptr_t>(info.AllocationBase) == block;
}

struct buffer {
    void* data;
    std::size_t size;
    std::uintptr_t block;
};

// A buffer, filled with 0x5a unless asked to be left as it comes.
buffer take(std::size_t size, bool fill = true) {
    void* data = allocate_picture_bytes(size);
    if (fill) {
        std::memset(data, 0x5a, size);
    }
    return {data, size, block_of(data)};
}

void give_back(const buffer& b) { release_picture_bytes(b.data, b.size); }

}  // namespace

int main() {
    {
        const buffer big = take(3 * mebibyte);
        check(big.block != 0 && committed(big.block) && reinterpret_cast<std::uintptr_t>(big.data) > big.block &&
                  reinterpret_cast<std::uintptr_t>(big.data) - big.block < 4096,
              "a big block is a reservation of its own, the buffer a stagger into its first page",
              "not its own committed reservation");
        give_back(big);
        check(!committed(big.block), "kept none by default: a big block given back is released", "still committed");
    }

    keep_freed_picture_bytes(64 * mebibyte);
    std::vector<std::uintptr_t> kept_blocks;
    {
        const buffer first = take(8 * mebibyte);
        give_back(first);
        check(committed(first.block), "a block given back is kept", "released");
        const buffer again = take(6 * mebibyte, false);
        check(again.block == first.block, "a smaller buffer takes the kept block", "a new block");
        const auto* bytes = static_cast<const std::uint8_t*>(again.data);
        check(bytes[6 * mebibyte - 1] == 0x5a, "the kept block's bytes are as they were left, not faulted anew",
              "its bytes changed");
        give_back(again);
        const buffer larger = take(9 * mebibyte);
        check(larger.block != first.block, "a larger buffer does not take a kept block too small", "took it");
        give_back(larger);
        // Kept now: the 8 MiB block, then the 9 MiB one. The smallest that fits goes first.
        const buffer fits = take(7 * mebibyte);
        const buffer next = take(7 * mebibyte);
        const buffer fresh = take(7 * mebibyte);
        check(fits.block == first.block && next.block == larger.block && fresh.block != first.block &&
                  fresh.block != larger.block,
              "the smallest kept block that fits is taken first, then the next, then a new one",
              "taken out of order");
        give_back(fits);
        give_back(next);
        give_back(fresh);
        kept_blocks = {fits.block, next.block, fresh.block};
    }
    keep_freed_picture_bytes(0);
    {
        bool released = true;
        for (const std::uintptr_t block : kept_blocks) {
            released = released && !committed(block);
        }
        check(released, "keeping 0 releases every kept block", "one is still committed");
        const buffer probe = take(8 * mebibyte);
        give_back(probe);
        check(!committed(probe.block), "and keeps none after", "kept");
    }

    keep_freed_picture_bytes(64 * mebibyte);
    {
        std::vector<buffer> three{take(30 * mebibyte), take(30 * mebibyte), take(30 * mebibyte)};
        for (const buffer& b : three) {
            give_back(b);
        }
        check(!committed(three[0].block) && committed(three[1].block) && committed(three[2].block),
              "past the bound, the oldest block kept is released", "not the oldest");
        const buffer huge = take(80 * mebibyte);
        give_back(huge);
        check(!committed(huge.block) && committed(three[1].block),
              "a block larger than the bound is released, the kept ones stay", "kept or dropping others");
    }
    keep_freed_picture_bytes(std::size_t{1} << 30);
    {
        std::vector<buffer> many;
        for (int i = 0; i < 70; ++i) {
            many.push_back(take(2 * mebibyte));
        }
        for (const buffer& b : many) {
            give_back(b);
        }
        int kept = 0;
        for (const buffer& b : many) {
            kept += committed(b.block) ? 1 : 0;
        }
        check(kept == 64 && !committed(many[5].block) && committed(many[6].block),
              "64 blocks are kept at most: the oldest go", "not the newest 64");
    }
    keep_freed_picture_bytes(0);
    {
        // A buffer over a kept block is a byte_buffer's like any other: zeroed when made.
        keep_freed_picture_bytes(16 * mebibyte);
        const buffer dirty = take(4 * mebibyte);
        give_back(dirty);
        const byte_buffer zeroed(4 * mebibyte);
        bool all_zero = true;
        for (const std::uint8_t byte : zeroed) {
            all_zero = all_zero && byte == 0;
        }
        check(block_of(zeroed.data()) == dirty.block && all_zero, "a byte_buffer over a kept block starts zeroed",
              "another block, or old bytes");
        keep_freed_picture_bytes(0);
    }
    return failures == 0 ? 0 : 1;
}
