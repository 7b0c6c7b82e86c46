#pragma once
// Linux only. There is no global event loop: the host lends its own through
// the IPlugFrame. The plug-in registers file descriptors and timers; the host
// calls them back on its user-interface thread.

#include "platform/vst3/abi/FUnknown.h"

#if defined(__linux__)

namespace Steinberg::Linux {

using FileDescriptor = int;
using TimerInterval = uint64; // milliseconds

class IEventHandler;
class ITimerHandler;

class IRunLoop : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

    virtual tresult PLUGIN_API registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult PLUGIN_API unregisterEventHandler(IEventHandler* handler) = 0;
    // Repeats until unregistered.
    virtual tresult PLUGIN_API registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult PLUGIN_API unregisterTimer(ITimerHandler* handler) = 0;
};

} // namespace Steinberg::Linux

#endif
