#pragma once
// Host side: the automation points of one parameter within a block, a
// piecewise-linear curve over sample offsets.

#include "platform/vst3/abi/FUnknown.h"
#include "platform/vst3/abi/VstTypes.h"

namespace Steinberg::Vst {

class IParamValueQueue : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

    virtual ParamID PLUGIN_API getParameterId() = 0;
    virtual int32 PLUGIN_API getPointCount() = 0;
    virtual tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult PLUGIN_API addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
};

} // namespace Steinberg::Vst
