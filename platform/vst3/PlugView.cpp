#include "platform/vst3/PlugView.h"

#include "platform/framework/IPlugBase.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/XlibWindow.h"
#include "platform/vst3/EditorDelegate.h"
#include "platform/vst3/PluginInstance.h"
#include "platform/vst3/ViewFactory.h"
#include "platform/vst3/ViewRules.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace iplug::vst3 {

using namespace Steinberg;
using igraphics::EEditKey;

template <typename Interface>
tresult PLUGIN_API PlugView::Handler<Interface>::queryInterface(const TUID iid, void** obj)
{
    return QueryInterface(*this, iid, obj, {{static_cast<Interface*>(this), {FUnknown::iid, Interface::iid}}});
}

void PLUGIN_API PlugView::EventHandler::onFDIsSet(int)
{
    if (view->mMode == Mode::RunLoop)
        view->OnEvents();
}

void PLUGIN_API PlugView::IdleTimerHandler::onTimer()
{
    if (view->mMode == Mode::RunLoop)
        view->OnIdleTick();
}

void PLUGIN_API PlugView::FrameTimerHandler::onTimer()
{
    if (view->mMode == Mode::RunLoop)
        view->OnFrameTick();
}

Steinberg::IPlugView* CreatePlugView(PluginInstance& instance)
{
    return new PlugView(instance);
}

PlugView::PlugView(PluginInstance& instance)
    : mInstance(instance)
    , mShape(ViewRules::ShapeOf(instance.Plugin().GetConfig()))
{
    mInstance.addRef();
    mEventHandler.view = this;
    mIdleTimer.view = this;
    mFrameTimer.view = this;
    // A new view opens at the scale the last one closed with.
    mUserScale = mShape.Clamp(mInstance.LastEditorScale());
}

PlugView::~PlugView()
{
    // A host that forgot removed() still gets its window and idle back.
    Teardown();
    if (mFrame != nullptr)
        mFrame->release();
    if (mWakeFd >= 0)
        close(mWakeFd);
    mInstance.release();
}

// ---------------------------------------------------------------------------
// FUnknown

tresult PLUGIN_API PlugView::queryInterface(const TUID iid, void** obj)
{
    return QueryInterface(*this, iid, obj,
                          {{static_cast<IPlugView*>(this), {FUnknown::iid, IPlugView::iid}},
                           {static_cast<IPlugViewContentScaleSupport*>(this), {IPlugViewContentScaleSupport::iid}}});
}

uint32 PLUGIN_API PlugView::addRef()
{
    return mRefCount.AddRef();
}

uint32 PLUGIN_API PlugView::release()
{
    const uint32 count = mRefCount.Release();
    if (count == 0)
        delete this;
    return count;
}

// ---------------------------------------------------------------------------
// Size

float PlugView::DrawScale() const
{
    return mShape.Clamp(mUserScale * mContentScale);
}

tresult PLUGIN_API PlugView::getSize(ViewRect* size)
{
    if (size == nullptr)
        return kInvalidArgument;
    float scale = 1.f;
    {
        std::lock_guard lock(mSizeMutex);
        scale = DrawScale();
    }
    int width = 0, height = 0;
    ViewRules::SizeFor(mShape, scale, width, height);
    *size = ViewRect{0, 0, width, height};
    return kResultOk;
}

tresult PLUGIN_API PlugView::onSize(ViewRect* newSize)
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
    ScaleChanged();
    return kResultOk;
}

tresult PLUGIN_API PlugView::canResize()
{
    return kResultTrue;
}

tresult PLUGIN_API PlugView::checkSizeConstraint(ViewRect* rect)
{
    if (rect == nullptr)
        return kInvalidArgument;
    float current = 1.f;
    {
        std::lock_guard lock(mSizeMutex);
        current = DrawScale();
    }
    ViewRules::Constrain(mShape, *rect, current);
    return kResultTrue;
}

tresult PLUGIN_API PlugView::setContentScaleFactor(ScaleFactor factor)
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
    if (after == before || mMode == Mode::Detached)
        return kResultOk;
    ScaleChanged();
    if (mFrame != nullptr) {
        int w = 0, h = 0;
        ViewRules::SizeFor(mShape, after, w, h);
        ViewRect rect{0, 0, w, h};
        mFrame->resizeView(this, &rect);
    }
    return kResultOk;
}

