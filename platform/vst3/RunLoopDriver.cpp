/*
 * Connects an editor view to a Linux host's run loop. Start obtains the loop from the frame and
 * registers one descriptor handler and two timers; their callbacks then pass control to the
 * client's OnEvents, OnIdleTick and OnFrameTick. mRunLoop is the shared switch: callbacks are
 * dropped while it is null, and Start refuses to run while it is set.
 */
#include "platform/vst3/RunLoopDriver.h"

#include "platform/vst3/ComObject.h"

namespace iplug::vst3 {

using namespace Steinberg;

template <typename Interface>
tresult PLUGIN_API RunLoopDriver::Handler<Interface>::queryInterface(const TUID iid, void** obj)
{
    return QueryInterface(*this, iid, obj, {{static_cast<Interface*>(this), {FUnknown::iid, Interface::iid}}});
}

void PLUGIN_API RunLoopDriver::EventHandler::onFDIsSet(int)
{
    if (driver->mRunLoop != nullptr)
        driver->mClient.OnEvents();
}

void PLUGIN_API RunLoopDriver::IdleTimerHandler::onTimer()
{
    if (driver->mRunLoop != nullptr)
        driver->mClient.OnIdleTick();
}

void PLUGIN_API RunLoopDriver::FrameTimerHandler::onTimer()
{
    if (driver->mRunLoop != nullptr)
        driver->mClient.OnFrameTick();
}

RunLoopDriver::RunLoopDriver(Client& client, FUnknown& owner) noexcept
    : HostThreadDriver(client)
    , mOwner(owner)
{
    // The handlers' addRef and release go through this pointer unchecked, so it must be set before
    // a run loop can see them.
    mEventHandler.driver = this;
    mIdleTimer.driver = this;
    mFrameTimer.driver = this;
}

bool RunLoopDriver::Start(IPlugFrame* frame, int fd, int idleIntervalMs, int frameIntervalMs)
{
    if (frame == nullptr || mRunLoop != nullptr)
        return false;
    void* found = nullptr;
    if (frame->queryInterface(Linux::IRunLoop::iid.data(), &found) != kResultOk || found == nullptr)
        return false;
    auto* runLoop = static_cast<Linux::IRunLoop*>(found);
    // Each step runs only if the one before succeeded, so idle implies events, and the undo below
    // can test each flag alone.
    const bool events = fd >= 0 && runLoop->registerEventHandler(&mEventHandler, fd) == kResultOk;
    const bool idle =
        events && runLoop->registerTimer(&mIdleTimer, static_cast<Linux::TimerInterval>(idleIntervalMs)) == kResultOk;
    const bool frames =
        idle && runLoop->registerTimer(&mFrameTimer, static_cast<Linux::TimerInterval>(frameIntervalMs)) == kResultOk;
    if (frames) {
        mRunLoop = runLoop;
        return true;
    }
    if (idle)
        runLoop->unregisterTimer(&mIdleTimer);
    if (events)
        runLoop->unregisterEventHandler(&mEventHandler);
    runLoop->release();
    return false;
}

void RunLoopDriver::Stop() noexcept
{
    Linux::IRunLoop* runLoop = mRunLoop;
    if (runLoop == nullptr)
        return;
    // Cleared before unregistering, so a callback arriving during the calls below is dropped and a
    // nested or repeated Stop returns early.
    mRunLoop = nullptr;
    runLoop->unregisterTimer(&mFrameTimer);
    runLoop->unregisterTimer(&mIdleTimer);
    runLoop->unregisterEventHandler(&mEventHandler);
    runLoop->release();
}

} // namespace iplug::vst3
