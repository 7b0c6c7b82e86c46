#pragma once
// A message between connection points. getAttributes hands out a borrowed
// pointer (no reference added).

#include "platform/vst3/abi/FUnknown.h"

namespace Steinberg::Vst {

class IAttributeList;

class IMessage : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);

    virtual FIDString PLUGIN_API getMessageID() = 0;
    virtual void PLUGIN_API setMessageID(FIDString id) = 0;
    virtual IAttributeList* PLUGIN_API getAttributes() = 0;
};

} // namespace Steinberg::Vst
