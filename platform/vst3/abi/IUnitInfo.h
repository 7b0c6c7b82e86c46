/*
 * Describes a plug-in's parameter groups and programs through index-based lookups. Units form a
 * tree through parentUnitId, and each unit may refer to a program list by programListId. That id
 * matches a ProgramListInfo, whose programCount bounds the programIndex passed to the program
 * methods. Lists and units are enumerated by index but referred to elsewhere by id, so the two
 * must not be mixed.
 */
#pragma once
// Optional: units (parameter groups) and program lists. A plug-in without
// them has the root unit only.

#include "platform/vst3/abi/FUnknown.h"
#include "platform/vst3/abi/VstTypes.h"

namespace Steinberg {
class IBStream;
}

namespace Steinberg::Vst {

// Zero is a real unit, so "none" needs a different value: the root has id 0 and parent -1.
inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;
inline constexpr int32 kAllProgramInvalid = -1;

SPECTRINE_VST3_PACKED_BEGIN

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};

// String128 takes 256 bytes here, which puts programCount at 4 + 256 = 260.
struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};

SPECTRINE_VST3_PACKED_END

#if SPECTRINE_VST3_64BIT
static_assert(sizeof(UnitInfo) == 268 && alignof(UnitInfo) == 4);
static_assert(offsetof(UnitInfo, id) == 0);
static_assert(offsetof(UnitInfo, parentUnitId) == 4);
static_assert(offsetof(UnitInfo, name) == 8);
static_assert(offsetof(UnitInfo, programListId) == 264);

static_assert(sizeof(ProgramListInfo) == 264 && alignof(ProgramListInfo) == 4);
static_assert(offsetof(ProgramListInfo, id) == 0);
static_assert(offsetof(ProgramListInfo, name) == 4);
static_assert(offsetof(ProgramListInfo, programCount) == 260);
#endif

class IUnitInfo : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);

    virtual int32 PLUGIN_API getUnitCount() = 0;
    virtual tresult PLUGIN_API getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 PLUGIN_API getProgramListCount() = 0;
    virtual tresult PLUGIN_API getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    virtual tresult PLUGIN_API getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    // CString is the 8-bit Vst alias, while the result is UTF-16. An array parameter is really a
    // pointer, so sizeof on attributeValue inside an implementation gives the pointer's size, not
    // the buffer's.
    virtual tresult PLUGIN_API getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                              String128 attributeValue) = 0;
    virtual tresult PLUGIN_API hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult PLUGIN_API getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                                   String128 name) = 0;
    virtual UnitID PLUGIN_API getSelectedUnit() = 0;
    virtual tresult PLUGIN_API selectUnit(UnitID unitId) = 0;
    virtual tresult PLUGIN_API getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                            UnitID& unitId) = 0;
    // ProgramListID and UnitID are both aliases of int32, so the compiler can't tell which kind of
    // id was passed.
    virtual tresult PLUGIN_API setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
};

} // namespace Steinberg::Vst
