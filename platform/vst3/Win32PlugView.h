#pragma once
// The editor view a host embeds on Windows ("HWND"): the editor in a
// Win32Window, a child of the host's window (what every platform's view
// shares is PlugViewBase's).
//
// Driver: Windows hosts give a plug-in no run loop; the window's own timers
// (SetTimer) run on the host's user-interface thread, through its message
// loop: every 20 ms the idle callback, and at the context's frame rate (17
// ms for 60 frames per second, rounded so as never to exceed it) a frame of
// the dirty controls. The host's content scale factor is its per-monitor
// DPI.
//
// Threads: every IPlugView call, every window message and every timer on
// the host's user-interface thread; host calls made from them (edits, what
// the idle callback tells the host) leave on that thread straight away.

#include "platform/graphics/Win32Window.h"
#include "platform/vst3/HostThreadDriver.h"
#include "platform/vst3/PlugViewBase.h"

namespace iplug::vst3 {

class PluginInstance;

class Win32PlugView final : public PlugViewOn<igraphics::Win32Window>, private igraphics::Win32Window::Owner {
public:
    // Holds a reference to the instance. Starts with one reference.
    explicit Win32PlugView(PluginInstance& instance);

    // For tests and diagnostics: the window, an HWND (null when not attached).
    void* WindowHandle() const;

private:
    enum TimerId { kIdleTimer = 1, kFrameTimer = 2 };

    // The window's timers, started at attachment.
    class TimerDriver final : public HostThreadDriver {
    public:
        using HostThreadDriver::HostThreadDriver;
        // False, with no timer left running, when the window refuses one.
        bool Start(igraphics::Win32Window& window, int idleIntervalMs, int frameIntervalMs);
        void Stop() noexcept override;

    private:
        igraphics::Win32Window* mWindow = nullptr; // from Start to Stop
    };

    ~Win32PlugView() override;

    bool OpenWindow(void* parent, igraphics::IGraphics& graphics) override;
    bool StartDriver() override;

    // ViewDriver::Client: the window takes its messages through the host's
    // message loop, not from a driver.
    void OnEvents() override {}

    // Win32Window::Owner: a host may release the view while a message is
    // in hand, so each holds a reference.
    void MessageBegins() override;
    void MessageEnds() override;
    void OnTimer(int timerId) override;
    void OnSizeRequest(int width, int height) override;

    TimerDriver mTimerDriver{*this};
};

} // namespace iplug::vst3
