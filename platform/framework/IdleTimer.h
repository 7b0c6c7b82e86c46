#pragma once
// A thread that calls one function at a fixed interval until stopped: the
// stand-in for a host event loop while none is offered. Missed ticks are not
// caught up (a slow callback only delays the next one).

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace iplug {

class IdleTimer {
public:
    IdleTimer() = default;
    IdleTimer(const IdleTimer&) = delete;
    IdleTimer& operator=(const IdleTimer&) = delete;
    // Stops and joins.
    ~IdleTimer() { Stop(); }

    // Set-up thread. Starts calling callback every interval on a new thread;
    // a running timer is stopped first. Throws std::system_error when no
    // thread can be started.
    void Start(std::chrono::milliseconds interval, std::function<void()> callback);

    // Set-up thread, blocks until a running callback has returned. Never call
    // it from inside the callback.
    void Stop();

    bool IsRunning() const noexcept { return mThread.joinable(); }

private:
    void Run(std::chrono::milliseconds interval);

    std::function<void()> mCallback;
    std::mutex mMutex; // guards mStopRequested
    std::condition_variable mWake;
    bool mStopRequested = false;
    std::thread mThread;
};

} // namespace iplug