void PlugView::ApplySize()
{
    float scale = 1.f;
    int width = 0, height = 0;
    {
        std::lock_guard lock(mSizeMutex);
        scale = DrawScale();
        width = mHostWidth;
        height = mHostHeight;
    }
    if (mWindow)
        mWindow->SetScale(scale, width, height);
}

void PlugView::ScaleChanged()
{
    if (mMode == Mode::RunLoop && mWindow) {
        ApplySize();
    } else if (mMode == Mode::OwnThread) {
        {
            std::lock_guard lock(mRequestMutex);
            mRequests.scaleChanged = true;
        }
        Wake();
    }
}

void PlugView::OnResizeDragged(int width, int height)
{
    // With a run loop we are on the host's thread and may ask it; it answers
    // with onSize. Otherwise (or when it refuses) the editor resizes itself.
    if (mMode == Mode::RunLoop && mFrame != nullptr) {
        ViewRect rect{0, 0, width, height};
        if (mFrame->resizeView(this, &rect) == kResultOk)
            return;
    }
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

tresult PLUGIN_API PlugView::isPlatformTypeSupported(FIDString type)
{
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API PlugView::attached(void* parent, FIDString type)
{
    IPlugBase::HostUiCall call = mInstance.UiCall(true);
    if (mMode != Mode::Detached || parent == nullptr || isPlatformTypeSupported(type) != kResultTrue)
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
        {
            std::lock_guard lock(mSizeMutex);
            graphics->SetScale(DrawScale());
        }
        if (plugin.mLayoutFunc)
            plugin.mLayoutFunc(graphics.get());
        auto window = std::make_unique<igraphics::XlibWindow>();
        // On Linux the parent's pointer-sized value is the window id itself.
        if (!window->Open(static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent)), *graphics))
            return kResultFalse;
        window->SetSizeRequest([this](int width, int height) { OnResizeDragged(width, height); });
        mDelegate = std::move(delegate);
        mGraphics = std::move(graphics);
        mWindow = std::move(window);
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
        if (RegisterWithRunLoop()) {
            mMode = Mode::RunLoop;
        } else {
            // Set before the thread starts: the thread reads it.
            mMode = Mode::OwnThread;
            if (!StartOwnThread()) {
                Teardown();
                return kResultFalse;
            }
        }
    } catch (...) {
        Teardown();
        return kResultFalse;
    }
    return kResultOk;
}

tresult PLUGIN_API PlugView::removed()
{
    IPlugBase::HostUiCall call = mInstance.UiCall(true);
    if (!mWindow || mTeardownPending)
        return kResultFalse;
    // Callbacks run on this thread only with the host's run loop.
    if (mMode == Mode::RunLoop && mCallbackDepth > 0) {
        mTeardownPending = true;
        return kResultOk;
    }
    Teardown();
    return kResultOk;
}

PlugView::CallbackScope::CallbackScope(PlugView& view)
    : mView(view)
    , mHoldsReference(view.mMode == Mode::RunLoop)
{
    if (mHoldsReference)
        mView.addRef();
    ++mView.mCallbackDepth;
}

PlugView::CallbackScope::~CallbackScope()
{
    PlugView& view = mView;
    const bool holds = mHoldsReference;
    if (--view.mCallbackDepth == 0 && view.mTeardownPending)
        view.Teardown();
    // Last: this may destroy the view.
    if (holds)
        view.release();
}

void PlugView::Teardown()
{
    if (mMode == Mode::RunLoop)
        UnregisterFromRunLoop();
    else if (mMode == Mode::OwnThread)
        StopOwnThread();
    // After the editor's thread is joined: it reads this.
    mTeardownPending = false;
    mMode = Mode::Detached;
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
    mEditOpen.store(false, std::memory_order_release);
    mKeyDownTaken.reset();
    std::lock_guard lock(mRequestMutex);
    mRequests = Requests{};
}

unsigned long PlugView::WindowId() const
{
    return mWindow ? mWindow->WindowId() : 0;
}

tresult PLUGIN_API PlugView::setFrame(IPlugFrame* frame)
{
    if (frame != nullptr)
        frame->addRef();
    if (mFrame != nullptr)
        mFrame->release();
    mFrame = frame;
    return kResultOk;
}

