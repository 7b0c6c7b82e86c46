#include "platform/vst3/Win32PlugView.h"

#include "platform/framework/IPlugBase.h"
#include "platform/graphics/IMouseMod.h"
#include "platform/graphics/IEditOverlayControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/vst3/EditorDelegate.h"
#include "platform/vst3/PluginInstance.h"
#include "platform/vst3/ViewFactory.h"
#include "platform/vst3/ViewRules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace iplug::vst3 {

using namespace Steinberg;
using igraphics::EEditKey;

IPlugView* CreatePlugView(PluginInstance& instance)
{
    return new Win32PlugView(instance);
}

Win32PlugView::Win32PlugView(PluginInstance& instance)
    : mInstance(instance)
    , mShape(ViewRules::ShapeOf(instance.Plugin().GetConfig()))
{
    mInstance.addRef();
    // A new view opens at the scale the last one closed with.
    mUserScale = mShape.Clamp(mInstance.LastEditorScale());
}

Win32PlugView::~Win32PlugView()
{
    // A host that forgot removed() still gets its window and idle back.
    Teardown();
    if (mFrame != nullptr)
        mFrame->release();
    mInstance.release();
}

// ---------------------------------------------------------------------------
// FUnknown

tresult PLUGIN_API Win32PlugView::queryInterface(const TUID iid, void** obj)
{
    return QueryInterface(*this, iid, obj,
                          {{static_cast<IPlugView*>(this), {FUnknown::iid, IPlugView::iid}},
                           {static_cast<IPlugViewContentScaleSupport*>(this), {IPlugViewContentScaleSupport::iid}}});
}

uint32 PLUGIN_API Win32PlugView::addRef()
{
    return mRefCount.AddRef();
}

uint32 PLUGIN_API Win32PlugView::release()
{
    const uint32 count = mRefCount.Release();
    if (count == 0)
        delete this;
    return count;
}

// ---------------------------------------------------------------------------
// Size

float Win32PlugView::DrawScale() const
{
    return mShape.Clamp(mUserScale * mContentScale);
}

void Win32PlugView::ApplySize()
{
    if (mWindow)
        mWindow->SetScale(DrawScale(), mHostWidth, mHostHeight);
}

tresult PLUGIN_API Win32PlugView::getSize(ViewRect* size)
{
    if (size == nullptr)
        return kInvalidArgument;
    int width = 0, height = 0;
    ViewRules::SizeFor(mShape, DrawScale(), width, height);
    *size = ViewRect{0, 0, width, height};
    return kResultOk;
}

tresult PLUGIN_API Win32PlugView::onSize(ViewRect* newSize)
{
    float scale = 1.f;
    int width = 0, height = 0;
    if (newSize == nullptr || !ViewRules::ScaleToFit(mShape, *newSize, scale, width, height))
        return kInvalidArgument;
    // The scale in force (the host confirming the size we asked for) keeps
    // the user's scale, even where the drawing scale is clamped.
    if (scale != DrawScale()) {
        mUserScale = scale / mContentScale;
        mInstance.SetLastEditorScale(mUserScale);
    }
    mHostWidth = width;
    mHostHeight = height;
    ApplySize();
    return kResultOk;
}

tresult PLUGIN_API Win32PlugView::canResize()
{
    return kResultTrue;
}

tresult PLUGIN_API Win32PlugView::checkSizeConstraint(ViewRect* rect)
{
    if (rect == nullptr)
        return kInvalidArgument;
    ViewRules::Constrain(mShape, *rect, DrawScale());
    return kResultTrue;
}

tresult PLUGIN_API Win32PlugView::setContentScaleFactor(ScaleFactor factor)
{
    float kept = 1.f;
    if (!ViewRules::AcceptContentScale(factor, kept))
        return kInvalidArgument;
    const float before = DrawScale();
    mContentScale = kept;
    const float after = DrawScale();
    // The host is asked for the picture's size; until it answers, the
    // window is that size.
    if (after != before)
        mHostWidth = mHostHeight = 0;
    if (after == before || !mWindow)
        return kResultOk;
    ApplySize();
    if (mFrame != nullptr) {
        int w = 0, h = 0;
        ViewRules::SizeFor(mShape, after, w, h);
        ViewRect rect{0, 0, w, h};
        mFrame->resizeView(this, &rect);
    }
    return kResultOk;
}

