#pragma once
// What the editor views of every platform share: the IPlugView object a
// host holds (reference count, interface table, frame), attaching and
// removing the editor and tearing it down, the size and scale a host asks
// about, and the keys and wheel it passes on. A platform's view adds its
// window (PlugViewOn) and the driver that runs it (ViewDriver), chosen when
// it is attached.
//
// attached() builds the editor from the plug-in's hooks (make graphics,
// layout) inside the platform's window, a child of the host's; removed()
// destroys the window and every control, so the displays start from zero
// when the editor opens again, at the scale it had when it closed. For as
// long as the editor is open the idle callback is handed over from the
// instance's idle thread to the driver (IdleDriver), so packets reach the
// displays on the editor's thread only, and the instance counts the editor
// as open (IPlugBase::EditorOpened), so its analysis runs only while one is.
//
// Size and scale follow ViewRules: the configuration's size (Spectrine:
// 1100 x 550 at scale 1), resizable within its smallest and largest; the
// drawing scale is the user's scale (corner resizer, host resizes) times the
// host's content scale factor, clamped; a host's size of another shape shows
// the picture centred on the panel's colour.
//
// Keys: onKeyDown/onKeyUp take characters and the VST 3 virtual key codes
// for an open menu or text entry (ViewRules::DecodeHostKey); every other
// key, and every key while nothing is open, is kResultFalse so that the
// host keeps its shortcuts. onWheel turns the wheel over the control the
// pointer was last seen on.
//
// Threads: every IPlugView call on the host's user-interface thread. The
// driver calls the view's Client side on the thread it runs the editor on;
// host calls made there (edits, what the idle callback tells the host) leave
// at once on the host's thread, and from an editor thread of our own at the
// host's next call (see PluginInstance).

#include "platform/framework/IPlugBase.h"
#include "platform/graphics/IMouseMod.h"
#include "platform/vst3/ComObject.h"
#include "platform/vst3/ViewDriver.h"
#include "platform/vst3/ViewRules.h"
#include "platform/vst3/abi/IPlugFrame.h"
#include "platform/vst3/abi/IPlugView.h"
#include "platform/vst3/abi/IPlugViewContentScaleSupport.h"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace iplug::igraphics {
class IGraphics;
}

