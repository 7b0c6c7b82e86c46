#pragma once
// A single-use meeting point for a fixed number of threads, in place of
// std::latch. Where the standard library has no futex (MinGW-w64's GCC 12,
// the Windows build), std::latch waits through a shared pool of mutexes and
// condition variables that reads the count before locking and is notified
// without the lock: a thread that reads the count just before the last
// arrival sleeps through its wake-up for ever. Seen as a hang of the
// Windows host tests, with the plug-in's threads all resting. Here the count
// is read and waited on under one mutex, so no arrival can be missed.
//
// The wait is bounded, against a hang only: a thread that does not arrive
// (one stuck elsewhere) turns into a failed test instead of a stalled run.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

class ThreadLatch {
public:
    explicit ThreadLatch(int expected) : mRemaining(expected) {}
    ThreadLatch(const ThreadLatch&) = delete;
    ThreadLatch& operator=(const ThreadLatch&) = delete;

    // Counts this thread in and waits until every thread has arrived.
    // False when they did not all arrive within the bound.
    bool arriveAndWait(std::chrono::seconds bound = std::chrono::seconds(120))
    {
        std::unique_lock lock(mMutex);
        if (--mRemaining <= 0) {
            // Notified under the lock: a waiter is either inside wait(),
            // or has not yet read the count and will read zero.
            mAllArrived.notify_all();
            return true;
        }
        return mAllArrived.wait_for(lock, bound, [this] { return mRemaining <= 0; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mAllArrived;
    int mRemaining; // guarded by mMutex
};

} // namespace testsupport
