#pragma once
// How much memory conversions may take, so a hostile header fails at once
// instead of having the process killed or the machine swapping.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "ilbm/bitmap_header.hpp"

struct memory_budget {
    std::uint64_t total = 0;   // what this process can get
    std::uint64_t in_use = 0;  // held by conversions running now
    std::mutex mutex;
    std::condition_variable released;
};

// The smaller of the address-space headroom and the physical memory (or the
// container's limit), less `reserve` for what the program itself needs.
std::uint64_t memory_available_to_process(std::uint64_t reserve);

// The most one conversion holds at once: file bytes, planes, pixels, doubled
// pixels and the encoder's buffers, phase by phase.
std::uint64_t conversion_memory_need(const bitmap_header& header, int scale, std::uint64_t file_size);

// Waits until `need` fits beside the running conversions; false when it never can.
bool reserve_memory(memory_budget& budget, std::uint64_t need);
void release_memory(memory_budget& budget, std::uint64_t need);
