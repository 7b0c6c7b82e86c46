#pragma once
// The editor view a host embeds on Linux ("X11EmbedWindowID"). attached()
// builds the editor from the plug-in's hooks (make graphics, layout) inside
// an XlibWindow, a child of the host's window on an X connection of its own;
// removed() destroys the window and every control, so the displays start
// from zero when the editor opens again, at the scale it had when it closed.
//
// Events and timers: with the run loop the host's IPlugFrame offers, the X
// connection's descriptor is an event handler, a 20 ms timer runs the idle
// callback (the plug-in's queues drained into the displays) and a frame
// timer at the context's rate (17 ms for 60 frames per second, rounded so as
// never to exceed it) redraws the dirty controls, all on the
// host's user-interface thread. Without a run loop an editor thread of the
// view's own owns the X connection and does all three; host calls that
// touch the window then reach it through a small request box. Either way
// the idle callback is handed over from the instance's idle thread for as
// long as the editor is open (IdleDriver), so packets reach the displays on
// the editor's thread only, and the instance counts the editor as open
// (IPlugBase::EditorOpened), so its analysis runs only while one is.
//
// Size: the configuration's (Spectrine: 1100 x 550 at scale 1), resizable;
// the size the view asks for always has that shape, between the
// configuration's smallest and largest (550 x 275 and 2200 x 1100). The drawing
// scale is the user's scale (corner resizer, host resizes) times the host's
// content scale factor, clamped. A host that gives the view another shape
// (onSize) gets a window of that size: the picture at the largest scale
// that fits, centred, the panel's colour around it.
//
// Keys: onKeyDown/onKeyUp take characters and the VST 3 virtual key codes
// (Enter and the keypad's Enter, Escape, Backspace, Delete, the arrows,
// Home, End, the keypad's digits and signs) for an open menu or text entry;
// every other key, and every key while nothing is open, is kResultFalse so
// that the host keeps its shortcuts. onWheel turns the wheel over the
// control the pointer was last seen on.
//
// Threads: every IPlugView call on the host's user-interface thread. Host
// calls (edits from the editor, what the idle callback tells the host) leave
// on that thread: straight from the run-loop callbacks, and from an editor
// thread of our own at the host's next call (see PluginInstance).

#include "platform/framework/IPlugBase.h"
#include "platform/vst3/ComObject.h"
#include "platform/vst3/ViewRules.h"
#include "platform/vst3/abi/IEventHandler.h"
#include "platform/vst3/abi/IPlugFrame.h"
#include "platform/vst3/abi/IPlugView.h"
#include "platform/vst3/abi/IPlugViewContentScaleSupport.h"
#include "platform/vst3/abi/IRunLoop.h"
#include "platform/vst3/abi/ITimerHandler.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace iplug::igraphics {
class IGraphics;
class XlibWindow;
enum class EEditKey;
}

namespace iplug::vst3 {

class EditorDelegate;
class PluginInstance;

class PlugView final : public Steinberg::IPlugView, public Steinberg::IPlugViewContentScaleSupport {
public:
    static constexpr int kIdleIntervalMs = 20;

    // The editor's size at scale 1 and the scales it may take.
    using Shape = ViewRules::Shape;

    // Holds a reference to the instance. Starts with one reference.
    explicit PlugView(PluginInstance& instance);
    PlugView(const PlugView&) = delete;
    PlugView& operator=(const PlugView&) = delete;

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

    // For tests and diagnostics: the window (0 when not attached), whether
    // the editor runs on a thread of its own, and the open context.
    unsigned long WindowId() const;
    bool RunsOwnThread() const { return mMode == Mode::OwnThread; }
    igraphics::IGraphics* Graphics() const { return mGraphics.get(); }
    igraphics::XlibWindow* Window() const { return mWindow.get(); }

private:
    enum class Mode { Detached, RunLoop, OwnThread };

