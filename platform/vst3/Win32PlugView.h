#pragma once
// The editor view a host embeds on Windows ("HWND"). attached() builds the
// editor from the plug-in's hooks (make graphics, layout) inside a
// Win32Window, a child of the host's window; removed() destroys the window
// and every control, so the displays start from zero when the editor opens
// again, at the scale it had when it closed.
//
// Timers: Windows hosts give a plug-in no run loop; the window's own timers
// (SetTimer) run on the host's user-interface thread, through its message
// loop: every 20 ms the idle callback (the plug-in's queues drained into the
// displays), and at the context's frame rate (17 ms for 60 frames per
// second, rounded so as never to exceed it) a frame of the dirty controls.
// The idle callback is handed over from the instance's idle thread for as
// long as the editor is open, so packets reach the displays on the host's
// user-interface thread only, and the instance counts the editor as open
// (IPlugBase::EditorOpened), so its analysis runs only while one is.
//
// Size and scale follow ViewRules, as on every platform (a host's size of
// another shape than 2:1 shows the picture centred on the panel's colour);
// the host's content scale factor (its per-monitor DPI) multiplies the
// user's scale.
//
// Threads: every IPlugView call, every window message and every timer on
// the host's user-interface thread; host calls made from them (edits, what
// the idle callback tells the host) leave on that thread straight away.

#include "platform/framework/IPlugBase.h"
#include "platform/graphics/Win32Window.h"
#include "platform/vst3/ComObject.h"
#include "platform/vst3/ViewRules.h"
#include "platform/vst3/abi/IPlugFrame.h"
#include "platform/vst3/abi/IPlugView.h"
#include "platform/vst3/abi/IPlugViewContentScaleSupport.h"

#include <memory>
#include <optional>
#include <utility>

namespace iplug::igraphics {
class IGraphics;
enum class EEditKey;
}

namespace iplug::vst3 {

class EditorDelegate;
class PluginInstance;

class Win32PlugView final : public Steinberg::IPlugView,
                            public Steinberg::IPlugViewContentScaleSupport,
                            private igraphics::Win32Window::Owner {
public:
    static constexpr int kIdleIntervalMs = 20;

    // Holds a reference to the instance. Starts with one reference.
    explicit Win32PlugView(PluginInstance& instance);
    Win32PlugView(const Win32PlugView&) = delete;
    Win32PlugView& operator=(const Win32PlugView&) = delete;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel(float distance) override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // IPlugViewContentScaleSupport
    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    // For tests and diagnostics: the window (an HWND; null when not
    // attached), the open context and the frame timer's interval.
    void* WindowHandle() const;
    igraphics::IGraphics* Graphics() const { return mGraphics.get(); }
    igraphics::Win32Window* Window() const { return mWindow.get(); }
    int FrameIntervalMs() const { return mFrameIntervalMs; }

private:
    enum TimerId { kIdleTimer = 1, kFrameTimer = 2 };

    ~Win32PlugView();

    float DrawScale() const;
    // Gives the window the drawing scale and the host's size.
    void ApplySize();
    void Teardown();

    // Win32Window::Owner
    void MessageBegins() override;
    void MessageEnds() override;
    void OnTimer(int timerId) override;
    void OnSizeRequest(int width, int height) override;

    // A host may answer a call we make from inside a window message
    // (resizeView from a drag, a host call from the idle callback) with
    // removed(), and release the view too; the window and the idle callback
    // are still in use then, so each message holds a reference and the
    // teardown waits until the outermost message ends.
    RefCount mRefCount{1};
    int mMessageDepth = 0;
    bool mTeardownPending = false;
    PluginInstance& mInstance;
    const ViewRules::Shape mShape;

    Steinberg::IPlugFrame* mFrame = nullptr;
    int mFrameIntervalMs = 17; // set from the context's frame rate at attachment
    bool mHoldsIdle = false;   // the instance's idle callback is ours until Teardown
    bool mCountedOpen = false; // the instance counts this editor as open until Teardown

    // The user's scale and the host's content scale; the drawing scale is
    // their product, clamped.
    float mUserScale = 1.f;
    float mContentScale = 1.f;
    // The size the host gave in onSize, 0 until then or once the view asked
    // for a size of its own: the window is then the picture's size.
    int mHostWidth = 0;
    int mHostHeight = 0;

    std::unique_ptr<EditorDelegate> mDelegate;
    std::unique_ptr<igraphics::IGraphics> mGraphics;
    std::unique_ptr<igraphics::Win32Window> mWindow;
    // The key of the last onKeyDown an edit took, whose onKeyUp is ours too.
    std::optional<std::pair<Steinberg::char16, Steinberg::int16>> mKeyDownTaken;
};

} // namespace iplug::vst3
