#include "platform/framework/IdleTimer.h"

namespace iplug {

void IdleTimer::Start(std::chrono::milliseconds interval, std::function<void()> callback)
{
    Stop();
    mCallback = std::move(callback);
    {
        std::lock_guard lock(mMutex);
        mStopRequested = false;
    }
    mThread = std::thread([this, interval] { Run(interval); });
}

void IdleTimer::Stop()
{
    if (!mThread.joinable())
        return;
    {
        std::lock_guard lock(mMutex);
        mStopRequested = true;
    }
    mWake.notify_all();
    mThread.join();
}

void IdleTimer::Run(std::chrono::milliseconds interval)
{
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now() + interval;
    std::unique_lock lock(mMutex);
    for (;;) {
        if (mWake.wait_until(lock, next, [this] { return mStopRequested; }))
            return;
        lock.unlock();
        mCallback();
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
    if (!mEditorHolds)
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
        mEditorHolds = true;
    }
    mTimer.Stop();
}

void IdleDriver::HandBack()
{
    std::lock_guard state(mStateMutex);
    {
        std::lock_guard run(mRunMutex);
        mEditorHolds = false;
    }
    if (mEnabled)
        mTimer.Start(mInterval, [this] { RunFromTimer(); });
}

bool IdleDriver::RunFromEditor()
{
    std::lock_guard run(mRunMutex);
    if (!mEnabled || !mEditorHolds || !mCallback)
        return false;
    mCallback();
    return true;
}

void IdleDriver::RunFromTimer()
{
    std::lock_guard run(mRunMutex);
    if (mEnabled && !mEditorHolds && mCallback)
        mCallback();
}

bool IdleDriver::EditorHolds() const
{
    std::lock_guard run(mRunMutex);
    return mEditorHolds;
}

} // namespace iplug
