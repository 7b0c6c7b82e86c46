#pragma once
// What the replaced global allocation functions (ReplacedAllocation.cpp)
// need of each platform's counters: blocks that count against the counting
// thread, and how an aligned block is freed.

#include <cstddef>
#include <new>

namespace testing_rt {

// Throw std::bad_alloc when there is no memory.
void* Allocate(std::size_t size);
void* AllocateAligned(std::size_t size, std::align_val_t align);
void FreeAligned(void* p) noexcept;

} // namespace testing_rt
