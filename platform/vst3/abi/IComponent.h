/*
 * Fixes the binary form of the component interface: the order of its virtual functions and the
 * layout of the two structs that cross it. Buses are addressed by media type, direction and index
 * together, and BusInfo and RoutingInfo carry the answers. The assertions stop a 64-bit build in
 * which a field has moved.
 */
#pragma once
// The processing side of a plug-in as the host manages it: buses, activation
// and processor state. setIoMode and getControllerClassId come before
// initialize, bus queries after it.

#include "platform/vst3/abi/IBStream.h"
#include "platform/vst3/abi/IPluginBase.h"
#include "platform/vst3/abi/VstTypes.h"

namespace Steinberg::Vst {

enum MediaTypes : int32 { kAudio = 0, kEvent = 1, kNumMediaTypes = 2 };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum IoModes : int32 { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };

SPECTRINE_VST3_PACKED_BEGIN

struct BusInfo {
    // Bits that combine in BusInfo::flags; both set give 3.
    enum BusFlags : uint32 {
        kDefaultActive = 1 << 0,
        kIsControlVoltage = 1 << 1,
    };

    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel; // -1: all channels
};

SPECTRINE_VST3_PACKED_END

#if SPECTRINE_VST3_64BIT
static_assert(sizeof(BusInfo) == 276 && alignof(BusInfo) == 4);
static_assert(offsetof(BusInfo, mediaType) == 0);
static_assert(offsetof(BusInfo, direction) == 4);
static_assert(offsetof(BusInfo, channelCount) == 8);
static_assert(offsetof(BusInfo, name) == 12);
// The name takes 128 two-byte characters, so busType follows at 12 + 256 = 268.
static_assert(offsetof(BusInfo, busType) == 268);
static_assert(offsetof(BusInfo, flags) == 272);

static_assert(sizeof(RoutingInfo) == 12 && alignof(RoutingInfo) == 4);
static_assert(offsetof(RoutingInfo, mediaType) == 0);
static_assert(offsetof(RoutingInfo, busIndex) == 4);
static_assert(offsetof(RoutingInfo, channel) == 8);
#endif

class IComponent : public IPluginBase {
public:
    static constexpr Uid iid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

    virtual tresult PLUGIN_API getControllerClassId(TUID classId) = 0;
    virtual tresult PLUGIN_API setIoMode(IoMode mode) = 0;
    // Returns a count, not a result code. Both are int32, so returning kResultFalse here would
    // compile and read as one bus.
    virtual int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult PLUGIN_API setActive(TBool state) = 0;
    // Processor state. IEditController has its own pair under other names.
    virtual tresult PLUGIN_API setState(IBStream* state) = 0;
    // Has the same signature as setState, so swapping the two would still compile, yet a host
    // asking to save would reach the loading code.
    virtual tresult PLUGIN_API getState(IBStream* state) = 0;
};

} // namespace Steinberg::Vst
