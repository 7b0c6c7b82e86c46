/*
 * Plays the host's run loop on the thread that calls it. Handlers and timers registered by a view
 * are kept in two lists, each entry holding one reference until it is unregistered. RunOnce polls
 * the descriptors, calls the handlers that are ready and then the timers that are due; PumpFor and
 * PumpUntil repeat it. Frame hands this loop to a view that asks for the interface.
 */
#include "tests/view/ViewHost.h"

#include <algorithm>
#include <poll.h>

namespace viewtest {

// ---------------------------------------------------------------------------

tresult PLUGIN_API RunLoop::queryInterface(const TUID iid, void** obj)
{
    return Answer<RunLoop, Linux::IRunLoop>(this, iid, obj);
}

tresult PLUGIN_API RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;
    handler->addRef();
    mFds.push_back({handler, fd});
    return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
    auto it = std::find_if(mFds.begin(), mFds.end(), [&](const Fd& f) { return f.handler == handler; });
    if (it == mFds.end())
        return kInvalidArgument;
    // The entry goes before the reference does, since release may end the handler's life and the
    // list must not still point to it.
    mFds.erase(it);
    handler->release();
    return kResultOk;
}

tresult PLUGIN_API RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms)
{
    // An interval of 0 would be due again at every turn.
    if (handler == nullptr || ms == 0)
        return kInvalidArgument;
    handler->addRef();
    const auto interval = std::chrono::milliseconds(ms);
    mTimers.push_back({handler, interval, std::chrono::steady_clock::now() + interval});
    return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
    auto it = std::find_if(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.handler == handler; });
    if (it == mTimers.end())
        return kInvalidArgument;
    mTimers.erase(it);
    handler->release();
    return kResultOk;
}

std::vector<uint64_t> RunLoop::TimerIntervals() const
{
    std::vector<uint64_t> intervals;
    for (const Timer& t : mTimers)
        intervals.push_back(static_cast<uint64_t>(t.interval.count()));
    // Sorted, so the result does not depend on the order of registration; equal intervals stay as
    // duplicates.
    std::sort(intervals.begin(), intervals.end());
    return intervals;
}

void RunLoop::RunOnce(std::chrono::milliseconds maxWait)
{
    using Clock = std::chrono::steady_clock;
    auto now = Clock::now();
    auto wake = now + maxWait;
    for (const Timer& t : mTimers)
        wake = std::min(wake, t.next);
    std::vector<pollfd> fds;
    for (const Fd& f : mFds)
        fds.push_back({f.fd, POLLIN, 0});
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
    // Clamped because poll takes a negative timeout as no limit, and an overdue timer makes the
    // wait negative.
    poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait)));
    // Copies: a callback may unregister.
    const std::vector<Fd> ready = mFds;
    for (size_t i = 0; i < fds.size() && i < ready.size(); ++i)
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
            ready[i].handler->onFDIsSet(ready[i].fd);
    now = Clock::now();
    std::vector<Linux::ITimerHandler*> due;
    for (Timer& t : mTimers) {
        if (t.next <= now) {
            due.push_back(t.handler);
            // Advances from the due time, not from now, to keep the rhythm. If that is still past,
            // missed ticks are dropped: with interval 20 and next 100, now 105 gives 120, but now
            // 150 gives 170.
            t.next += t.interval;
            if (t.next < now)
                t.next = now + t.interval;
        }
    }
    for (Linux::ITimerHandler* handler : due) {
        // An earlier callback in this turn may have unregistered this handler and so dropped the
        // loop's reference to it.
        const bool still = std::any_of(mTimers.begin(), mTimers.end(),
                                       [&](const Timer& t) { return t.handler == handler; });
        if (still) {
            ++mTimerCalls;
            handler->onTimer();
        }
    }
}

void RunLoop::PumpFor(std::chrono::milliseconds time, const std::function<void()>& between)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        RunOnce();
        if (between)
            between();
    }
}

bool RunLoop::PumpUntil(const std::function<bool()>& done, int turns)
{
    for (int i = 0; i < 2000; ++i) {
        RunOnce();
        // With turns at 3, done() is first asked after the third turn.
        if (i + 1 >= turns && done())
            return true;
    }
    return done();
}

// ---------------------------------------------------------------------------

tresult PLUGIN_API Frame::queryInterface(const TUID iid, void** obj)
{
    if (mRunLoop != nullptr && Linux::IRunLoop::iid.matches(iid)) {
        *obj = static_cast<Linux::IRunLoop*>(mRunLoop);
        // The reference is taken on the loop, not the frame, so the caller releases it there.
        mRunLoop->addRef();
        return kResultOk;
    }
    return HostFrame::queryInterface(iid, obj);
}

} // namespace viewtest
