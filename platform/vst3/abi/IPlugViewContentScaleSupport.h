#pragma once
// Optional view extension: the host's content scale (e.g. 2 on a HiDPI
// screen), which may change at any time while the view exists.

#include "platform/vst3/abi/FUnknown.h"

namespace Steinberg {

class IPlugViewContentScaleSupport : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);

    using ScaleFactor = float;

    virtual tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) = 0;
};

} // namespace Steinberg
