#pragma once
// pthread_create, replaced in the processor tests (ThreadCreateLimitPosix.cpp
// interposes it, ThreadCreateLimitWin32.cpp wraps it at link time): while
// the count is not negative, each creation takes one from it, and at zero a
// creation fails with EAGAIN.

#include <atomic>

// Thread creations still allowed; -1 for no limit.
extern std::atomic<int> gThreadCreationsLeft;

// True when the creation may go ahead (and was counted).
inline bool TakeThreadCreation() noexcept
{
    int left = gThreadCreationsLeft.load();
    while (left >= 0) {
        if (left == 0)
            return false;
        if (gThreadCreationsLeft.compare_exchange_weak(left, left - 1))
            break;
    }
    return true;
}
