#pragma once
// Link between a separate processor and controller; messages travel by notify.

#include "platform/vst3/abi/FUnknown.h"

namespace Steinberg::Vst {

class IMessage;

class IConnectionPoint : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);

    virtual tresult PLUGIN_API connect(IConnectionPoint* other) = 0;
    virtual tresult PLUGIN_API disconnect(IConnectionPoint* other) = 0;
    virtual tresult PLUGIN_API notify(IMessage* message) = 0;
};

} // namespace Steinberg::Vst
