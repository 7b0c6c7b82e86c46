#include "platform/vst3/PlugViewBase.h"

#include "platform/framework/IPlugBase.h"
#include "platform/graphics/IEditOverlayControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/vst3/EditorDelegate.h"
#include "platform/vst3/PluginInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace iplug::vst3 {

using namespace Steinberg;
using igraphics::EEditKey;

PlugViewBase::PlugViewBase(PluginInstance& instance, FIDString platformType)
    : mInstance(instance)
    , mPlatformType(platformType)
    , mShape(ViewRules::ShapeOf(instance.Plugin().GetConfig()))
{
    mInstance.addRef();
    // A new view opens at the scale the last one closed with.
    mUserScale = mShape.Clamp(mInstance.LastEditorScale());
}

PlugViewBase::~PlugViewBase()
{
    if (mFrame != nullptr)
        mFrame->release();
    mInstance.release();
}

// ---------------------------------------------------------------------------
// FUnknown

tresult PLUGIN_API PlugViewBase::queryInterface(const TUID iid, void** obj)
{
    return QueryInterface(*this, iid, obj,
                          {{static_cast<IPlugView*>(this), {FUnknown::iid, IPlugView::iid}},
                           {static_cast<IPlugViewContentScaleSupport*>(this), {IPlugViewContentScaleSupport::iid}}});
}

uint32 PLUGIN_API PlugViewBase::addRef()
{
    return mRefCount.AddRef();
}

uint32 PLUGIN_API PlugViewBase::release()
{
    const uint32 count = mRefCount.Release();
    if (count == 0)
        delete this;
    return count;
}

// ---------------------------------------------------------------------------
// Size

float PlugViewBase::DrawScale() const
{
    return mShape.Clamp(mUserScale * mContentScale);
}

float PlugViewBase::CurrentDrawScale() const
{
    std::lock_guard lock(mSizeMutex);
    return DrawScale();
}

tresult PLUGIN_API PlugViewBase::getSize(ViewRect* size)
{
    if (size == nullptr)
        return kInvalidArgument;
    int width = 0, height = 0;
    ViewRules::SizeFor(mShape, CurrentDrawScale(), width, height);
    *size = ViewRect{0, 0, width, height};
    return kResultOk;
}

tresult PLUGIN_API PlugViewBase::onSize(ViewRect* newSize)
{
    float scale = 1.f;
    int width = 0, height = 0;
    if (newSize == nullptr || !ViewRules::ScaleToFit(mShape, *newSize, scale, width, height))
        return kInvalidArgument;
    float user = 1.f;
    bool userChanged = false;
    {
        std::lock_guard lock(mSizeMutex);
        // The scale in force (the host confirming the size we asked for)
        // keeps the user's scale, even where the drawing scale is clamped.
        if (scale != DrawScale()) {
            mUserScale = scale / mContentScale;
            userChanged = true;
        }
        user = mUserScale;
        mHostWidth = width;
        mHostHeight = height;
    }
    if (userChanged)
        mInstance.SetLastEditorScale(user);
    // Detached, the window takes the size when it opens.
    if (mDriver != nullptr)
        mDriver->SizeChanged();
    return kResultOk;
}

tresult PLUGIN_API PlugViewBase::canResize()
{
    return kResultTrue;
}

tresult PLUGIN_API PlugViewBase::checkSizeConstraint(ViewRect* rect)
{
    if (rect == nullptr)
        return kInvalidArgument;
    ViewRules::Constrain(mShape, *rect, CurrentDrawScale());
    return kResultTrue;
}

