#pragma once
// How an attached editor view runs: what calls its window's events, the
// idle callback and its frames, on which thread, and how the host's calls
// that reach the window (a new size, keys for an open edit, the wheel) get
// there. A view chooses its driver once, when it is attached, and stops it
// when it is removed; its methods then call the driver and never ask which
// one it is.
//
// Drivers whose callbacks come on the host's user-interface thread (the
// host's Linux run loop, the window's timers on Windows) hand the host's
// calls to the window at once (HostThreadDriver); the editor's own thread,
// where a Linux host offers no run loop, takes them at its next turn.

namespace iplug::igraphics {
enum class EEditKey;
}

namespace iplug::vst3 {

class ViewDriver {
public:
    // The view's side, which the driver calls on the thread it runs the
    // editor on: the host's user-interface thread or the editor's own.
    class Client {
    public:
        // The window's pending events.
        virtual void OnEvents() = 0;
        // Every idle interval (20 ms): the plug-in's queues into the displays.
        virtual void OnIdleTick() = 0;
        // Every frame interval: the dirty controls redrawn.
        virtual void OnFrameTick() = 0;
        // The window takes the drawing scale and the size in force.
        virtual void ApplySize() = 0;
        // A host's key or wheel for the window; true when it used it.
        virtual bool OnHostKey(igraphics::EEditKey key, char ch) = 0;
        virtual bool OnHostWheel(float distance, bool fine) = 0;
        // A menu or text entry is open.
        virtual bool IsEditOpen() const = 0;

    protected:
        ~Client() = default;
    };

    // Everything below on the host's user-interface thread.

    // No callback runs once this returns; a driver may be started again.
    virtual void Stop() noexcept = 0;
    // The callbacks come on the host's user-interface thread: host calls
    // made in them leave at once, and a host may answer one with removed()
    // or release() before it returns.
    virtual bool OnHostThread() const noexcept = 0;
    // The size or scale in force changed (Client::ApplySize, now or soon).
    virtual void SizeChanged() = 0;
    // A key for an open edit; true when it is taken.
    virtual bool PassKey(igraphics::EEditKey key, char ch) = 0;
    virtual bool EditOpen() const = 0;
    // The host's wheel over the control the pointer was last seen on; true
    // when it is taken.
    virtual bool PassWheel(float distance) = 0;

protected:
    ~ViewDriver() = default;
};

} // namespace iplug::vst3