void Win32PlugView::OnSizeRequest(int width, int height)
{
    // We are inside a window message on the host's thread and may ask it;
    // it answers with onSize. When it refuses the editor resizes itself.
    if (mFrame != nullptr) {
        ViewRect rect{0, 0, width, height};
        if (mFrame->resizeView(this, &rect) == kResultOk)
            return;
    }
    if (mTeardownPending)
        return;
    mUserScale = mShape.Clamp(float(width) / mShape.width) / mContentScale;
    mInstance.SetLastEditorScale(mUserScale);
    mHostWidth = mHostHeight = 0;
    ApplySize();
}

// ---------------------------------------------------------------------------
// Attaching

tresult PLUGIN_API Win32PlugView::isPlatformTypeSupported(FIDString type)
{
    return type != nullptr && std::strcmp(type, kPlatformTypeHWND) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Win32PlugView::attached(void* parent, FIDString type)
{
    IPlugBase::HostUiCall call = mInstance.UiCall(true);
    if (mWindow || parent == nullptr || isPlatformTypeSupported(type) != kResultTrue)
        return kResultFalse;
    IPlugBase& plugin = mInstance.Plugin();
    try {
        if (!plugin.mMakeGraphicsFunc)
            return kResultFalse;
        std::unique_ptr<igraphics::IGraphics> graphics(plugin.mMakeGraphicsFunc());
        if (!graphics)
            return kResultFalse;
        auto delegate = std::make_unique<EditorDelegate>(plugin);
        graphics->SetDelegate(delegate.get());
        graphics->SetScale(DrawScale());
        if (plugin.mLayoutFunc)
            plugin.mLayoutFunc(graphics.get());
        auto window = std::make_unique<igraphics::Win32Window>();
        if (!window->Open(parent, *graphics, *this))
            return kResultFalse;
        mDelegate = std::move(delegate);
        mGraphics = std::move(graphics);
        mWindow = std::move(window);
        // A host that gave us a size before attaching gets a window of it.
        ApplySize();
        mDelegate->SetGraphics(mGraphics.get());
        // Never more frames per second than the context asks for.
        mFrameIntervalMs = std::max(1, (1000 + mGraphics->FPS() - 1) / mGraphics->FPS());

        // From here the idle callback runs on the window's timer, and only there.
        mInstance.HandIdleToEditor();
        mHoldsIdle = true;
        plugin.AttachControlMessageReceiver(mDelegate.get());
        // The analysis wakes up for the editor; its first results reach the
        // displays within one hop period.
        mCountedOpen = true;
        plugin.EditorOpened();
        if (!mWindow->StartTimer(kIdleTimer, kIdleIntervalMs) ||
            !mWindow->StartTimer(kFrameTimer, static_cast<unsigned>(mFrameIntervalMs))) {
            Teardown();
            return kResultFalse;
        }
    } catch (...) {
        Teardown();
        return kResultFalse;
    }
    return kResultOk;
}

tresult PLUGIN_API Win32PlugView::removed()
{
    IPlugBase::HostUiCall call = mInstance.UiCall(true);
    if (!mWindow || mTeardownPending)
        return kResultFalse;
    if (mMessageDepth > 0) {
        mTeardownPending = true;
        return kResultOk;
    }
    Teardown();
    return kResultOk;
}

void Win32PlugView::Teardown()
{
    mTeardownPending = false;
    if (mWindow) {
        mWindow->StopTimer(kFrameTimer);
        mWindow->StopTimer(kIdleTimer);
    }
    if (mDelegate)
        mInstance.Plugin().DetachControlMessageReceiver(mDelegate.get());
    // Before the idle callback goes back: its run there then drops whatever
    // the analysis queued before it came to rest.
    if (mCountedOpen) {
        mCountedOpen = false;
        try {
            mInstance.Plugin().EditorClosed();
        } catch (...) {
            // The count is right whatever the plug-in's hook did.
        }
    }
    if (mHoldsIdle) {
        mHoldsIdle = false;
        try {
            mInstance.HandIdleBack();
        } catch (...) {
            // No thread for the idle callback: it resumes at the next initialize.
        }
    }
    if (mWindow)
        mWindow->Close();
    mWindow.reset();
    if (mDelegate)
        mDelegate->SetGraphics(nullptr);
    mGraphics.reset();
    mDelegate.reset();
}

void* Win32PlugView::WindowHandle() const
{
    return mWindow ? mWindow->Handle() : nullptr;
}

tresult PLUGIN_API Win32PlugView::setFrame(IPlugFrame* frame)
{
    if (frame != nullptr)
        frame->addRef();
    if (mFrame != nullptr)
        mFrame->release();
    mFrame = frame;
    return kResultOk;
}

// ---------------------------------------------------------------------------
// Window messages and timers, on the host's user-interface thread

void Win32PlugView::MessageBegins()
{
    // The host may release the view while a message is in hand.
    addRef();
    ++mMessageDepth;
}

void Win32PlugView::MessageEnds()
{
    if (--mMessageDepth == 0 && mTeardownPending)
        Teardown();
    // Last: this may destroy the view.
    release();
}

void Win32PlugView::OnTimer(int timerId)
{
    // A host call on its UI thread: edits made here and host calls the idle
    // callback makes reach the host when it returns.
    IPlugBase::HostUiCall call = mInstance.UiCall(true);
    if (mTeardownPending)
        return;
    if (timerId == kIdleTimer) {
        mInstance.RunIdleFromEditor();
    } else if (timerId == kFrameTimer && mWindow && mDelegate) {
        mDelegate->MarkChangedCaptions();
        mWindow->Redraw(true);
    }
}

// ---------------------------------------------------------------------------
// Keys and the rest

tresult PLUGIN_API Win32PlugView::onKeyDown(char16 key, int16 keyCode, int16)
{
    EEditKey edit = EEditKey::Character;
    char ch = 0;
    if (!mWindow || !ViewRules::DecodeHostKey(key, keyCode, edit, ch))
        return kResultFalse;
    IPlugBase::HostUiCall call = mInstance.UiCall(true);
    if (!mWindow->OnHostKey(edit, ch))
        return kResultFalse;
    // Its release belongs to us too, though the edit may be gone by then.
    mKeyDownTaken = {key, keyCode};
    return kResultTrue;
}

tresult PLUGIN_API Win32PlugView::onKeyUp(char16 key, int16 keyCode, int16)
{
    if (mKeyDownTaken && mKeyDownTaken->first == key && mKeyDownTaken->second == keyCode) {
        mKeyDownTaken.reset();
        return kResultTrue;
    }
    EEditKey edit = EEditKey::Character;
    char ch = 0;
    return mWindow && mWindow->IsEditOpen() && ViewRules::DecodeHostKey(key, keyCode, edit, ch) ? kResultTrue
                                                                                                : kResultFalse;
}

tresult PLUGIN_API Win32PlugView::onWheel(float distance)
{
    // The host's wheel, where it takes the events itself: over the control
    // the pointer was last seen on. An edit it makes may lead the host to
    // close the editor: held like a window message.
    if (!mWindow || !std::isfinite(distance) || distance == 0.f)
        return kResultFalse;
    MessageBegins();
    bool used = false;
    {
        IPlugBase::HostUiCall call = mInstance.UiCall(true);
        used = !mTeardownPending && mWindow && mWindow->OnHostWheel(distance, igraphics::IMouseMod{});
    }
    MessageEnds();
    return used ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Win32PlugView::onFocus(TBool)
{
    return kResultOk;
}

} // namespace iplug::vst3
