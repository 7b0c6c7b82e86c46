#include "platform/vst3/PlugView.h"

#include "platform/graphics/XlibWindow.h"
#include "platform/vst3/ViewFactory.h"

#include <cstdint>

namespace iplug::vst3 {

using namespace Steinberg;

IPlugView* CreatePlugView(PluginInstance& instance)
{
    return new PlugView(instance);
}

PlugView::PlugView(PluginInstance& instance)
    : PlugViewOn(instance, kPlatformTypeX11EmbedWindowID)
{
}

PlugView::~PlugView()
{
    // A host that forgot removed() still gets its window and idle back.
    Teardown();
}

unsigned long PlugView::WindowId() const
{
    return mWindow ? mWindow->WindowId() : 0;
}

bool PlugView::OpenWindow(void* parent, igraphics::IGraphics& graphics)
{
    auto window = std::make_unique<igraphics::XlibWindow>();
    // On Linux the parent's pointer-sized value is the window id itself.
    if (!window->Open(static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent)), graphics))
        return false;
    window->SetSizeRequest([this](int width, int height) { OnResizeDragged(width, height); });
    mWindow = std::move(window);
    return true;
}

bool PlugView::StartDriver()
{
    const int fd = mWindow->ConnectionFd();
    mDriver = &mRunLoopDriver;
    if (mRunLoopDriver.Start(Frame(), fd, kIdleIntervalMs, FrameIntervalMs()))
        return true;
    // Set before the thread starts: the thread reads it.
    mDriver = &mOwnThreadDriver;
    if (mOwnThreadDriver.Start(fd, kIdleIntervalMs, FrameIntervalMs()))
        return true;
    mDriver = nullptr;
    return false;
}

// ---------------------------------------------------------------------------
// The editor's thread

void PlugView::OnEvents()
{
    CallbackScope scope(*this);
    IPlugBase::HostUiCall call = UiCall();
    if (mWindow && !TeardownPending())
        mWindow->ProcessEvents();
}

void PlugView::OnFrameTick()
{
    CallbackScope scope(*this);
    // Events Xlib read while we drew wait in its queue, not on the socket.
    OnEvents();
    PlugViewOn::OnFrameTick();
}

} // namespace iplug::vst3
