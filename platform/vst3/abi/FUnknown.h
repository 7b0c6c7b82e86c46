#pragma once
// The root of every interface: identity, interface lookup and reference counts.
// queryInterface writes the pointer adjusted to the asked interface, adds a
// reference and returns kResultOk, or writes null and returns kNoInterface.
// addRef and release return the new count; release at zero destroys.

#include "platform/vst3/abi/Base.h"

namespace Steinberg {

class FUnknown {
public:
    static constexpr Uid iid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

    virtual tresult PLUGIN_API queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 PLUGIN_API addRef() = 0;
    virtual uint32 PLUGIN_API release() = 0;
};

} // namespace Steinberg
