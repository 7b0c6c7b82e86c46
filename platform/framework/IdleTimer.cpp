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

} // namespace iplug
