#pragma once
// Counts heap allocations and mutex acquisitions made by one marked thread.
// Linking AudioThreadCounters.cpp into a test binary replaces the global
// allocation functions and interposes the pthread lock functions that every
// std::mutex, std::shared_mutex and condition wait goes through.

#include <cstdint>

namespace testing_rt {

struct Counts {
    uint64_t allocations = 0;
    uint64_t locks = 0;
};

// False in sanitizer builds, which replace these functions themselves.
bool CountersAvailable() noexcept;

// While a guard lives, the constructing thread's allocations and locks count.
class CountOnThisThread {
public:
    CountOnThisThread();
    ~CountOnThisThread();
    CountOnThisThread(const CountOnThisThread&) = delete;
    CountOnThisThread& operator=(const CountOnThisThread&) = delete;

    // What this thread did since the guard was made.
    Counts Counted() const;
};

} // namespace testing_rt
