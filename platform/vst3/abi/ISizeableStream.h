#pragma once
// Optional stream extension, queried from an IBStream.

#include "platform/vst3/abi/FUnknown.h"

namespace Steinberg {

class ISizeableStream : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);

    virtual tresult PLUGIN_API getStreamSize(int64& size) = 0;
    virtual tresult PLUGIN_API setStreamSize(int64 size) = 0;
};

} // namespace Steinberg
