#pragma once
// One plug-in instance as a VST 3 host sees it: component, audio processor
// and edit controller in one object. Every method checks its arguments and
// forwards to the framework; nothing here knows the plug-in.
//
// Threads (as VST 3 hosts call): process on the audio thread; everything else
// on the host's set-up / user-interface thread, where set-up calls are also
// serialised by mSetupMutex for hosts that use several threads. setProcessing
// may come on the audio thread and does nothing. The idle callback runs from
// initialize to terminate: on the editor's thread every 20 ms while an
// editor view is open, and otherwise on an idle thread of this object that
// rests with no clock and runs it only when the plug-in asks (RequestIdle),
// the host installs its component handler, or the last editor has closed
// (IdleDriver: never both at once).
//
// The component handler is called on the host's UI thread only. The set-up,
// state and view calls mark their thread as that thread; they and the
// parameter value calls (get/setParamNormalized, which deliver only when they
// come on the marked thread) make the host calls the plug-in recorded
// elsewhere, at their start and once their locks are released
// (IPlugBase::HostUiCall). So do the run-loop callbacks of an open view.
// Each host call takes a reference to the handler under mHostMutex and calls
// outside the lock.

#include "platform/framework/IHostCallbacks.h"
#include "platform/framework/IPlugBase.h"
#include "platform/framework/IdleTimer.h"
#include "platform/vst3/ComObject.h"
#include "platform/vst3/abi/IAudioProcessor.h"
#include "platform/vst3/abi/IComponent.h"
#include "platform/vst3/abi/IComponentHandler.h"
#include "platform/vst3/abi/IComponentHandler2.h"
#include "platform/vst3/abi/IEditController.h"
#include "platform/vst3/abi/IProcessContextRequirements.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace iplug::vst3 {

class PluginInstance final : public Steinberg::Vst::IComponent,
                             public Steinberg::Vst::IAudioProcessor,
                             public Steinberg::Vst::IEditController,
                             public Steinberg::Vst::IProcessContextRequirements,
                             private IHostCallbacks {
public:
    // The host's bypass parameter; far from the plug-in's ids 0 to n - 1.
    static constexpr Steinberg::Vst::ParamID kBypassParamId = 0x62797073; // 'byps'

    // Set-up thread. Starts with one reference; applies the parameter values
    // (OnParamChange for each).
    explicit PluginInstance(std::unique_ptr<IPlugBase> plugin);

    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    IPlugBase& Plugin() noexcept { return *mPlugin; }
    // A host call on its UI thread; marks, when asked, the calling thread as
    // that thread first.
    IPlugBase::HostUiCall UiCall(bool marks) noexcept;

    // The editor view's side of the idle hand-over (see IdleDriver), on the
    // editor's thread. Never from inside the idle callback.
    void HandIdleToEditor() { mIdle.HandToEditor(); }
    bool RunIdleFromEditor() { return mIdle.RunFromEditor(); }
    void HandIdleBack() { mIdle.HandBack(); }
    bool EditorHoldsIdle() const { return mIdle.EditorHolds(); }
    bool IdleThreadRunning() const { return mIdle.TimerRunning(); }
    // How often the idle thread came back from a wait, since construction.
    uint64_t IdleThreadWakeUps() const noexcept { return mIdle.TimerWakeUps(); }
    // The editor's user scale when it last closed; a new view opens at it.
    float LastEditorScale() const noexcept { return mLastEditorScale.load(std::memory_order_relaxed); }
    void SetLastEditorScale(float scale) noexcept { mLastEditorScale.store(scale, std::memory_order_relaxed); }

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginBase (shared by component and controller); set-up thread
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    // IComponent; set-up / user-interface thread
    Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                             Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                                 Steinberg::Vst::RoutingInfo& outInfo) override;
    Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                              Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

    // IAudioProcessor; process on the audio thread (never blocks),
    // setProcessing on either, the rest on the set-up thread
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                    Steinberg::Vst::SpeakerArrangement& arr) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // IEditController; user-interface thread
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setControllerState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getControllerState(Steinberg::IBStream* state) override;
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                   Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                        Steinberg::Vst::ParamValue valueNormalized,
                                                        Steinberg::String128 string) override;
    Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::TChar* string,
                                                        Steinberg::Vst::ParamValue& valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue plainValue) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

    // IProcessContextRequirements
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

private:
    ~PluginInstance();

    // IHostCallbacks: the framework calls these on the host's UI thread only
    void BeginEdit(int paramIdx) override;
    void PerformEdit(int paramIdx, double normalizedValue) override;
    void EndEdit(int paramIdx) override;
    void ParameterDetailsChanged() override;
    void SetDirty(bool dirty) override;
    // Any thread, also the audio thread; lock-free.
    void RequestIdle() noexcept override { mIdle.Wake(); }

    // References to the host's handlers, taken under mHostMutex; the caller
    // releases them.
    Steinberg::Vst::IComponentHandler* AcquireHandler();
    Steinberg::Vst::IComponentHandler2* AcquireHandler2();
    void ReleaseHostObjects();

    Steinberg::tresult ReadState(Steinberg::IBStream* stream);
    Steinberg::tresult WriteState(Steinberg::IBStream* stream);
    void ApplyParameterChanges(Steinberg::Vst::ProcessData& data) noexcept;
    // The host's parameter ids: the plug-in's index for its own parameters,
    // kBypassParamId for the framework's bypass. -1 for an unknown id.
    int ParamIndex(Steinberg::Vst::ParamID id) const noexcept;
    Steinberg::Vst::ParamID ParamIdOf(int paramIdx) const noexcept;

    RefCount mRefCount{1};
    std::unique_ptr<IPlugBase> mPlugin;

    std::mutex mSetupMutex; // serialises initialise, terminate, set-up, activation
    bool mInitialised = false;
    IdleDriver mIdle;
    // Written and read on the user-interface thread; atomic because views
    // may run threads of their own.
    std::atomic<float> mLastEditorScale{1.f};

    std::mutex mHostMutex; // guards the three host objects
    Steinberg::FUnknown* mHostContext = nullptr;
    Steinberg::Vst::IComponentHandler* mHandler = nullptr;
    Steinberg::Vst::IComponentHandler2* mHandler2 = nullptr;

    // Read by bus queries on any thread: relaxed, single values.
    std::atomic<Steinberg::Vst::SpeakerArrangement> mInputArrangement;
    std::atomic<Steinberg::Vst::SpeakerArrangement> mOutputArrangement;
    static_assert(std::atomic<Steinberg::Vst::SpeakerArrangement>::is_always_lock_free);
};

} // namespace iplug::vst3
