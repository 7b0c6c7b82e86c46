#pragma once
// Host side: the parameter queues that come with a block. The queues are
// borrowed (no reference added). addParameterData takes the id by pointer.

#include "platform/vst3/abi/FUnknown.h"
#include "platform/vst3/abi/VstTypes.h"

namespace Steinberg::Vst {

class IParamValueQueue;

class IParameterChanges : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

    virtual int32 PLUGIN_API getParameterCount() = 0;
    virtual IParamValueQueue* PLUGIN_API getParameterData(int32 index) = 0;
    virtual IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) = 0;
};

} // namespace Steinberg::Vst
