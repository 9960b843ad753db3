#pragma once
// How much memory conversions may take, so a hostile header fails at once
// instead of having the process killed or the machine swapping.
#include <condition_variable>
#include <cstdint>
#include <mutex>

struct memory_budget {
    std::uint64_t total = 0;   // what this process can get
    std::uint64_t in_use = 0;  // held by conversions running now
    std::mutex mutex;
    std::condition_variable released;
};

// The smaller of the address-space headroom and the physical memory (or the
// container's limit), less `reserve` for what the program itself needs.
std::uint64_t memory_available_to_process(std::uint64_t reserve);

// The most one conversion holds at once: file bytes, decoding (`decoding`: the pixels and
// the library's own buffers), doubled pixels and the encoder's buffers, phase by phase.
std::uint64_t conversion_memory_need(std::uint64_t width, std::uint64_t height, std::uint64_t decoding, int scale,
                                     std::uint64_t file_size);

// Waits until `need` fits beside the running conversions; false when it never can.
bool reserve_memory(memory_budget& budget, std::uint64_t need);
void release_memory(memory_budget& budget, std::uint64_t need);

// Holds a conversion's share of the budget until the conversion is over.
struct memory_reservation {
    memory_budget* budget = nullptr;
    std::uint64_t amount = 0;
    memory_reservation() = default;
    memory_reservation(const memory_reservation&) = delete;
    memory_reservation& operator=(const memory_reservation&) = delete;
    ~memory_reservation() {
        if (budget != nullptr) {
            release_memory(*budget, amount);
        }
    }
};
