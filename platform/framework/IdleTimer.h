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

// Runs an idle callback from exactly one place at a time: its own IdleTimer
// thread, or an editor that takes the callback over (a host's run loop, or an
// editor thread of its own) and gives it back when it closes. The callback
// typically empties single-consumer queues, so two threads must never be
// inside it together, and a hand-over completes only once the old place has
// provably stopped: handing to the editor joins the timer thread, and every
// run of the callback happens under mRunMutex after checking who holds it,
// so a late tick of the old holder finds it no longer holds and returns.
//
// Threads: Start and Stop on the set-up thread; HandToEditor, HandBack and
// RunFromEditor on the editor's thread(s). None of them may be called from
// inside the callback (they wait for it).
class IdleDriver {
public:
    IdleDriver() = default;
    IdleDriver(const IdleDriver&) = delete;
    IdleDriver& operator=(const IdleDriver&) = delete;
    ~IdleDriver() { Stop(); }

    // Enables the callback; the timer thread runs it unless an editor holds
    // it. Throws std::system_error when no thread can be started.
    void Start(std::chrono::milliseconds interval, std::function<void()> callback);
    // Disables the callback everywhere; on return it is not running and the
    // timer thread is joined.
    void Stop();

    // The editor holds the callback from now on; on return the timer thread
    // is joined and no earlier run is still going.
    void HandToEditor();
    // The editor's tick: runs the callback when the editor holds it and it is
    // enabled. Returns whether it ran.
    bool RunFromEditor();
    // Back to the timer thread (restarted when enabled); on return no run of
    // the editor's is still going. Throws std::system_error when no thread
    // can be started (the callback then stays with nobody until Start).
    void HandBack();

    bool EditorHolds() const;
    bool TimerRunning() const { return mTimer.IsRunning(); }

private:
    void RunFromTimer();

    std::mutex mStateMutex; // serialises Start, Stop and the hand-overs
    mutable std::mutex mRunMutex; // guards the two flags; held while the callback runs
    bool mEnabled = false;
    bool mEditorHolds = false;
    std::chrono::milliseconds mInterval{20};
    std::function<void()> mCallback;
    IdleTimer mTimer;
};

} // namespace iplug
