#pragma once
// The plug-in side of the editor tests, on every platform: a Spectrine
// instance made through the module's factory in-process, a component handler
// that records edits and the threads they came on, and the host's plug frame.

#include "platform/graphics/IEditOverlayControl.h"
#include "platform/vst3/abi/IAudioProcessor.h"
#include "platform/vst3/abi/IComponent.h"
#include "platform/vst3/abi/IComponentHandler.h"
#include "platform/vst3/abi/IEditController.h"
#include "platform/vst3/abi/IPlugFrame.h"
#include "platform/vst3/abi/IPlugView.h"
#include "tests/support/FactoryInstance.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace viewtest {

using namespace Steinberg;
using namespace Steinberg::Vst;

// FUnknown's queryInterface for a test object of one interface I.
template <typename T, typename I>
tresult Answer(T* self, const TUID iid, void** obj)
{
    if (FUnknown::iid.matches(iid) || I::iid.matches(iid)) {
        *obj = static_cast<I*>(self);
        self->addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

class Handler final : public IComponentHandler {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return ++mRefs; }
    uint32 PLUGIN_API release() override { return --mRefs; }
    tresult PLUGIN_API beginEdit(ParamID id) override;
    tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override;
    tresult PLUGIN_API endEdit(ParamID id) override;
    tresult PLUGIN_API restartComponent(int32) override;

    // "begin 0", "perform 0", "end 0", in order (edits only).
    std::vector<std::string> Calls() const;
    std::vector<double> Values() const;
    std::vector<std::thread::id> EditThreads() const;
    // The thread of each restartComponent, kept apart from the edits.
    std::vector<std::thread::id> RestartThreads() const;
    void Clear();

private:
    void Record(const std::string& call, double value);
    mutable std::mutex mMutex;
    std::vector<std::string> mCalls;
    std::vector<double> mValues;
    std::vector<std::thread::id> mThreads;
    std::vector<std::thread::id> mRestartThreads;
    std::atomic<int> mRefs{1};
};

// ---------------------------------------------------------------------------

// A Spectrine instance made through the factory, initialised, set up at
// 44100 Hz and active, with the handler installed.
struct Instance : testsupport::FactoryInstance {
    Instance();
    ~Instance();

    // Blocks of a 440 Hz sine (channels 1 or 2) for about `time` of audio.
    void Feed(double seconds, int channels = 1);
    IPlugView* CreateView() { return controller->createView(ViewType::kEditor); }
    // The component's state as a host's stream takes it.
    tresult SaveState(std::vector<char>& bytes);
    // The parameter's plain value as the controller holds it.
    double PlainValue(ParamID id) const
    {
        return controller->normalizedParamToPlain(id, controller->getParamNormalized(id));
    }

    Handler handler;
    double phase = 0.0;
};

// ---------------------------------------------------------------------------

// The host's plug frame: on resizeView it lets the test resize the parent
// window, then tells the view its size (as hosts do: the window first).
class HostFrame : public IPlugFrame {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        return Answer<HostFrame, IPlugFrame>(this, iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return ++mRefs; }
    uint32 PLUGIN_API release() override { return --mRefs; }
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override;

    // What the frame does on resizeView (the test resizes its parent).
    std::function<void(int width, int height)> onResize;
    std::vector<ViewRect> requests;
    int Refs() const { return mRefs; }

private:
    int mRefs = 1;
};

// With the "Tuning" caption's entry open: "999" and Return through the
// host's onKeyDown reach the entry, which closes with the value clamped to
// 465 Hz; with nothing open the host keeps its keys.
void ExpectHostKeysEnterAClampedTuning(IPlugView& view, const Instance& instance,
                                       const iplug::igraphics::IEditOverlayControl& overlay);

} // namespace viewtest