    // The run loop calls these; they forward their references to the view.
    template <typename Interface>
    struct Handler : Interface {
        PlugView* view = nullptr;
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return view->addRef(); }
        Steinberg::uint32 PLUGIN_API release() override { return view->release(); }
    };
    struct EventHandler final : Handler<Steinberg::Linux::IEventHandler> {
        void PLUGIN_API onFDIsSet(int fd) override;
    };
    struct IdleTimerHandler final : Handler<Steinberg::Linux::ITimerHandler> {
        void PLUGIN_API onTimer() override;
    };
    struct FrameTimerHandler final : Handler<Steinberg::Linux::ITimerHandler> {
        void PLUGIN_API onTimer() override;
    };

    // Host calls for the editor's thread, taken at its next turn.
    struct Requests {
        bool scaleChanged = false;
        std::vector<std::pair<igraphics::EEditKey, char>> keys;
        std::vector<std::pair<float, bool>> wheel; // distance, fine
    };

    ~PlugView();

    float DrawScale() const;            // under mSizeMutex
    // Gives the window the drawing scale and the host's size (editor's thread).
    void ApplySize();
    bool RegisterWithRunLoop();
    void UnregisterFromRunLoop();
    bool StartOwnThread();
    void StopOwnThread();
    void RunOwnThread();
    void Wake();
    // Editor's thread.
    IPlugBase::HostUiCall UiCall();
    void ApplyRequests();
    void OnEvents();
    void OnIdleTick();
    void OnFrameTick();
    void OnResizeDragged(int width, int height);
    void Teardown();
    // Applies a new drawing scale (host size, content scale) on the editor's
    // thread, now or at its next turn.
    void ScaleChanged();
    bool PassKey(igraphics::EEditKey key, char ch);
    // Editor's thread: whether a menu or text entry is open, for host calls.
    void NoteEditState();

    // A host may answer a call we make from inside a callback (resizeView
    // from a drag, a host call from the idle callback) with removed(); the
    // window and the idle callback are still in use then, so the teardown
    // waits until the outermost callback returns. On the host's thread the
    // scope also holds a reference, in case the host releases the view there
    // too (an editor thread never needs one: the view joins it first).
    struct CallbackScope {
        explicit CallbackScope(PlugView& view);
        ~CallbackScope();
        PlugView& mView;
        bool mHoldsReference;
    };

    RefCount mRefCount{1};
    int mCallbackDepth = 0;
    bool mTeardownPending = false;
    PluginInstance& mInstance;

    EventHandler mEventHandler;
    IdleTimerHandler mIdleTimer;
    FrameTimerHandler mFrameTimer;

    int mFrameIntervalMs = 17; // set from the context's frame rate at attachment
    Steinberg::IPlugFrame* mFrame = nullptr;
    Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
    Mode mMode = Mode::Detached;
    bool mHoldsIdle = false; // the instance's idle callback is ours until Teardown
    bool mCountedOpen = false; // the instance counts this editor as open until Teardown

    // The user's scale and the host's content scale; the drawing scale is
    // their product, clamped. Read by the editor's thread.
    mutable std::mutex mSizeMutex;
    const Shape mShape;
    float mUserScale = 1.f;
    float mContentScale = 1.f;
    // The size the host gave in onSize, 0 until then or once the view asked
    // for a size of its own: the window is then the picture's size.
    int mHostWidth = 0;
    int mHostHeight = 0;

    std::unique_ptr<EditorDelegate> mDelegate;
    std::unique_ptr<igraphics::IGraphics> mGraphics;
    std::unique_ptr<igraphics::XlibWindow> mWindow;

    // The editor's own thread, where there is no run loop.
    std::thread mThread;
    std::atomic<bool> mStopThread{false};
    int mWakeFd = -1;
    std::mutex mRequestMutex; // guards mRequests
    Requests mRequests;
    // A menu or text entry is open (written by the editor's thread).
    std::atomic<bool> mEditOpen{false};
    // The key whose onKeyDown we took, so that its onKeyUp is ours too.
    std::optional<std::pair<Steinberg::char16, Steinberg::int16>> mKeyDownTaken;
};

} // namespace iplug::vst3
