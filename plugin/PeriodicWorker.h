#pragma once
// A thread that runs one job at a fixed interval until it is stopped.
//
// The thread holds its mutex for its whole life, releasing it only while it
// waits, so stop() cannot return while a run is in progress: a job is never
// cut off halfway, and once stop() has returned nothing the job touches is in
// use. The deadline is taken after each run, so runs start at least
// interval + run time apart and an overrun never piles up.
//
// A resting worker keeps its thread but waits with no deadline at all: no
// job, no timed wake-up, nothing on the CPU until it is woken. Resting is a
// state of the worker, not of its thread: it holds across stop and start.
//
// Threads: construct, start, stop and destroy on the set-up thread (reset,
// destructor); setResting on any thread but the worker's own (the editor's
// opening and closing); the job runs on the worker's own thread. Lock order:
// a caller may hold its own lock (the reset lock) and then take this
// worker's mutex, never two worker mutexes at once.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class PeriodicWorker {
public:
    explicit PeriodicWorker(std::function<void()> job);
    ~PeriodicWorker();
    PeriodicWorker(const PeriodicWorker&) = delete;
    PeriodicWorker& operator=(const PeriodicWorker&) = delete;

    // Set-up thread. Stops any running thread, then starts a new one.
    // Throws std::system_error (resource_unavailable_try_again) when the
    // system cannot create the thread.
    void start();

    // Set-up thread. Requests the stop, wakes the thread and joins it; returns
    // at once when no thread runs. Throws std::system_error
    // (resource_deadlock_would_occur) when called from the worker's own thread.
    void stop();

    bool running() const noexcept { return thread.joinable(); }

    // Any thread but the worker's own; waits for a running job to finish.
    // Resting: the thread waits with no time-out and runs no job. Leaving
    // the rest starts a fresh interval, so the first run follows one
    // interval later. Not resting at construction.
    void setResting(bool resting);
    bool resting() const;

    // Any thread: how often the thread returned from a wait (deadline or
    // wake-up) and how often it ran the job, since construction.
    uint64_t wakeUps() const noexcept { return wakeUpCount.load(std::memory_order_relaxed); }
    uint64_t runs() const noexcept { return runCount.load(std::memory_order_relaxed); }
    // How often the thread began a rest. Acquire: a caller that sees a new
    // rest also sees every wake-up counted before it.
    uint64_t restsBegun() const noexcept { return restCount.load(std::memory_order_acquire); }

    // Milliseconds to wait before each run. Set only while no thread runs
    // (between stop() and start()); thread creation publishes it.
    void setInterval(int64_t ms) noexcept { intervalMs = ms; }
    int64_t interval() const noexcept { return intervalMs; }

private:
    void loop();

    int64_t intervalMs = 0;
    std::thread thread;
    std::function<void()> job;
    bool stopRequested = true;  // guarded by mutex
    bool restRequested = false;  // guarded by mutex
    mutable std::mutex mutex;
    std::condition_variable wakeUp;
    // Counters only; relaxed, each stands alone.
    std::atomic<uint64_t> wakeUpCount{0};
    std::atomic<uint64_t> runCount{0};
    std::atomic<uint64_t> restCount{0};
};
