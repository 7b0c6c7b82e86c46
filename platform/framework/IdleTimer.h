#pragma once
// A thread that calls one function at a fixed interval until stopped: the
// stand-in for a host event loop while none is offered. Missed ticks are not
// caught up (a slow callback only delays the next one). With an interval of
// zero it has no clock at all: it rests with no time-out and calls the
// function once for every Wake (wakes that come while a call runs are served
// by one more call).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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

    // Any thread, also the audio thread: lock-free, never waits. The
    // callback runs soon: at once from a resting thread, or, when no thread
    // runs, as soon as one is started.
    void Wake() noexcept;

    // Any thread: how often the thread came back from a wait, and how often
    // it called the function, since construction.
    uint64_t WakeUps() const noexcept { return mWakeUps.load(std::memory_order_relaxed); }
    uint64_t Calls() const noexcept { return mCalls.load(std::memory_order_relaxed); }

private:
    void Run(std::chrono::milliseconds interval);
    void RunOnWake();

    std::function<void()> mCallback;
    std::mutex mMutex; // guards mStopRequested and mExited
    std::condition_variable mWake;
    bool mStopRequested = false;
    // Set by the thread as it returns, so that Stop can repeat its wake
    // until it is seen (see Stop).
    bool mExited = false;
    // The resting thread waits on this counter (atomic wait: no lock for
    // the waker). Raised by Wake and by Stop; release, so the thread sees
    // what a waker wrote before. mServed is the thread's own (and Start's,
    // while no thread runs).
    std::atomic<uint32_t> mWakes{0};
    uint32_t mServed = 0;
    std::atomic<uint64_t> mWakeUps{0};
    std::atomic<uint64_t> mCalls{0};
    std::thread mThread;
};

// Runs an idle callback from exactly one place at a time: its own IdleTimer
// thread, or an editor that takes the callback over (a host's run loop, or an
// editor thread of its own) and gives it back when it closes. The callback
// typically empties single-consumer queues, so two threads must never be
// inside it together, and a hand-over completes only once the old place has
// provably stopped: handing to the editor joins the timer thread, and every
// run of the callback happens under mRunMutex after checking who holds it,
// so a late tick of the old holder finds it no longer holds and returns.
//
// Several editors may hold it at once (a host may open more than one view
// of an instance); it goes back to the timer thread when the last hands it
// back.
//
// Threads: Start and Stop on the set-up thread; HandToEditor, HandBack and
// RunFromEditor on the editor's thread(s). None of them may be called from
// inside the callback (they wait for it). Wake on any thread.
class IdleDriver {
public:
    IdleDriver() = default;
    IdleDriver(const IdleDriver&) = delete;
    IdleDriver& operator=(const IdleDriver&) = delete;
    ~IdleDriver() { Stop(); }

    // Enables the callback; the timer thread runs it unless an editor holds
    // it: every interval, or with an interval of zero only when woken.
    // Throws std::system_error when no thread can be started.
    void Start(std::chrono::milliseconds interval, std::function<void()> callback);
    // Disables the callback everywhere; on return it is not running and the
    // timer thread is joined.
    void Stop();

    // One more editor holds the callback from now on; on return the timer
    // thread is joined and no earlier run is still going.
    void HandToEditor();
    // The editor's tick: runs the callback when an editor holds it and it is
    // enabled. Returns whether it ran.
    bool RunFromEditor();
    // One editor lets go; when it was the last, the callback goes back to
    // the timer thread (restarted when enabled), which runs it once soon. On
    // return no run of that editor's is still going. Throws
    // std::system_error when no thread can be started (the callback then
    // stays with nobody until Start).
    void HandBack();

    // Any thread, also the audio thread: lock-free, never waits. A timer
    // thread without a clock runs the callback soon; an editor runs it at
    // its next tick anyway.
    void Wake() noexcept { mTimer.Wake(); }

    bool EditorHolds() const;
    bool TimerRunning() const { return mTimer.IsRunning(); }
    uint64_t TimerWakeUps() const noexcept { return mTimer.WakeUps(); }

private:
    void RunFromTimer();

    std::mutex mStateMutex; // serialises Start, Stop and the hand-overs
    mutable std::mutex mRunMutex; // guards the two flags; held while the callback runs
    bool mEnabled = false;
    int mEditorHolders = 0;
    std::chrono::milliseconds mInterval{20};
    std::function<void()> mCallback;
    IdleTimer mTimer;
};

} // namespace iplug
