#pragma once
// Linux only, plug-in side: called by the host's run loop at the registered
// interval.

#include "platform/vst3/abi/FUnknown.h"

#if defined(__linux__)

namespace Steinberg::Linux {

class ITimerHandler : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

    virtual void PLUGIN_API onTimer() = 0;
};

} // namespace Steinberg::Linux

#endif