tresult PLUGIN_API PlugViewBase::setContentScaleFactor(ScaleFactor factor)
{
    float kept = 1.f;
    if (!ViewRules::AcceptContentScale(factor, kept))
        return kInvalidArgument;
    float before = 1.f, after = 1.f;
    {
        std::lock_guard lock(mSizeMutex);
        before = DrawScale();
        mContentScale = kept;
        after = DrawScale();
        // The host is asked for the picture's size; until it answers, the
        // window is that size.
        if (after != before)
            mHostWidth = mHostHeight = 0;
    }
    if (after == before || mDriver == nullptr)
        return kResultOk;
    mDriver->SizeChanged();
    if (mFrame != nullptr) {
        int w = 0, h = 0;
        ViewRules::SizeFor(mShape, after, w, h);
        ViewRect rect{0, 0, w, h};
        mFrame->resizeView(this, &rect);
    }
    return kResultOk;
}

void PlugViewBase::ApplySize()
{
    float scale = 1.f;
    int width = 0, height = 0;
    {
        std::lock_guard lock(mSizeMutex);
        scale = DrawScale();
        width = mHostWidth;
        height = mHostHeight;
    }
    if (HasWindow())
        SetWindowScale(scale, width, height);
}

void PlugViewBase::OnResizeDragged(int width, int height)
{
    // On the host's thread we may ask it; it answers with onSize. Otherwise
    // (or when it refuses) the editor resizes itself.
    if (mDriver != nullptr && mDriver->OnHostThread() && mFrame != nullptr) {
        ViewRect rect{0, 0, width, height};
        if (mFrame->resizeView(this, &rect) == kResultOk)
            return;
    }
    if (mTeardownPending)
        return;
    float user = 1.f;
    {
        std::lock_guard lock(mSizeMutex);
        mUserScale = mShape.Clamp(float(width) / mShape.width) / mContentScale;
        user = mUserScale;
        mHostWidth = mHostHeight = 0;
    }
    mInstance.SetLastEditorScale(user);
    ApplySize();
}

// ---------------------------------------------------------------------------
// Attaching

tresult PLUGIN_API PlugViewBase::isPlatformTypeSupported(FIDString type)
{
    return type != nullptr && std::strcmp(type, mPlatformType) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API PlugViewBase::attached(void* parent, FIDString type)
{
    IPlugBase::HostUiCall call = mInstance.UiCall(true);
    if (HasWindow() || parent == nullptr || isPlatformTypeSupported(type) != kResultTrue)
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
        graphics->SetScale(CurrentDrawScale());
        if (plugin.mLayoutFunc)
            plugin.mLayoutFunc(graphics.get());
        if (!OpenWindow(parent, *graphics))
            return kResultFalse;
        mDelegate = std::move(delegate);
        mGraphics = std::move(graphics);
        // A host that gave us a size before attaching gets a window of it.
        ApplySize();
        mDelegate->SetGraphics(mGraphics.get());
        // Never more frames per second than the context asks for.
        mFrameIntervalMs = std::max(1, (1000 + mGraphics->FPS() - 1) / mGraphics->FPS());

        // From here the idle callback runs where the editor runs, and only there.
        mInstance.HandIdleToEditor();
        mHoldsIdle = true;
        plugin.AttachControlMessageReceiver(mDelegate.get());
        // The analysis wakes up for the editor; its first results reach the
        // displays within one hop period.
        mCountedOpen = true;
        plugin.EditorOpened();
        if (!StartDriver()) {
            Teardown();
            return kResultFalse;
        }
    } catch (...) {
        Teardown();
        return kResultFalse;
    }
    return kResultOk;
}

tresult PLUGIN_API PlugViewBase::removed()
{
    IPlugBase::HostUiCall call = mInstance.UiCall(true);
    if (!HasWindow() || mTeardownPending)
        return kResultFalse;
    // Callbacks run on this thread only with a driver on the host's thread.
    if (mDriver != nullptr && mDriver->OnHostThread() && mCallbackDepth > 0) {
        mTeardownPending = true;
        return kResultOk;
    }
    Teardown();
    return kResultOk;
}

PlugViewBase::CallbackScope::CallbackScope(PlugViewBase& view)
    : mView(view)
    , mHoldsReference(view.mDriver != nullptr && view.mDriver->OnHostThread())
{
    if (mHoldsReference)
        mView.addRef();
    mView.EnterCallback();
}

