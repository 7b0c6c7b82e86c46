#pragma once
// The host side of the X11 window tests: beside the instance made in-process
// (HostedInstance), a plug frame that resizes its parent window and answers
// with onSize (as hosts do), and a run loop of our own that polls the
// registered descriptors and fires the registered timers on the test's
// thread, which plays the host's user-interface thread. Reference counts are
// tracked so that a test can see the view let go of everything it took.

#include "platform/vst3/abi/IEventHandler.h"
#include "platform/vst3/abi/IPlugFrame.h"
#include "platform/vst3/abi/IPlugView.h"
#include "platform/vst3/abi/IRunLoop.h"
#include "platform/vst3/abi/ITimerHandler.h"
#include "tests/view/HostedInstance.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace viewtest {

using namespace Steinberg;
using namespace Steinberg::Vst;

// ---------------------------------------------------------------------------

class RunLoop final : public Linux::IRunLoop {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return ++mRefs; }
    uint32 PLUGIN_API release() override { return --mRefs; }
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override;
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override;
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override;
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override;

    // One turn: waits at most maxWait for a descriptor or the next timer,
    // then calls whatever is ready.
    void RunOnce(std::chrono::milliseconds maxWait = std::chrono::milliseconds(5));
    // Turns for (about) the given time; between turns calls between().
    void PumpFor(std::chrono::milliseconds time, const std::function<void()>& between = {});
    // Turns until done() holds, at least `turns` turns and at most 2000.
    bool PumpUntil(const std::function<bool()>& done, int turns = 1);

    int Refs() const { return mRefs; }
    size_t EventHandlers() const { return mFds.size(); }
    size_t Timers() const { return mTimers.size(); }
    std::vector<uint64_t> TimerIntervals() const;
    int TimerCalls() const { return mTimerCalls; }

private:
    struct Fd {
        Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point next;
    };
    int mRefs = 1;
    int mTimerCalls = 0;
    std::vector<Fd> mFds;
    std::vector<Timer> mTimers;
};

// ---------------------------------------------------------------------------

// The host's frame, which also offers the host's run loop.
class Frame final : public HostFrame {
public:
    // runLoop null: a host that offers none.
    explicit Frame(RunLoop* runLoop) : mRunLoop(runLoop) {}

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;

private:
    RunLoop* mRunLoop;
};

} // namespace viewtest
