#pragma once
// Host side: the frame around a view. On Linux the host's IRunLoop is
// queried from it.

#include "platform/vst3/abi/FUnknown.h"

namespace Steinberg {

class IPlugView;
struct ViewRect;

class IPlugFrame : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

    virtual tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

} // namespace Steinberg
