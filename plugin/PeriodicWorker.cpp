#include "plugin/PeriodicWorker.h"

#include "engine/DenormalFlush.h"

#include <chrono>
#include <system_error>
#include <utility>

PeriodicWorker::PeriodicWorker(std::function<void()> jobToRun) : job(std::move(jobToRun)) {}

PeriodicWorker::~PeriodicWorker() {
    // A destructor cannot report failure; the only failure of stop() is being
    // called from the worker's own thread, which no job does.
    try {
        stop();
    } catch (...) {
    }
}

void PeriodicWorker::start() {
    stop();
    // The handle is assigned under the mutex, which the new thread takes
    // first, so the thread never sees it half-written.
    std::lock_guard<std::mutex> lock(mutex);
    stopRequested = false;
    thread = std::thread([this] { loop(); });
}

void PeriodicWorker::stop() {
    // Checked before taking the mutex: the worker's own thread holds it while
    // the job runs, so locking it here would hang instead of reporting.
    if (thread.joinable() && thread.get_id() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "PeriodicWorker::stop from its own thread");
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopRequested = true;
    }
    wakeUp.notify_one();
    if (thread.joinable()) thread.join();
}

void PeriodicWorker::setResting(bool resting) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (restRequested == resting) return;
        restRequested = resting;
    }
    wakeUp.notify_one();
}

bool PeriodicWorker::resting() const {
    std::lock_guard<std::mutex> lock(mutex);
    return restRequested;
}

void PeriodicWorker::loop() {
    // The analysis jobs run recursive and windowed arithmetic on decaying
    // signals; flush subnormals for the worker's whole life.
    Cqt::flushDenormals();
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopRequested) {
        if (restRequested) {
            restCount.fetch_add(1, std::memory_order_release);
            // No deadline: only stop, the end of the rest (or a spurious
            // wake-up, which just waits again) brings the thread back.
            wakeUp.wait(lock);
            wakeUpCount.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMs);
        // A wake-up before the deadline (stop, rest, or spurious) re-checks
        // the requests and starts a fresh wait without running the job.
        const bool due = wakeUp.wait_until(lock, deadline) == std::cv_status::timeout;
        wakeUpCount.fetch_add(1, std::memory_order_relaxed);
        if (due && !stopRequested && !restRequested) {
            job();
            runCount.fetch_add(1, std::memory_order_relaxed);
        }
    }
}
