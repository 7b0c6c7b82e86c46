#pragma once
// The editor view a host embeds on Linux ("X11EmbedWindowID"): the editor in
// an XlibWindow, a child of the host's window on an X connection of its own
// (what every platform's view shares is PlugViewBase's).
//
// Drivers: where the host's IPlugFrame offers a run loop, RunLoopDriver
// registers the X connection's descriptor and the idle and frame timers
// with it, all on the host's user-interface thread; where it offers none,
// OwnThreadDriver runs the same on an editor thread of the view's own, and
// host calls that touch the window reach it through a small request box.
// The frame timer runs at the context's rate (17 ms for 60 frames per
// second, rounded so as never to exceed it).

#include "platform/vst3/OwnThreadDriver.h"
#include "platform/vst3/PlugViewBase.h"
#include "platform/vst3/RunLoopDriver.h"

namespace iplug::igraphics {
class XlibWindow;
}

namespace iplug::vst3 {

class PluginInstance;

class PlugView final : public PlugViewOn<igraphics::XlibWindow> {
public:
    // Holds a reference to the instance. Starts with one reference.
    explicit PlugView(PluginInstance& instance);

    // For tests and diagnostics: the window (0 when not attached) and
    // whether the editor runs on a thread of its own.
    unsigned long WindowId() const;
    bool RunsOwnThread() const { return mDriver == &mOwnThreadDriver; }

private:
    ~PlugView() override;

    bool OpenWindow(void* parent, igraphics::IGraphics& graphics) override;
    bool StartDriver() override;

    // ViewDriver::Client
    void OnEvents() override;
    void OnFrameTick() override;

    RunLoopDriver mRunLoopDriver{*this, *static_cast<Steinberg::IPlugView*>(this)};
    OwnThreadDriver mOwnThreadDriver{*this};
};

} // namespace iplug::vst3
