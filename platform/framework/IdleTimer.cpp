#include "platform/framework/IdleTimer.h"

namespace iplug {

void IdleTimer::Start(std::chrono::milliseconds interval, std::function<void()> callback)
{
    Stop();
    mCallback = std::move(callback);
    {
        std::lock_guard lock(mMutex);
        mStopRequested = false;
        mExited = false;
    }
    mThread = std::thread([this, interval] {
        if (interval.count() > 0)
            Run(interval);
        else
            RunOnWake();
        {
            std::lock_guard lock(mMutex);
            mExited = true;
        }
        mWake.notify_all();
    });
}

void IdleTimer::Stop()
{
    if (!mThread.joinable())
        return;
    {
        // Raised under the lock: the thread reads the counter under it after
        // checking the stop, so it never serves this raise as a request.
        std::lock_guard lock(mMutex);
        mStopRequested = true;
        mWakes.fetch_add(1, std::memory_order_release);
    }
    // Where the runtime has no futex (MinGW's libstdc++ waits on the counter
    // with a condition variable it signals without its mutex), one notify
    // can be lost: repeat it until the thread has gone.
    for (;;) {
        mWake.notify_all();
        mWakes.notify_all();
        std::unique_lock lock(mMutex);
        if (mWake.wait_for(lock, std::chrono::milliseconds(10), [this] { return mExited; }))
            break;
    }
    mThread.join();
    // The stop's own raise is no request; wakes that came meanwhile stay
    // pending for the next thread.
    ++mServed;
}

void IdleTimer::Wake() noexcept
{
    // An atomic add and, only when the thread waits, one futex wake: no lock
    // and no allocation, so the audio thread may call it.
    mWakes.fetch_add(1, std::memory_order_release);
    mWakes.notify_one();
}

void IdleTimer::RunOnWake()
{
    for (;;) {
        // No time-out: returns once the counter differs from what was served
        // (at once when a wake is already pending).
        mWakes.wait(mServed, std::memory_order_acquire);
        mWakeUps.fetch_add(1, std::memory_order_relaxed);
        uint32_t wakes = 0;
        {
            std::lock_guard lock(mMutex);
            if (mStopRequested)
                return;
            wakes = mWakes.load(std::memory_order_acquire);
        }
        if (wakes == mServed)
            continue;
        // Every wake up to here is served by this one call.
        mServed = wakes;
        mCallback();
        mCalls.fetch_add(1, std::memory_order_relaxed);
    }
}

void IdleTimer::Run(std::chrono::milliseconds interval)
{
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now() + interval;
    std::unique_lock lock(mMutex);
    for (;;) {
        const bool stop = mWake.wait_until(lock, next, [this] { return mStopRequested; });
        mWakeUps.fetch_add(1, std::memory_order_relaxed);
        if (stop)
            return;
        lock.unlock();
        mCallback();
        mCalls.fetch_add(1, std::memory_order_relaxed);
        lock.lock();
        const auto now = Clock::now();
        next += interval;
        if (next < now)
            next = now + interval;
    }
}

// ---------------------------------------------------------------------------

void IdleDriver::Start(std::chrono::milliseconds interval, std::function<void()> callback)
{
    std::lock_guard state(mStateMutex);
    mTimer.Stop();
    {
        std::lock_guard run(mRunMutex);
        mCallback = std::move(callback);
        mInterval = interval;
        mEnabled = true;
    }
    if (mEditorHolders == 0)
        mTimer.Start(mInterval, [this] { RunFromTimer(); });
}

void IdleDriver::Stop()
{
    std::lock_guard state(mStateMutex);
    {
        std::lock_guard run(mRunMutex);
        mEnabled = false;
    }
    mTimer.Stop();
}

void IdleDriver::HandToEditor()
{
    std::lock_guard state(mStateMutex);
    {
        // Waits for a run of the timer thread; later ticks of it return at once.
        std::lock_guard run(mRunMutex);
        ++mEditorHolders;
    }
    mTimer.Stop();
}

void IdleDriver::HandBack()
{
    std::lock_guard state(mStateMutex);
    {
        std::lock_guard run(mRunMutex);
        if (mEditorHolders == 0)
            return;
        if (--mEditorHolders > 0)
            return;
    }
    // One run soon on the timer thread, whatever its clock: what the editors
    // left behind is dealt with there.
    mTimer.Wake();
    if (mEnabled)
        mTimer.Start(mInterval, [this] { RunFromTimer(); });
}

bool IdleDriver::RunFromEditor()
{
    std::lock_guard run(mRunMutex);
    if (!mEnabled || mEditorHolders == 0 || !mCallback)
        return false;
    mCallback();
    return true;
}

void IdleDriver::RunFromTimer()
{
    std::lock_guard run(mRunMutex);
    if (mEnabled && mEditorHolders == 0 && mCallback)
        mCallback();
}

bool IdleDriver::EditorHolds() const
{
    std::lock_guard run(mRunMutex);
    return mEditorHolders > 0;
}

} // namespace iplug
