#pragma once
// Host side: the context given to initialize. createInstance makes host
// objects (e.g. an IMessage: pass its identifier as both cid and iid); the
// caller owns the result.

#include "platform/vst3/abi/FUnknown.h"

namespace Steinberg::Vst {

class IHostApplication : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

    virtual tresult PLUGIN_API getName(String128 name) = 0;
    virtual tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) = 0;
};

} // namespace Steinberg::Vst
