/*
 * Hosts the editor in a child window on Windows and drives it from that window's timers.
 * OpenWindow has to succeed before StartDriver, which uses mWindow unchecked. Ticks then come back
 * through OnTimer, which sorts them into idle and frame work.
 */
#include "platform/vst3/Win32PlugView.h"

#include "platform/vst3/ViewFactory.h"

namespace iplug::vst3 {

using namespace Steinberg;

IPlugView* CreatePlugView(PluginInstance& instance)
{
    return new Win32PlugView(instance);
}

Win32PlugView::Win32PlugView(PluginInstance& instance)
    : PlugViewOn(instance, kPlatformTypeHWND)
{
}

Win32PlugView::~Win32PlugView()
{
    // A host that forgot removed() still gets its window and idle back.
    Teardown();
}

void* Win32PlugView::WindowHandle() const
{
    return mWindow ? mWindow->Handle() : nullptr;
}

bool Win32PlugView::OpenWindow(void* parent, igraphics::IGraphics& graphics)
{
    auto window = std::make_unique<igraphics::Win32Window>();
    // Kept in a local until it is open, so a failed Open destroys the new window and leaves
    // mWindow as it was.
    if (!window->Open(parent, graphics, *this))
        return false;
    mWindow = std::move(window);
    return true;
}

bool Win32PlugView::StartDriver()
{
    mDriver = &mTimerDriver;
    if (mTimerDriver.Start(*mWindow, kIdleIntervalMs, FrameIntervalMs()))
        return true;
    mDriver = nullptr;
    return false;
}

bool Win32PlugView::TimerDriver::Start(igraphics::Win32Window& window, int idleIntervalMs, int frameIntervalMs)
{
    if (!window.StartTimer(kIdleTimer, static_cast<unsigned>(idleIntervalMs)))
        return false;
    if (!window.StartTimer(kFrameTimer, static_cast<unsigned>(frameIntervalMs))) {
        window.StopTimer(kIdleTimer);
        return false;
    }
    // Recorded only once both timers run, so Stop after a failed Start, or a second Stop, does
    // nothing.
    mWindow = &window;
    return true;
}

void Win32PlugView::TimerDriver::Stop() noexcept
{
    if (mWindow == nullptr)
        return;
    mWindow->StopTimer(kFrameTimer);
    mWindow->StopTimer(kIdleTimer);
    mWindow = nullptr;
}

// ---------------------------------------------------------------------------
// Window messages and timers, on the host's user-interface thread

void Win32PlugView::MessageBegins()
{
    // The reference is taken before EnterCallback and dropped after LeaveCallback, so the view
    // outlives both calls.
    addRef();
    EnterCallback();
}

void Win32PlugView::MessageEnds()
{
    LeaveCallback();
    // Last: this may destroy the view.
    release();
}

void Win32PlugView::OnTimer(int timerId)
{
    if (timerId == kIdleTimer)
        OnIdleTick();
    else if (timerId == kFrameTimer)
        OnFrameTick();
}

void Win32PlugView::OnSizeRequest(int width, int height)
{
    OnResizeDragged(width, height);
}

} // namespace iplug::vst3
