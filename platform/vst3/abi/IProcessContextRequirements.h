/*
 * Lets a processor answer with a bit mask naming the time information it uses, for example
 * kNeedTempo | kNeedTransportState = 64 + 1024 = 1088.
 */
#pragma once
// Which ProcessContext fields the processor needs; asked once between
// initialize and setActive.

#include "platform/vst3/abi/FUnknown.h"

namespace Steinberg::Vst {

class IProcessContextRequirements : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

    // These bits are numbered independently of ProcessContext::state: tempo is bit 6 here but bit
    // 10 there, so the masks can't be interchanged.
    enum Flags : uint32 {
        kNeedSystemTime = 1 << 0,
        kNeedContinousTimeSamples = 1 << 1,
        kNeedProjectTimeMusic = 1 << 2,
        kNeedBarPositionMusic = 1 << 3,
        kNeedCycleMusic = 1 << 4,
        kNeedSamplesToNextClock = 1 << 5,
        kNeedTempo = 1 << 6,
        kNeedTimeSignature = 1 << 7,
        kNeedChord = 1 << 8,
        kNeedFrameRate = 1 << 9,
        kNeedTransportState = 1 << 10,
    };

    virtual uint32 PLUGIN_API getProcessContextRequirements() = 0;
};

} // namespace Steinberg::Vst
