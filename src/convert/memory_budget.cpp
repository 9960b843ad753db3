/*
 * Works out how many bytes the conversions may hold together and shares them out. What is
 * available is the lowest limit the system reports, less a reserve; what a conversion needs is its
 * file plus its largest phase. Reserving and releasing change one count under the budget's mutex,
 * so a successful reservation must be matched by one release of the same amount.
 */
#include "convert/memory_budget.hpp"

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>

#include "png_output/png_output.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

#ifndef _WIN32
// Address space already mapped by this process (VmSize), in bytes.
std::uint64_t mapped_bytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
            std::uint64_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// A file that cannot be read, "max" and text that std::stoull rejects all count as no limit, so
// the other figures decide.
std::uint64_t cgroup_limit() {
    std::ifstream limit("/sys/fs/cgroup/memory.max");
    std::string value;
    if (!(limit >> value) || value == "max") {
        return unlimited;
    }
    try {
        return std::stoull(value);
    } catch (...) {
        return unlimited;
    }
}
#endif

// The subtraction is unsigned: with a reserve larger than what is available it would wrap to a
// huge figure, so the result stops at 0.
std::uint64_t less_reserve(std::uint64_t available, std::uint64_t reserve) {
    return available > reserve ? available - reserve : 0;
}

}  // namespace

std::uint64_t memory_available_to_process(std::uint64_t reserve) {
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status) == 0) {
        return unlimited;
    }
    return less_reserve(std::min<std::uint64_t>(status.ullTotalPhys, status.ullAvailVirtual), reserve);
#else
    std::uint64_t available = cgroup_limit();
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page_size > 0) {
        available = std::min(available, std::uint64_t(pages) * std::uint64_t(page_size));
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t mapped = mapped_bytes();
        // The limit covers what is already mapped, so only the rest can still be allocated.
        const std::uint64_t address_space = limit.rlim_cur > mapped ? limit.rlim_cur - mapped : 0;
        available = std::min(available, address_space);
    }
    return less_reserve(available, reserve);
#endif
}

std::uint64_t conversion_memory_need(std::uint64_t width, std::uint64_t height, std::uint64_t decoding, int scale,
                                     std::uint64_t file_size) {
    const std::uint64_t pixels = width * height * 3;
    const std::uint64_t output_height = height * static_cast<std::uint64_t>(scale);
    const std::uint64_t output_pixels = pixels * static_cast<std::uint64_t>(scale);
    // Counts source and doubled pixels together: 100 x 50 at scale 2 gives 15000 + 30000 = 45000
    // bytes. Other scales have no such phase.
    const std::uint64_t doubling = scale == 2 ? pixels + output_pixels : 0;
    const std::uint64_t encoding = output_pixels + png_encoder_peak_bytes(width, output_height);
    // The phases follow one another, so the largest counts and not their sum.
    const std::uint64_t most = std::max({decoding, doubling, encoding});
    // The library says a need no memory holds as the largest number: adding must not wrap it.
    return most > unlimited - file_size ? unlimited : file_size + most;
}

bool reserve_memory(memory_budget& budget, std::uint64_t need) {
    std::unique_lock lock(budget.mutex);
    // Tested before waiting: no release could ever make room for such a need, and the wait would
    // not end.
    if (need > budget.total) {
        return false;
    }
    // The count in use never passes the total, so this difference cannot wrap. With a total of 100
    // and 70 in use, a need of 40 waits until at most 60 are in use.
    budget.released.wait(lock, [&] { return budget.total - budget.in_use >= need; });
    budget.in_use += need;
    return true;
}

void release_memory(memory_budget& budget, std::uint64_t need) {
    {
        const std::lock_guard lock(budget.mutex);
        budget.in_use -= need;
    }
    // Waiters need different amounts: waking just one could pick one that still does not fit while
    // another would.
    budget.released.notify_all();
}
