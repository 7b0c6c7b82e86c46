#pragma once
// The editor's window on Windows: a child of a host's window (HWND), on the
// thread that opens it, which is the host's user-interface thread. Frames
// are drawn on our side into a FrameImage, exactly as the raster back end
// draws, whose pixels are a DIB section; the changed rectangles are
// invalidated and blitted from it in WM_PAINT, so the window never shows
// half a frame and never flickers (no background is erased under it).
//
// The window takes whatever size its owner gives it; the picture keeps its
// shape at the context's scale, centred, with the panel's colour around it.
//
// The pointer and keys go through WindowInput: the pointer is captured
// while a control holds it, leaving the window is tracked, and while an edit
// is open the window takes the keyboard focus for WM_KEYDOWN and WM_CHAR and
// hands it back when the edit closes.
//
// Timers are the window's own (SetTimer): Windows hosts give a plug-in no
// run loop, and WM_TIMER arrives on the window's thread through the host's
// message loop.
//
// The window class is registered with the first open window of the module
// and unregistered when the last one closes, so that a host may unload the
// module at any time no editor is open.
//
// Handles are passed as void* so that this header does not bring in
// <windows.h> and its macros.

#include "platform/graphics/IEditOverlayControl.h"
#include "platform/graphics/IMouseMod.h"

#include <memory>

namespace iplug::igraphics {

class FrameImage;
class IGraphics;

class Win32Window {
public:
    // What the window calls on its owner, on the window's thread.
    class Owner {
    public:
        // Around every message the window handles, timers included: what a
        // message leads to (a size request, an edit) may make the host close
        // the editor, and the owner then waits for MessageEnds. From
        // MessageEnds on the window may be gone.
        virtual void MessageBegins() = 0;
        virtual void MessageEnds() = 0;
        virtual void OnTimer(int timerId) = 0;
        // Window pixels the user dragged the corner resizer to (2:1, within
        // the scale limits). The window does not resize by itself.
        virtual void OnSizeRequest(int width, int height) = 0;

    protected:
        ~Owner() = default;
    };

    Win32Window();
    ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates a child of parent (an HWND) at the context's window size,
    // attaches the edit overlay to the context, becomes its back end and
    // draws the first frame. False, with nothing left open, when parent is
    // not a window. graphics and owner must stay alive until Close.
    bool Open(void* parent, IGraphics& graphics, Owner& owner);
    // Kills the timers, detaches from the context and destroys the window.
    void Close();
    bool IsOpen() const;

    // The window (an HWND); null when closed or destroyed under us.
    void* Handle() const;
    // A timer that calls the owner's OnTimer(timerId) every intervalMs.
    bool StartTimer(int timerId, unsigned intervalMs);
    void StopTimer(int timerId);
    // One frame: the dirty controls only, or everything; the changed pixels
    // reach the window before this returns.
    void Redraw(bool onlyDirty = true);
    // Sets the context's scale and makes the window width x height pixels
    // (0: the picture's size), then draws the whole window at once.
    void SetScale(float scale, int width = 0, int height = 0);
    // The window's size in pixels.
    int Width() const;
    int Height() const;
    // A key the host passed on; true when an open edit used it.
    bool OnHostKey(EEditKey key, char ch = 0);
    // The host's wheel, over the control the pointer was last seen on; true
    // when a control took it.
    bool OnHostWheel(float distance, const IMouseMod& mod);
    bool IsEditOpen() const;

    IEditOverlayControl* GetOverlay() const;
    // The image the window shows; null when closed.
    const FrameImage* GetFrameImage() const;
    // Whether the image's pixels are the DIB section the window blits from.
    bool DrawsIntoDibSection() const;
    // The host destroyed the window (its parent) under us.
    bool IsBroken() const;

    // Whether this module's window class is registered now (for tests).
    static bool ClassRegistered();

    // Defined beside the window procedure, which reaches it.
    struct Impl;

private:
    std::unique_ptr<Impl> mImpl;
};

} // namespace iplug::igraphics
