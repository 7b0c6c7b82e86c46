#pragma once
// Host side, optional, queried from the component handler: dirty flag,
// editor requests and grouped edits.

#include "platform/vst3/abi/FUnknown.h"

namespace Steinberg::Vst {

class IComponentHandler2 : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);

    virtual tresult PLUGIN_API setDirty(TBool state) = 0;
    virtual tresult PLUGIN_API requestOpenEditor(FIDString name) = 0;
    virtual tresult PLUGIN_API startGroupEdit() = 0;
    virtual tresult PLUGIN_API finishGroupEdit() = 0;
};

} // namespace Steinberg::Vst
