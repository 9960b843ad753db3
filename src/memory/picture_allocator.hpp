#pragma once
// The allocation policy of a picture's big buffers (file bytes, planes, pixels):
// on Linux, blocks of 2 MiB and more are taken 2 MiB-aligned and marked for
// transparent huge pages, so the kernel maps them 2 MiB at a time. Faulting them
// in 4 KiB pages instead costs as much as decoding the picture (measured: about
// 45 ms against 6 ms for the 48 MiB pixels of a 4096 x 4096 picture). On Windows
// they come from VirtualAlloc, and may be kept for reuse (below).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

void* allocate_picture_bytes(std::size_t size);
void release_picture_bytes(void* block, std::size_t size) noexcept;

#if defined(_WIN32)
// Windows has no transparent huge pages for a program to ask for: its big blocks are kept when
// given back, up to `most` bytes in all (the oldest go first), for the next picture to reuse
// already faulted in, and released when the program or DLL ends. For a process that decodes
// one picture after another; 0, the start, keeps none.
void keep_freed_picture_bytes(std::size_t most);
#endif

template <typename T>
struct picture_allocator {
    using value_type = T;

    picture_allocator() = default;
    template <typename U>
    explicit picture_allocator(const picture_allocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(allocate_picture_bytes(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { release_picture_bytes(block, count * sizeof(T)); }

    template <typename U>
    bool operator==(const picture_allocator<U>& /*other*/) const noexcept {
        return true;
    }
};

using byte_buffer = std::vector<std::uint8_t, picture_allocator<std::uint8_t>>;
