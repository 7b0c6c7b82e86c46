#pragma once
// What the replaced global allocation functions (ReplacedAllocation.cpp)
// need of each platform's counters: a note of each allocation against the
// counting thread, and the platform's aligned blocks.

#include <cstddef>

namespace testing_rt {

void NoteAllocation() noexcept;
// Null when there is no memory.
void* AlignedBlock(std::size_t size, std::size_t alignment) noexcept;
void FreeAligned(void* p) noexcept;

} // namespace testing_rt
