#include "face/counting_allocator.hpp"

#include <cerrno>
#include <cstring>

#include <unistd.h>

// glibc's own allocator, which the replacements below hand every block to. Replacing
// malloc, free, calloc, realloc and the aligned forms together in the program is how
// glibc's manual says to replace its allocator.
extern "C" {
void* __libc_malloc(std::size_t size);          // NOLINT(bugprone-reserved-identifier)
void __libc_free(void* block);                  // NOLINT(bugprone-reserved-identifier)
void* __libc_memalign(std::size_t alignment, std::size_t size);  // NOLINT(bugprone-reserved-identifier)
}

namespace {

// Before every block: what it was asked for, and where glibc's block starts.
struct block_header {
    std::size_t size;
    void* start;
};
static_assert(sizeof(block_header) == 16);

counting::usage totals;
// Set while the picture allocator takes a big block: it is counted there, at its size.
bool inside_picture_allocator = false;

void add(std::size_t size) {
    if (inside_picture_allocator) {
        return;
    }
    totals.live += size;
    totals.peak = totals.live > totals.peak ? totals.live : totals.peak;
    totals.largest = size > totals.largest ? size : totals.largest;
}

void take(std::size_t size) {
    if (!inside_picture_allocator) {
        totals.live -= size;
    }
}

void* counted(void* start, std::size_t offset, std::size_t size) {
    if (start == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(start) + offset;
    // Picture-allocator blocks are freed with a size of 0: their bytes are counted in the wrapper.
    auto* header = reinterpret_cast<block_header*>(block) - 1;
    header->size = inside_picture_allocator ? 0 : size;
    header->start = start;
    add(size);
    return block;
}

block_header* header_of(void* block) { return static_cast<block_header*>(block) - 1; }

void* aligned(std::size_t alignment, std::size_t size) {
    const std::size_t offset = alignment > sizeof(block_header) ? alignment : sizeof(block_header);
    if (size > SIZE_MAX - offset || (alignment & (alignment - 1)) != 0) {
        errno = ENOMEM;
        return nullptr;
    }
    return counted(__libc_memalign(alignment, size + offset), offset, size);
}

}  // namespace

namespace counting {

void mark() {
    totals.peak = totals.live;
    totals.largest = 0;
}

usage now() { return totals; }

}  // namespace counting

extern "C" {

void* malloc(std::size_t size) {
    if (size > SIZE_MAX - sizeof(block_header)) {
        errno = ENOMEM;
        return nullptr;
    }
    return counted(__libc_malloc(size + sizeof(block_header)), sizeof(block_header), size);
}

void free(void* block) {
    if (block == nullptr) {
        return;
    }
    block_header* header = header_of(block);
    take(header->size);
    __libc_free(header->start);
}

void* calloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = malloc(count * size);
    if (block != nullptr) {
        std::memset(block, 0, count * size);
    }
    return block;
}

void* realloc(void* block, std::size_t size) {
    if (block == nullptr) {
        return malloc(size);
    }
    void* moved = malloc(size);
    if (moved == nullptr) {
        return nullptr;
    }
    const std::size_t old = header_of(block)->size;
    std::memcpy(moved, block, old < size ? old : size);
    free(block);
    return moved;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return aligned(alignment, size); }

void* memalign(std::size_t alignment, std::size_t size) { return aligned(alignment, size); }

int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    void* block = aligned(alignment, size);
    if (block == nullptr) {
        return ENOMEM;
    }
    *result = block;
    return 0;
}

void* valloc(std::size_t size) { return aligned(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size); }

void* pvalloc(std::size_t size) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return aligned(page, (size + page - 1) / page * page);
}

std::size_t malloc_usable_size(void* block) { return block != nullptr ? header_of(block)->size : 0; }

// The picture allocator's functions, by their C++ names, through the linker's --wrap.
void* __real__Z22allocate_picture_bytesm(std::size_t size);              // NOLINT(bugprone-reserved-identifier)
void __real__Z21release_picture_bytesPvm(void* block, std::size_t size);  // NOLINT(bugprone-reserved-identifier)

void* __wrap__Z22allocate_picture_bytesm(std::size_t size) {  // NOLINT(bugprone-reserved-identifier)
    inside_picture_allocator = true;
    void* block = nullptr;
    try {
        block = __real__Z22allocate_picture_bytesm(size);
    } catch (...) {
        inside_picture_allocator = false;
        throw;
    }
    inside_picture_allocator = false;
    add(size);
    return block;
}

void __wrap__Z21release_picture_bytesPvm(void* block, std::size_t size) {  // NOLINT(bugprone-reserved-identifier)
    if (block != nullptr) {
        take(size);
    }
    inside_picture_allocator = true;
    __real__Z21release_picture_bytesPvm(block, size);
    inside_picture_allocator = false;
}

}  // extern "C"
