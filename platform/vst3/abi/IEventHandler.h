#pragma once
// Linux only, plug-in side: called by the host's run loop when a registered
// file descriptor is readable.

#include "platform/vst3/abi/FUnknown.h"

#if defined(__linux__)

namespace Steinberg::Linux {

class IEventHandler : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

    virtual void PLUGIN_API onFDIsSet(int fd) = 0;
};

} // namespace Steinberg::Linux

#endif
