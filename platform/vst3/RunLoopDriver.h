#pragma once
// The driver for a Linux host whose IPlugFrame offers a run loop: the X
// connection's descriptor is an event handler, a 20 ms timer runs the idle
// callback and a frame timer at the context's rate redraws, all on the
// host's user-interface thread.
//
// The run loop holds the handlers; their references are the view's (the
// owner's), so the view outlives every call the run loop makes into them.

#include "platform/vst3/HostThreadDriver.h"
#include "platform/vst3/abi/IEventHandler.h"
#include "platform/vst3/abi/IPlugFrame.h"
#include "platform/vst3/abi/IRunLoop.h"
#include "platform/vst3/abi/ITimerHandler.h"

namespace iplug::vst3 {

class RunLoopDriver final : public HostThreadDriver {
public:
    // owner: the object whose references the handlers hand out (the view).
    RunLoopDriver(Client& client, Steinberg::FUnknown& owner) noexcept;
    ~RunLoopDriver() { Stop(); }

    // Host's user-interface thread. Registers the descriptor (-1: none, which
    // fails) and both timers with the run loop frame offers; false, with
    // nothing registered, where frame is null, offers none or refuses one.
    bool Start(Steinberg::IPlugFrame* frame, int fd, int idleIntervalMs, int frameIntervalMs);
    void Stop() noexcept override;

private:
    template <typename Interface>
    struct Handler : Interface {
        RunLoopDriver* driver = nullptr;
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return driver->mOwner.addRef(); }
        Steinberg::uint32 PLUGIN_API release() override { return driver->mOwner.release(); }
    };
    struct EventHandler final : Handler<Steinberg::Linux::IEventHandler> {
        void PLUGIN_API onFDIsSet(int fd) override;
    };
    struct IdleTimerHandler final : Handler<Steinberg::Linux::ITimerHandler> {
        void PLUGIN_API onTimer() override;
    };
    struct FrameTimerHandler final : Handler<Steinberg::Linux::ITimerHandler> {
        void PLUGIN_API onTimer() override;
    };

    Steinberg::FUnknown& mOwner;
    EventHandler mEventHandler;
    IdleTimerHandler mIdleTimer;
    FrameTimerHandler mFrameTimer;
    // Our reference, from a complete registration to Stop: a host that
    // calls a handler before, or after it was unregistered, reaches no one.
    Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
};

} // namespace iplug::vst3