PlugViewBase::CallbackScope::~CallbackScope()
{
    PlugViewBase& view = mView;
    const bool holds = mHoldsReference;
    view.LeaveCallback();
    // Last: this may destroy the view.
    if (holds)
        view.release();
}

void PlugViewBase::LeaveCallback()
{
    if (--mCallbackDepth == 0 && mTeardownPending)
        Teardown();
}

void PlugViewBase::Teardown()
{
    if (mDriver != nullptr) {
        mDriver->Stop();
        mDriver = nullptr;
    }
    // After the editor's thread is joined: it reads this.
    mTeardownPending = false;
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
    CloseWindow();
    if (mDelegate)
        mDelegate->SetGraphics(nullptr);
    mGraphics.reset();
    mDelegate.reset();
    mKeyDownTaken.reset();
}

tresult PLUGIN_API PlugViewBase::setFrame(IPlugFrame* frame)
{
    if (frame != nullptr)
        frame->addRef();
    if (mFrame != nullptr)
        mFrame->release();
    mFrame = frame;
    return kResultOk;
}

// ---------------------------------------------------------------------------
// The editor's thread: idle, frames, the host's keys and wheel

IPlugBase::HostUiCall PlugViewBase::UiCall()
{
    return mInstance.UiCall(mDriver != nullptr && mDriver->OnHostThread());
}

void PlugViewBase::OnIdleTick()
{
    CallbackScope scope(*this);
    IPlugBase::HostUiCall call = UiCall();
    if (!mTeardownPending)
        mInstance.RunIdleFromEditor();
}

void PlugViewBase::OnFrameTick()
{
    CallbackScope scope(*this);
    IPlugBase::HostUiCall call = UiCall();
    if (!HasWindow() || !mGraphics || !mDelegate || mTeardownPending)
        return;
    mDelegate->MarkChangedCaptions();
    RedrawWindow();
}

bool PlugViewBase::OnHostKey(EEditKey key, char ch)
{
    IPlugBase::HostUiCall call = UiCall();
    return HasWindow() && WindowKey(key, ch);
}

bool PlugViewBase::OnHostWheel(float distance, bool fine)
{
    // An edit it makes may lead the host to close the editor.
    CallbackScope scope(*this);
    IPlugBase::HostUiCall call = UiCall();
    igraphics::IMouseMod mod;
    mod.S = fine;
    return HasWindow() && !mTeardownPending && WindowWheel(distance, mod);
}

bool PlugViewBase::IsEditOpen() const
{
    return HasWindow() && WindowEditOpen();
}

// ---------------------------------------------------------------------------
// Keys and the rest, from the host

tresult PLUGIN_API PlugViewBase::onKeyDown(char16 key, int16 keyCode, int16)
{
    EEditKey edit = EEditKey::Character;
    char ch = 0;
    if (mDriver == nullptr || !ViewRules::DecodeHostKey(key, keyCode, edit, ch) || !mDriver->PassKey(edit, ch))
        return kResultFalse;
    // Its release belongs to us too, though the edit may be gone by then.
    mKeyDownTaken = {key, keyCode};
    return kResultTrue;
}

tresult PLUGIN_API PlugViewBase::onKeyUp(char16 key, int16 keyCode, int16)
{
    if (mKeyDownTaken && mKeyDownTaken->first == key && mKeyDownTaken->second == keyCode) {
        mKeyDownTaken.reset();
        return kResultTrue;
    }
    EEditKey edit = EEditKey::Character;
    char ch = 0;
    return mDriver != nullptr && mDriver->EditOpen() && ViewRules::DecodeHostKey(key, keyCode, edit, ch)
               ? kResultTrue
               : kResultFalse;
}

tresult PLUGIN_API PlugViewBase::onWheel(float distance)
{
    if (mDriver == nullptr || !std::isfinite(distance) || distance == 0.f)
        return kResultFalse;
    return mDriver->PassWheel(distance) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API PlugViewBase::onFocus(TBool)
{
    return kResultOk;
}

} // namespace iplug::vst3