namespace iplug::vst3 {

class EditorDelegate;
class PluginInstance;

class PlugViewBase : public Steinberg::IPlugView,
                     public Steinberg::IPlugViewContentScaleSupport,
                     protected ViewDriver::Client {
public:
    static constexpr int kIdleIntervalMs = 20;

    PlugViewBase(const PlugViewBase&) = delete;
    PlugViewBase& operator=(const PlugViewBase&) = delete;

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

    // For tests and diagnostics: the open context and the frame timer's
    // interval.
    igraphics::IGraphics* Graphics() const { return mGraphics.get(); }
    int FrameIntervalMs() const { return mFrameIntervalMs; }

protected:
    // Holds a reference to the instance. Starts with one reference.
    // platformType: the one type isPlatformTypeSupported accepts.
    PlugViewBase(PluginInstance& instance, Steinberg::FIDString platformType);
    // A platform's destructor calls Teardown first, while its window and
    // driver are still there.
    virtual ~PlugViewBase();

    // Gives the window back, stops the driver, closes the editor and hands
    // the idle callback back. Host's user-interface thread; idempotent.
    void Teardown();

    // A host may answer a call we make from inside a callback (resizeView
    // from a drag, a host call from the idle callback) with removed(); the
    // window and the idle callback are still in use then, so the teardown
    // waits until the outermost callback returns. With a driver on the
    // host's thread the scope also holds a reference, in case the host
    // releases the view there too (an editor thread never needs one: the
    // view joins it first).
    class CallbackScope {
    public:
        explicit CallbackScope(PlugViewBase& view);
        ~CallbackScope();
        CallbackScope(const CallbackScope&) = delete;
        CallbackScope& operator=(const CallbackScope&) = delete;

    private:
        PlugViewBase& mView;
        bool mHoldsReference;
    };
    // The depth alone, for a caller that holds its own reference (a window
    // message). From LeaveCallback on the view may have been torn down.
    void EnterCallback() noexcept { ++mCallbackDepth; }
    void LeaveCallback();

    // A host call on the editor's thread: one on the host's thread (edits
    // and the idle callback's host calls leave when it ends), none on an
    // editor thread of our own.
    IPlugBase::HostUiCall UiCall();
    // The window's corner resizer was dragged to this size (editor's thread).
    void OnResizeDragged(int width, int height);
    bool TeardownPending() const { return mTeardownPending; }
    Steinberg::IPlugFrame* Frame() const { return mFrame; }

    // ViewDriver::Client (the editor's thread)
    void OnIdleTick() override;
    void OnFrameTick() override;
    void ApplySize() override;
    bool OnHostKey(igraphics::EEditKey key, char ch) override;
    bool OnHostWheel(float distance, bool fine) override;
    bool IsEditOpen() const override;

    // The driver that runs the editor, from StartDriver to Teardown; null
    // while detached. Set before anything the driver starts can read it.
    ViewDriver* mDriver = nullptr;

private:
    // The platform's part: its window and its driver.
    // Opens the window, a child of parent, on graphics; false with none open.
    virtual bool OpenWindow(void* parent, igraphics::IGraphics& graphics) = 0;
    virtual void CloseWindow() = 0;
    virtual bool HasWindow() const = 0;
    virtual void SetWindowScale(float scale, int width, int height) = 0;
    virtual bool WindowKey(igraphics::EEditKey key, char ch) = 0;
    virtual bool WindowWheel(float distance, const igraphics::IMouseMod& mod) = 0;
    virtual bool WindowEditOpen() const = 0;
    virtual void RedrawWindow() = 0;
    // Chooses the driver the host allows and starts it, setting mDriver;
    // false, with mDriver null, where none starts.
    virtual bool StartDriver() = 0;

    float DrawScale() const; // under mSizeMutex
    float CurrentDrawScale() const; // takes mSizeMutex

    RefCount mRefCount{1};
    int mCallbackDepth = 0;
    bool mTeardownPending = false;
    PluginInstance& mInstance;
    const Steinberg::FIDString mPlatformType;
    const ViewRules::Shape mShape;

    Steinberg::IPlugFrame* mFrame = nullptr;
    int mFrameIntervalMs = 17; // set from the context's frame rate at attachment
    bool mHoldsIdle = false;   // the instance's idle callback is ours until Teardown
    bool mCountedOpen = false; // the instance counts this editor as open until Teardown

    // The user's scale and the host's content scale; the drawing scale is
    // their product, clamped. Read by the editor's thread.
    mutable std::mutex mSizeMutex;
    float mUserScale = 1.f;
    float mContentScale = 1.f;
    // The size the host gave in onSize, 0 until then or once the view asked
    // for a size of its own: the window is then the picture's size.
    int mHostWidth = 0;
    int mHostHeight = 0;

    std::unique_ptr<EditorDelegate> mDelegate;
    std::unique_ptr<igraphics::IGraphics> mGraphics;
    // The key whose onKeyDown we took, so that its onKeyUp is ours too.
    std::optional<std::pair<Steinberg::char16, Steinberg::int16>> mKeyDownTaken;
};

// The base with its platform's window, whose type has the calls the view
// makes (Close, SetScale, OnHostKey, OnHostWheel, IsEditOpen, Redraw).
template <typename PlatformWindow>
class PlugViewOn : public PlugViewBase {
public:
    // For tests and diagnostics: the window, null when not attached.
    PlatformWindow* Window() const { return mWindow.get(); }

protected:
    using PlugViewBase::PlugViewBase;

    std::unique_ptr<PlatformWindow> mWindow;

private:
    void CloseWindow() final
    {
        if (mWindow)
            mWindow->Close();
        mWindow.reset();
    }
    bool HasWindow() const final { return mWindow != nullptr; }
    void SetWindowScale(float scale, int width, int height) final { mWindow->SetScale(scale, width, height); }
    bool WindowKey(igraphics::EEditKey key, char ch) final { return mWindow->OnHostKey(key, ch); }
    bool WindowWheel(float distance, const igraphics::IMouseMod& mod) final { return mWindow->OnHostWheel(distance, mod); }
    bool WindowEditOpen() const final { return mWindow->IsEditOpen(); }
    void RedrawWindow() final { mWindow->Redraw(true); }
};

} // namespace iplug::vst3