bool PlugView::RegisterWithRunLoop()
{
    if (mFrame == nullptr || !mWindow)
        return false;
    void* found = nullptr;
    if (mFrame->queryInterface(Linux::IRunLoop::iid.data(), &found) != kResultOk || found == nullptr)
        return false;
    mRunLoop = static_cast<Linux::IRunLoop*>(found);
    const int fd = mWindow->ConnectionFd();
    const bool events = fd >= 0 && mRunLoop->registerEventHandler(&mEventHandler, fd) == kResultOk;
    const bool idle = events && mRunLoop->registerTimer(&mIdleTimer, kIdleIntervalMs) == kResultOk;
    const bool frames = idle && mRunLoop->registerTimer(&mFrameTimer, static_cast<Linux::TimerInterval>(mFrameIntervalMs)) == kResultOk;
    if (frames)
        return true;
    if (idle)
        mRunLoop->unregisterTimer(&mIdleTimer);
    if (events)
        mRunLoop->unregisterEventHandler(&mEventHandler);
    mRunLoop->release();
    mRunLoop = nullptr;
    return false;
}

void PlugView::UnregisterFromRunLoop()
{
    if (mRunLoop == nullptr)
        return;
    mRunLoop->unregisterTimer(&mFrameTimer);
    mRunLoop->unregisterTimer(&mIdleTimer);
    mRunLoop->unregisterEventHandler(&mEventHandler);
    mRunLoop->release();
    mRunLoop = nullptr;
}

// ---------------------------------------------------------------------------
// The editor's own thread

bool PlugView::StartOwnThread()
{
    if (mWakeFd < 0)
        mWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (mWakeFd < 0)
        return false;
    mStopThread.store(false, std::memory_order_relaxed);
    try {
        // The window passes to the thread; the thread start orders our
        // writes to it before the thread's first use.
        mThread = std::thread([this] { RunOwnThread(); });
    } catch (...) {
        return false;
    }
    return true;
}

void PlugView::StopOwnThread()
{
    if (!mThread.joinable())
        return;
    // release: the thread sees the request once it reads the flag.
    mStopThread.store(true, std::memory_order_release);
    Wake();
    mThread.join();
}

void PlugView::Wake()
{
    if (mWakeFd < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(mWakeFd, &one, sizeof one);
}

void PlugView::RunOwnThread()
{
    using Clock = std::chrono::steady_clock;
    const auto idleInterval = std::chrono::milliseconds(kIdleIntervalMs);
    const auto frameInterval = std::chrono::milliseconds(mFrameIntervalMs);
    auto nextIdle = Clock::now() + idleInterval;
    auto nextFrame = Clock::now() + frameInterval;
    const int xfd = mWindow ? mWindow->ConnectionFd() : -1;
    while (!mStopThread.load(std::memory_order_acquire)) {
        const auto now = Clock::now();
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(nextIdle, nextFrame) - now);
        pollfd fds[2] = {{mWakeFd, POLLIN, 0}, {xfd, POLLIN, 0}};
        poll(fds, xfd >= 0 ? 2 : 1, static_cast<int>(std::clamp<long long>(wait.count(), 0, 1000)));
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = read(mWakeFd, &count, sizeof count);
        }
        if (mStopThread.load(std::memory_order_acquire))
            break;
        ApplyRequests();
        OnEvents();
        const auto after = Clock::now();
        if (after >= nextIdle) {
            OnIdleTick();
            nextIdle += idleInterval;
            if (nextIdle < after)
                nextIdle = after + idleInterval;
        }
        if (after >= nextFrame) {
            OnFrameTick();
            nextFrame += frameInterval;
            if (nextFrame < after)
                nextFrame = after + frameInterval;
        }
    }
}

void PlugView::ApplyRequests()
{
    Requests requests;
    {
        std::lock_guard lock(mRequestMutex);
        std::swap(requests, mRequests);
    }
    if (!mWindow)
        return;
    if (requests.scaleChanged)
        ApplySize();
    for (const auto& [key, ch] : requests.keys)
        mWindow->OnHostKey(key, ch);
    for (const auto& [distance, fine] : requests.wheel) {
        igraphics::IMouseMod mod;
        mod.S = fine;
        mWindow->OnHostWheel(distance, mod);
    }
    NoteEditState();
}

