#pragma once
// The controller side: parameters as the host sees them, controller state,
// the host's component handler and the editor view.
//
// Slots 6 and 7 have the same signature as IComponent's setState/getState. A
// single object implementing both interfaces would serve both vtables with one
// override and mix processor and controller state, so ours carry their own
// names; the binary interface only sees the positions.

#include "platform/vst3/abi/IBStream.h"
#include "platform/vst3/abi/IPluginBase.h"
#include "platform/vst3/abi/VstTypes.h"

namespace Steinberg {
class IPlugView;
}

namespace Steinberg::Vst {

class IComponentHandler;

namespace ViewType {
inline constexpr CString kEditor = "editor";
}

SPECTRINE_VST3_PACKED_BEGIN

struct ParameterInfo {
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };

    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 stepCount; // 0: continuous, 1: toggle, n: n + 1 values
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

SPECTRINE_VST3_PACKED_END

#if SPECTRINE_VST3_64BIT
static_assert(sizeof(ParameterInfo) == 792 && alignof(ParameterInfo) == 8);
static_assert(offsetof(ParameterInfo, id) == 0);
static_assert(offsetof(ParameterInfo, title) == 4);
static_assert(offsetof(ParameterInfo, shortTitle) == 260);
static_assert(offsetof(ParameterInfo, units) == 516);
static_assert(offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, unitId) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);
#endif

class IEditController : public IPluginBase {
public:
    static constexpr Uid iid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

    // Receives what the processor's getState wrote.
    virtual tresult PLUGIN_API setComponentState(IBStream* state) = 0;
    // Controller-only state (slots 6 and 7, see above).
    virtual tresult PLUGIN_API setControllerState(IBStream* state) = 0;
    virtual tresult PLUGIN_API getControllerState(IBStream* state) = 0;
    virtual int32 PLUGIN_API getParameterCount() = 0;
    virtual tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    virtual tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue PLUGIN_API getParamNormalized(ParamID id) = 0;
    virtual tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) = 0;
    // name is usually ViewType::kEditor; some hosts pass null.
    virtual IPlugView* PLUGIN_API createView(FIDString name) = 0;
};

} // namespace Steinberg::Vst
