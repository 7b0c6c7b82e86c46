#pragma once
// Counts calls of the global operator new (all forms) made by the calling
// thread, so a test can prove that an audio-thread entry point allocates
// nothing. The replacement operators live in AllocationCounterTest.cpp, the
// one translation unit of engine_tests that defines them.

#include <cstdint>

namespace TestSupport {

// Allocations made by this thread since it started.
int64_t allocationCount() noexcept;

// Allocations made by this thread while `run` executes.
template <typename Function>
int64_t allocationsDuring(Function&& run) {
    const int64_t before = allocationCount();
    run();
    return allocationCount() - before;
}

} // namespace TestSupport
