#pragma once
// Initialisation of a plug-in object with the host's context (the host
// application object) and its counterpart. If initialize fails the host
// releases the object without calling terminate.

#include "platform/vst3/abi/FUnknown.h"

namespace Steinberg {

class IPluginBase : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

    virtual tresult PLUGIN_API initialize(FUnknown* context) = 0;
    virtual tresult PLUGIN_API terminate() = 0;
};

} // namespace Steinberg