void PlugView::NoteEditState()
{
    // release: a host thread that reads it sees the window as we left it.
    mEditOpen.store(mWindow && mWindow->IsEditOpen(), std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Editor's thread: events, idle, frames

// On the host's run loop these are host calls on its UI thread: edits made
// in them and host calls the idle callback makes reach the host when they
// return (and recorded ones before). On the editor's own thread the scope
// does nothing and such calls wait for the host's next call.
IPlugBase::HostUiCall PlugView::UiCall()
{
    return mInstance.UiCall(mMode == Mode::RunLoop);
}

void PlugView::OnEvents()
{
    CallbackScope scope(*this);
    IPlugBase::HostUiCall call = UiCall();
    if (mWindow && !mTeardownPending) {
        mWindow->ProcessEvents();
        NoteEditState();
    }
}

void PlugView::OnIdleTick()
{
    CallbackScope scope(*this);
    IPlugBase::HostUiCall call = UiCall();
    if (!mTeardownPending)
        mInstance.RunIdleFromEditor();
}

void PlugView::OnFrameTick()
{
    CallbackScope scope(*this);
    IPlugBase::HostUiCall call = UiCall();
    if (!mWindow || !mGraphics || !mDelegate || mTeardownPending)
        return;
    // Events Xlib read while we drew wait in its queue, not on the socket.
    OnEvents();
    mDelegate->MarkChangedCaptions();
    mWindow->Redraw(true);
}

// ---------------------------------------------------------------------------
// Keys and the rest

bool PlugView::PassKey(EEditKey key, char ch)
{
    if (mMode == Mode::RunLoop) {
        const bool used = mWindow && mWindow->OnHostKey(key, ch);
        NoteEditState();
        return used;
    }
    if (mMode == Mode::OwnThread) {
        // The editor's thread handles it at its next turn; an open edit
        // takes every key we decode.
        if (!mEditOpen.load(std::memory_order_acquire))
            return false;
        {
            std::lock_guard lock(mRequestMutex);
            mRequests.keys.emplace_back(key, ch);
        }
        Wake();
        return true;
    }
    return false;
}

tresult PLUGIN_API PlugView::onKeyDown(char16 key, int16 keyCode, int16)
{
    EEditKey edit = EEditKey::Character;
    char ch = 0;
    if (!ViewRules::DecodeHostKey(key, keyCode, edit, ch) || !PassKey(edit, ch))
        return kResultFalse;
    // Its release belongs to us too, though the edit may be gone by then.
    mKeyDownTaken = {key, keyCode};
    return kResultTrue;
}

tresult PLUGIN_API PlugView::onKeyUp(char16 key, int16 keyCode, int16)
{
    if (mKeyDownTaken && mKeyDownTaken->first == key && mKeyDownTaken->second == keyCode) {
        mKeyDownTaken.reset();
        return kResultTrue;
    }
    EEditKey edit = EEditKey::Character;
    char ch = 0;
    const bool open = mMode == Mode::RunLoop ? mWindow && mWindow->IsEditOpen()
                                             : mEditOpen.load(std::memory_order_acquire);
    return open && ViewRules::DecodeHostKey(key, keyCode, edit, ch) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API PlugView::onWheel(float distance)
{
    // The host's wheel, where it takes the events itself: over the control
    // the pointer was last seen on.
    if (!std::isfinite(distance) || distance == 0.f)
        return kResultFalse;
    if (mMode == Mode::RunLoop) {
        CallbackScope scope(*this);
        IPlugBase::HostUiCall call = UiCall();
        return mWindow && !mTeardownPending && mWindow->OnHostWheel(distance, igraphics::IMouseMod{}) ? kResultTrue
                                                                                                       : kResultFalse;
    }
    if (mMode == Mode::OwnThread) {
        {
            std::lock_guard lock(mRequestMutex);
            mRequests.wheel.emplace_back(distance, false);
        }
        Wake();
        return kResultTrue;
    }
    return kResultFalse;
}

tresult PLUGIN_API PlugView::onFocus(TBool)
{
    return kResultOk;
}

} // namespace iplug::vst3
