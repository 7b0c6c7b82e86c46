#pragma once
// The editor's window on Linux: a child of a host's X11 window, on an X
// connection of its own. Frames are drawn on our side into a FrameImage,
// exactly as the raster back end draws, and only the changed rectangles are
// put to the window (XlibPresenter: MIT-SHM where the server offers it,
// XPutImage otherwise); an exposure is answered from the same image. So the
// window never shows half a frame, the X server holds no font or glyph of
// ours, and what one editor's connection does (closing it included) cannot
// change another editor's picture.
//
// The window takes whatever size its owner gives it; the picture keeps its
// shape at the context's scale, centred, with the panel's colour around it.
//
// It also drives the context's controls: mouse presses, double-clicks (the
// second left press soon after the first on the same control), the wheel,
// drags and hovering (window pixels turned into base coordinates), the
// corner resizer's drag
// (which asks the owner for a new size, never resizes by itself), and the
// parameter edits that captions ask for, opened as an IEditOverlayControl
// inside the window.
//
// Every X request is made defensively: a parent that is not a window, or one
// the host destroys under us, makes Open fail or the window go quiet; errors
// of this connection never reach the host's error handler and never end the
// process, nor does a lost connection.
//
// Threads: the window belongs to one thread at a time (the one that opened
// it, or a thread it is handed to with a happens-before edge such as a
// thread start); nothing in it locks.

#include "platform/graphics/IEditOverlayControl.h"

#include <functional>
#include <memory>

namespace iplug::igraphics {

class FrameImage;
class IGraphics;

class XlibWindow {
public:
    // Window pixels the user dragged the corner resizer to, 2:1 and within
    // the context's scale limits.
    using SizeRequestFunc = std::function<void(int width, int height)>;

    XlibWindow();
    ~XlibWindow();
    XlibWindow(const XlibWindow&) = delete;
    XlibWindow& operator=(const XlibWindow&) = delete;

    // Connects to displayName (null: $DISPLAY), creates a child of parent at
    // the context's window size, attaches the edit overlay to the context and
    // becomes its back end, and draws the first frame. False, with nothing
    // left open, when there is no server or parent is not a window there.
    // graphics must stay alive until Close.
    bool Open(unsigned long parent, IGraphics& graphics, const char* displayName = nullptr);
    // Detaches from the context, destroys the window and closes the connection.
    void Close();
    bool IsOpen() const;

    // The connection's file descriptor, to wait on; -1 when closed.
    int ConnectionFd() const;
    unsigned long WindowId() const;
    // Handles every event the connection has queued (does not block).
    void ProcessEvents();
    // Waits until the server has handled every request sent so far (so that
    // another connection reads the window as drawn).
    void Sync();
    // One frame: the dirty controls only, or everything.
    void Redraw(bool onlyDirty = true);
    // Sets the context's scale and makes the window width x height pixels
    // (0: the picture's size), then draws the whole window at once.
    void SetScale(float scale, int width = 0, int height = 0);
    // The window's size in pixels.
    int Width() const;
    int Height() const;
    void SetSizeRequest(SizeRequestFunc request);
    // A key the host passed on; true when an open edit used it.
    bool OnHostKey(EEditKey key, char ch = 0);
    // A wheel turn the host passed on (no position: where the pointer was
    // last seen); true when a control there used it.
    bool OnHostWheel(float distance, const IMouseMod& mod);
    // Whether a menu or text entry is open. While one is, the window holds
    // the keyboard focus: through the embedder's XEmbed protocol where it
    // speaks it, else asked of the server (XSetInputFocus) and given back
    // to the window that had it once the edit closes.
    bool IsEditOpen() const;

    IEditOverlayControl* GetOverlay() const;
    // The image the window shows (its pixels, the picture's place); null
    // when closed.
    const FrameImage* GetFrameImage() const;
    // Whether frames reach the server through shared memory.
    bool PutsThroughSharedMemory() const;
    // X errors reported for this connection since Open.
    int ErrorCount() const;
    // The server went away or destroyed the window (its parent was destroyed).
    bool IsBroken() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace iplug::igraphics
