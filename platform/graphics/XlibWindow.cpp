#include "platform/graphics/XlibWindow.h"

#include "platform/graphics/FrameImage.h"
#include "platform/graphics/ICaptionControl.h"
#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IGraphicsDelegate.h"
#include "platform/graphics/IPanelControl.h"
#include "platform/graphics/XlibPresenter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

// X11 last: its macros (None, Bool, Status) would clash with the layer's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace iplug::igraphics {
namespace {

// ---------------------------------------------------------------------------
// X errors. Xlib has one error handler and one I/O error handler per process,
// and their defaults end the process. While any of our connections is open
// our handlers are installed: the error handler
// counts errors of our connections and passes every other connection's error
// to the handler it replaced, so the host's own handling is unchanged. The
// handler runs inside Xlib on whichever thread made the failing request, so
// it reads the registry without a lock (acquire pairs with the release that
// filled a slot).

constexpr int kMaxConnections = 64;
std::array<std::atomic<Display*>, kMaxConnections> gConnections{};
std::array<std::atomic<int>, kMaxConnections> gErrorCounts{};
std::atomic<XErrorHandler> gPreviousHandler{nullptr};
std::atomic<XIOErrorHandler> gPreviousIOHandler{nullptr};
std::mutex gRegistryMutex; // guards registration and the handler swap
int gRegistered = 0;

int OnXError(Display* display, XErrorEvent* event) {
    for (int i = 0; i < kMaxConnections; ++i) {
        if (gConnections[std::size_t(i)].load(std::memory_order_acquire) == display) {
            gErrorCounts[std::size_t(i)].fetch_add(1, std::memory_order_relaxed);
            return 0;
        }
    }
    const XErrorHandler previous = gPreviousHandler.load(std::memory_order_acquire);
    return previous ? previous(display, event) : 0;
}

bool IsOurs(Display* display) {
    for (int i = 0; i < kMaxConnections; ++i)
        if (gConnections[std::size_t(i)].load(std::memory_order_acquire) == display) return true;
    return false;
}

// A broken connection: Xlib's default handler ends the process. For ours we
// return, and the connection's exit handler (OnConnectionLost) marks it
// lost; every other connection gets the handler we replaced.
int OnXIOError(Display* display) {
    if (IsOurs(display)) return 0;
    const XIOErrorHandler previous = gPreviousIOHandler.load(std::memory_order_acquire);
    return previous ? previous(display) : 0;
}

// The slot of the connection, or -1 when every slot is taken.
int RegisterConnection(Display* display) {
    std::lock_guard lock(gRegistryMutex);
    for (int i = 0; i < kMaxConnections; ++i) {
        auto& slot = gConnections[std::size_t(i)];
        if (slot.load(std::memory_order_relaxed) != nullptr) continue;
        gErrorCounts[std::size_t(i)].store(0, std::memory_order_relaxed);
        slot.store(display, std::memory_order_release);
        if (gRegistered++ == 0) {
            const XErrorHandler previous = XSetErrorHandler(OnXError);
            gPreviousHandler.store(previous == OnXError ? nullptr : previous, std::memory_order_release);
            const XIOErrorHandler previousIO = XSetIOErrorHandler(OnXIOError);
            gPreviousIOHandler.store(previousIO == OnXIOError ? nullptr : previousIO, std::memory_order_release);
        }
        return i;
    }
    return -1;
}

void UnregisterConnection(int slot) {
    if (slot < 0) return;
    std::lock_guard lock(gRegistryMutex);
    gConnections[std::size_t(slot)].store(nullptr, std::memory_order_release);
    if (--gRegistered == 0) {
        // Put back what we replaced, unless someone installed a handler over
        // ours since: theirs stays.
        const XErrorHandler current = XSetErrorHandler(gPreviousHandler.load(std::memory_order_acquire));
        if (current != OnXError) XSetErrorHandler(current);
        gPreviousHandler.store(nullptr, std::memory_order_release);
        const XIOErrorHandler currentIO = XSetIOErrorHandler(gPreviousIOHandler.load(std::memory_order_acquire));
        if (currentIO != OnXIOError) XSetIOErrorHandler(currentIO);
        gPreviousIOHandler.store(nullptr, std::memory_order_release);
    }
}

// A lost connection would otherwise end the process from inside Xlib.
void OnConnectionLost(Display*, void* userData) {
    static_cast<std::atomic<bool>*>(userData)->store(true, std::memory_order_relaxed);
}

// XEmbed messages (type _XEMBED, the message in data.l[1]).
constexpr long kXembedEmbeddedNotify = 0;
constexpr long kXembedFocusIn = 4;
constexpr long kXembedFocusOut = 5;
constexpr long kXembedRequestFocus = 3;
constexpr long kXembedFocusNext = 6;

// Two presses of the left button this close in time (ms) and space (window
// pixels) on the same control are a double-click.
constexpr Time kDoubleClickMs = 400;
constexpr int kDoubleClickSlop = 4;

IMouseMod ModFromState(unsigned state, unsigned button) {
    IMouseMod mod;
    mod.L = button == Button1 || (button == 0 && (state & Button1Mask));
    mod.R = button == Button3 || (button == 0 && (state & Button3Mask));
    mod.S = (state & ShiftMask) != 0;
    mod.C = (state & ControlMask) != 0;
    mod.A = (state & Mod1Mask) != 0;
    return mod;
}

} // namespace

struct XlibWindow::Impl {
    Display* display = nullptr;
    int slot = -1;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    int width = 0;   // window pixels
    int height = 0;
    IGraphics* graphics = nullptr;
    IEditOverlayControl* overlay = nullptr;
    // Frames are drawn into the image on our side and its changed
    // rectangles put to the window; the image goes before the presenter
    // whose memory it may use.
    std::unique_ptr<XlibPresenter> presenter;
    std::unique_ptr<FrameImage> frame;
    SizeRequestFunc sizeRequest;
    std::atomic<bool> connectionLost{false};
    bool windowGone = false;

    IControl* captured = nullptr;
    IControl* hovered = nullptr;
    bool resizing = false;
    float lastX = 0.f, lastY = 0.f; // base coordinates of the last pointer event
    // The last left press, for double-clicks.
    Time lastPressTime = 0;
    int lastPressX = 0, lastPressY = 0;
    IControl* lastPressed = nullptr;

    // Keyboard focus while an edit is open: through the embedder when it
    // speaks XEmbed (it told us so), else taken from the server and given
    // back to whoever had it.
    Atom xembedAtom = 0;
    Window embedder = 0;
    bool xembedFocused = false;  // the embedder gave us the focus
    bool focusTaken = false;     // we asked for it for the open edit
    Window previousFocus = 0;
    int previousRevert = 0;

    bool Usable() const { return display && !connectionLost.load(std::memory_order_relaxed); }
    bool Drawable() const { return Usable() && !windowGone && window != 0; }
    int Errors() const {
        return slot >= 0 ? gErrorCounts[std::size_t(slot)].load(std::memory_order_relaxed) : 0;
    }

    bool Open(unsigned long parent, IGraphics& g, const char* displayName);
    void Close();
    // One frame into the image (everything, or the dirty region), then
    // its changes to the window.
    void DrawFrame(bool onlyDirty);
    void Present();
    void PutRect(int x, int y, int w, int h);
    // Window pixels to base coordinates.
    float BaseX(int x) const;
    float BaseY(int y) const;
    void Handle(XEvent& event);
    void OnButtonPress(const XButtonEvent& e);
    void OnButtonRelease(const XButtonEvent& e);
    void OnMotion(const XMotionEvent& e);
    void OnKey(XKeyEvent& e);
    void OnWheel(const XButtonEvent& e);
    void OnClientMessage(const XClientMessageEvent& e);
    // Takes the focus while an edit is open and gives it back once it closes.
    void UpdateFocus();
    void SendXembed(long message);
    void SetHovered(IControl* control, float x, float y, const IMouseMod& mod);
    void OpenEdit(IControl& caller, int paramIdx);
    void Resize(int w, int h);
};

bool XlibWindow::Impl::Open(unsigned long parent, IGraphics& g, const char* displayName) {
    if (parent == 0) return false;
    display = XOpenDisplay(displayName);
    if (!display) return false;
    slot = RegisterConnection(display);
    if (slot < 0) {
        XCloseDisplay(display);
        display = nullptr;
        return false;
    }
    XSetIOErrorExitHandler(display, OnConnectionLost, &connectionLost);

    // Whether parent is a window at all: a bad id only raises an error,
    // which the sync brings in while we still know what caused it.
    XWindowAttributes parentAttributes{};
    const Status known = XGetWindowAttributes(display, Window(parent), &parentAttributes);
    XSync(display, False);
    if (!known || Errors() != 0 || !Usable()) {
        Close();
        return false;
    }

    graphics = &g;
    width = std::max(1, g.WindowWidth());
    height = std::max(1, g.WindowHeight());
    XSetWindowAttributes attributes{};
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                            EnterWindowMask | LeaveWindowMask | StructureNotifyMask;
    // No background: the server would clear to it before every exposure and
    // the window would flicker between that and our copy.
    attributes.background_pixmap = 0;
    window = XCreateWindow(display, Window(parent), 0, 0, unsigned(width), unsigned(height), 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWEventMask | CWBackPixmap, &attributes);
    XWindowAttributes own{};
    const Status created = window != 0 ? XGetWindowAttributes(display, window, &own) : 0;
    XSync(display, False);
    if (!created || Errors() != 0 || !Usable()) {
        Close();
        return false;
    }
    visual = own.visual;
    depth = own.depth;

    // Embedding hosts that speak XEmbed read this: version 0, mapped.
    xembedAtom = XInternAtom(display, "_XEMBED", False);
    const Atom xembedInfo = XInternAtom(display, "_XEMBED_INFO", False);
    const long info[2] = {0, 1};
    XChangeProperty(display, window, xembedInfo, xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    XMapWindow(display, window);

    presenter = std::make_unique<XlibPresenter>(
        display, window, visual, depth, [this] { return Errors(); }, [this] { return Usable(); });
    frame = std::make_unique<FrameImage>(presenter.get());
    if (!frame->Resize(width, height)) {
        Close();
        return false;
    }

    overlay = g.AttachControl(std::make_unique<IEditOverlayControl>(g.GetBounds()));
    g.SetBackend(&frame->Backend());
    g.SetParamEditHandler([this](IControl& caller, int paramIdx) { OpenEdit(caller, paramIdx); });
    g.SetAllControlsDirty();
    DrawFrame(false);
    XSync(display, False);
    if (Errors() != 0 || !Usable()) {
        Close();
        return false;
    }
    return true;
}

void XlibWindow::Impl::Close() {
    if (graphics) {
        if (frame && graphics->GetBackend() == &frame->Backend()) graphics->SetBackend(nullptr);
        graphics->SetParamEditHandler(nullptr);
        if (overlay) overlay->Cancel();
    }
    if (focusTaken && Usable() && !windowGone) {
        // The edit closes with the window: the focus goes back first.
        if (overlay) overlay->Cancel();
        UpdateFocus();
    }
    graphics = nullptr;
    overlay = nullptr;
    captured = hovered = lastPressed = nullptr;
    resizing = false;
    embedder = 0;
    xembedFocused = focusTaken = false;
    previousFocus = 0;
    frame.reset();
    presenter.reset();
    if (display) {
        if (window != 0 && !windowGone && Usable()) XDestroyWindow(display, window);
        if (Usable()) XSync(display, False);
        XCloseDisplay(display);
    }
    // Only now: closing may still bring in errors of this connection.
    UnregisterConnection(slot);
    slot = -1;
    display = nullptr;
    window = 0;
    windowGone = false;
    width = height = 0;
}

void XlibWindow::Impl::DrawFrame(bool onlyDirty) {
    if (!graphics || !frame || !Drawable()) return;
    // The server may still be reading the shared pixels of the last put.
    presenter->WaitForPuts();
    // Where the window is not of the picture's shape, the panel's colour
    // fills the rest.
    const IPanelControl* panel = graphics->GetBackgroundControl();
    frame->SetMarginColor(panel ? panel->GetColor() : IColor(255, 0, 0, 0));
    graphics->Draw(onlyDirty);
    Present();
}

void XlibWindow::Impl::Present() {
    if (!frame || !presenter || !Drawable() || !frame->HasChanges()) return;
    const std::vector<PixelRect> changes = frame->TakeChanges();
    presenter->Put(*frame, changes);
    XFlush(display);
}

void XlibWindow::Impl::PutRect(int x, int y, int w, int h) {
    if (!frame || !presenter || !Drawable() || !frame->Data()) return;
    const PixelRect rect{x, y, w, h};
    presenter->Put(*frame, std::span<const PixelRect>(&rect, 1));
    XFlush(display);
}

float XlibWindow::Impl::BaseX(int x) const {
    const int origin = frame ? frame->PictureRect().x : 0;
    return float(x - origin) / graphics->GetDrawScale();
}

float XlibWindow::Impl::BaseY(int y) const {
    const int origin = frame ? frame->PictureRect().y : 0;
    return float(y - origin) / graphics->GetDrawScale();
}

void XlibWindow::Impl::Resize(int w, int h) {
    if (!Usable() || w <= 0 || h <= 0) return;
    const bool sized = w != width || h != height;
    if (sized) {
        width = w;
        height = h;
        if (Drawable()) XResizeWindow(display, window, unsigned(w), unsigned(h));
        if (frame) {
            presenter->WaitForPuts();
            frame->Resize(w, h);
        }
    }
    // At once, so that no part of the window shows an old frame or nothing
    // (a new scale has made everything dirty).
    if (graphics && (sized || graphics->IsDirty())) {
        graphics->SetAllControlsDirty();
        DrawFrame(false);
    }
}

void XlibWindow::Impl::Handle(XEvent& event) {
    if (event.xany.window != window) return;
    switch (event.type) {
    case Expose:
        if (frame && frame->Data()) PutRect(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
        else if (graphics) graphics->SetAllControlsDirty();
        break;
    case ButtonPress: OnButtonPress(event.xbutton); break;
    case ButtonRelease: OnButtonRelease(event.xbutton); break;
    case MotionNotify: {
        // Only the newest position matters.
        while (XCheckTypedWindowEvent(display, window, MotionNotify, &event)) {}
        OnMotion(event.xmotion);
        break;
    }
    case LeaveNotify:
        if (!captured) SetHovered(nullptr, 0.f, 0.f, IMouseMod{});
        break;
    case KeyPress: OnKey(event.xkey); break;
    case ClientMessage: OnClientMessage(event.xclient); break;
    case DestroyNotify:
        if (event.xdestroywindow.window == window) windowGone = true;
        break;
    default: break;
    }
}

void XlibWindow::Impl::OnButtonPress(const XButtonEvent& e) {
    if (!graphics) return;
    if (e.button == Button4 || e.button == Button5) {
        OnWheel(e);
        return;
    }
    if (e.button != Button1 && e.button != Button3) return;
    const float x = BaseX(e.x), y = BaseY(e.y);
    const IMouseMod mod = ModFromState(e.state, e.button);
    lastX = x;
    lastY = y;
    // The second press of a double-click goes to the control the first one
    // reached, even when that press opened an edit over it: the edit goes.
    if (e.button == Button1) {
        // Beneath an edit the first press opened.
        if (overlay) overlay->SetIgnoreMouse(true);
        IControl* under = graphics->GetMouseControl(x, y);
        if (overlay) overlay->SetIgnoreMouse(false);
        // A time of 0 (CurrentTime, a made-up event) says nothing of when.
        const bool twice = under && under == lastPressed && e.time != 0 && lastPressTime != 0 &&
                           e.time - lastPressTime <= kDoubleClickMs &&
                           std::abs(e.x - lastPressX) <= kDoubleClickSlop &&
                           std::abs(e.y - lastPressY) <= kDoubleClickSlop;
        lastPressed = twice ? nullptr : under;
        lastPressTime = e.time;
        lastPressX = e.x;
        lastPressY = e.y;
        if (twice) {
            if (overlay && overlay->IsOpen()) overlay->Cancel();
            captured = under;
            resizing = under == graphics->GetCornerResizer();
            under->OnMouseDblClick(x, y, mod);
            UpdateFocus();
            return;
        }
    }
    if (overlay && overlay->IsOpen()) {
        // A click beside an open edit only closes it.
        if (overlay->GetRECT().Contains(x, y)) overlay->OnMouseDown(x, y, mod);
        else overlay->Cancel();
        return;
    }
    IControl* control = graphics->GetMouseControl(x, y);
    if (!control) return;
    captured = control;
    resizing = control == graphics->GetCornerResizer() && mod.L;
    control->OnMouseDown(x, y, mod);
}

void XlibWindow::Impl::OnButtonRelease(const XButtonEvent& e) {
    if (!graphics || !captured || (e.button != Button1 && e.button != Button3)) return;
    const float x = BaseX(e.x), y = BaseY(e.y);
    IControl* control = captured;
    captured = nullptr;
    resizing = false;
    control->OnMouseUp(x, y, ModFromState(e.state, e.button));
    // The pointer may have left the control while it was held.
    SetHovered(graphics->GetMouseControl(x, y), x, y, ModFromState(e.state, 0));
}

void XlibWindow::Impl::OnMotion(const XMotionEvent& e) {
    if (!graphics) return;
    const float x = BaseX(e.x), y = BaseY(e.y);
    const IMouseMod mod = ModFromState(e.state, 0);
    const float dx = x - lastX, dy = y - lastY;
    lastX = x;
    lastY = y;
    if (captured) {
        if (resizing && sizeRequest) {
            // The pointer is the new bottom-right corner; the larger of the
            // two proportions keeps the corner under it, 2:1 kept.
            const PixelRect picture = frame ? frame->PictureRect() : PixelRect{};
            const double proposed = std::max(double(e.x - picture.x) / graphics->Width(),
                                             double(e.y - picture.y) / graphics->Height());
            const double s = std::clamp(proposed, double(kMinScale), double(kMaxScale));
            const int w = int(std::lround(graphics->Width() * s));
            const int h = int(std::lround(graphics->Height() * s));
            if (w != width || h != height) sizeRequest(w, h);
        }
        if (captured) captured->OnMouseDrag(x, y, dx, dy, mod);
        return;
    }
    IControl* control = nullptr;
    if (overlay && overlay->IsOpen()) control = overlay->GetRECT().Contains(x, y) ? overlay : nullptr;
    else control = graphics->GetMouseControl(x, y);
    SetHovered(control, x, y, mod);
    if (control) control->OnMouseOver(x, y, mod);
}

void XlibWindow::Impl::OnWheel(const XButtonEvent& e) {
    // Not while an edit is open: it has the user's attention.
    if (overlay && overlay->IsOpen()) return;
    const float x = BaseX(e.x), y = BaseY(e.y);
    if (IControl* control = graphics->GetMouseControl(x, y))
        control->OnMouseWheel(x, y, ModFromState(e.state, 0), e.button == Button4 ? 1.f : -1.f);
}

void XlibWindow::Impl::OnClientMessage(const XClientMessageEvent& e) {
    if (e.message_type != xembedAtom || xembedAtom == 0 || e.format != 32) return;
    switch (e.data.l[1]) {
    case kXembedEmbeddedNotify: embedder = Window(e.data.l[3]); break;
    case kXembedFocusIn: xembedFocused = true; break;
    case kXembedFocusOut: xembedFocused = false; break;
    default: break;
    }
}

void XlibWindow::Impl::SendXembed(long message) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = embedder;
    event.xclient.message_type = xembedAtom;
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = message;
    XSendEvent(display, embedder, False, NoEventMask, &event);
    XFlush(display);
}

void XlibWindow::Impl::UpdateFocus() {
    if (!Drawable()) return;
    const bool editing = overlay && overlay->IsOpen();
    if (editing == focusTaken) return;
    focusTaken = editing;
    if (embedder != 0) {
        // The embedder keeps the server's focus and passes keys on to us.
        if (editing) SendXembed(kXembedRequestFocus);
        else if (xembedFocused) SendXembed(kXembedFocusNext);
        return;
    }
    if (editing) {
        XGetInputFocus(display, &previousFocus, &previousRevert);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    } else {
        // Back to whoever had it, unless it has moved on since.
        Window current = 0;
        int revert = 0;
        XGetInputFocus(display, &current, &revert);
        if (current == window && previousFocus != window)
            XSetInputFocus(display, previousFocus, previousRevert, CurrentTime);
        previousFocus = 0;
    }
    XFlush(display);
}

void XlibWindow::Impl::SetHovered(IControl* control, float, float, const IMouseMod&) {
    if (control == hovered) return;
    if (hovered) hovered->OnMouseOut();
    hovered = control;
}

void XlibWindow::Impl::OnKey(XKeyEvent& e) {
    if (!overlay || !overlay->IsOpen()) return;
    char text[8] = {};
    KeySym keysym = 0;
    const int n = XLookupString(&e, text, int(sizeof text), &keysym, nullptr);
    switch (keysym) {
    case XK_Return:
    case XK_KP_Enter: overlay->OnKey(EEditKey::Enter); return;
    case XK_Escape: overlay->OnKey(EEditKey::Escape); return;
    case XK_BackSpace: overlay->OnKey(EEditKey::Backspace); return;
    case XK_Delete:
    case XK_KP_Delete: overlay->OnKey(EEditKey::Delete); return;
    case XK_Left:
    case XK_KP_Left: overlay->OnKey(EEditKey::Left); return;
    case XK_Right:
    case XK_KP_Right: overlay->OnKey(EEditKey::Right); return;
    case XK_Home:
    case XK_KP_Home: overlay->OnKey(EEditKey::Home); return;
    case XK_End:
    case XK_KP_End: overlay->OnKey(EEditKey::End); return;
    case XK_Up:
    case XK_KP_Up: overlay->OnKey(EEditKey::Up); return;
    case XK_Down:
    case XK_KP_Down: overlay->OnKey(EEditKey::Down); return;
    default: break;
    }
    if (n == 1) overlay->OnKey(EEditKey::Character, text[0]);
}

void XlibWindow::Impl::OpenEdit(IControl& caller, int paramIdx) {
    if (!graphics || !overlay) return;
    IGraphicsDelegate* delegate = graphics->GetDelegate();
    if (!delegate || paramIdx < 0 || paramIdx >= delegate->NParams()) return;
    // The caller's own style, so the edit looks like what it replaces.
    IText style;
    if (const auto* text = dynamic_cast<const ITextControl*>(&caller)) style = text->GetText();
    if (hovered) {
        hovered->OnMouseOut();
        hovered = nullptr;
    }
    if (delegate->IsParamList(paramIdx)) {
        std::vector<std::string> items = delegate->GetParamListTexts(paramIdx);
        const std::string current = delegate->GetParamDisplayText(paramIdx);
        const auto found = std::find(items.begin(), items.end(), current);
        const int selected = found == items.end() ? -1 : int(found - items.begin());
        overlay->OpenMenu(caller.GetRECT(), paramIdx, std::move(items), selected, style);
    } else {
        overlay->OpenTextEntry(caller.GetRECT(), paramIdx, delegate->GetParamDisplayText(paramIdx), style);
    }
    UpdateFocus();
}

// ---------------------------------------------------------------------------

XlibWindow::XlibWindow() : mImpl(std::make_unique<Impl>()) {}
XlibWindow::~XlibWindow() { Close(); }

bool XlibWindow::Open(unsigned long parent, IGraphics& graphics, const char* displayName) {
    Close();
    return mImpl->Open(parent, graphics, displayName);
}

void XlibWindow::Close() { mImpl->Close(); }
bool XlibWindow::IsOpen() const { return mImpl->display != nullptr; }
int XlibWindow::ConnectionFd() const { return mImpl->Usable() ? ConnectionNumber(mImpl->display) : -1; }
unsigned long XlibWindow::WindowId() const { return mImpl->window; }

void XlibWindow::ProcessEvents() {
    Impl& w = *mImpl;
    if (!w.Usable()) return;
    while (w.Usable() && XPending(w.display) > 0) {
        XEvent event{};
        XNextEvent(w.display, &event);
        w.Handle(event);
    }
    // An edit may have closed (a key, a click beside it).
    w.UpdateFocus();
    if (w.Usable()) XFlush(w.display);
}

void XlibWindow::Sync() {
    if (mImpl->Usable()) XSync(mImpl->display, False);
}

void XlibWindow::Redraw(bool onlyDirty) {
    Impl& w = *mImpl;
    if (!w.Drawable() || !w.graphics) return;
    w.DrawFrame(onlyDirty);
}

void XlibWindow::SetScale(float scale, int width, int height) {
    Impl& w = *mImpl;
    if (!w.graphics) return;
    w.graphics->SetScale(scale);
    w.Resize(width > 0 ? width : w.graphics->WindowWidth(), height > 0 ? height : w.graphics->WindowHeight());
}

int XlibWindow::Width() const { return mImpl->width; }
int XlibWindow::Height() const { return mImpl->height; }
const FrameImage* XlibWindow::GetFrameImage() const { return mImpl->frame.get(); }

bool XlibWindow::PutsThroughSharedMemory() const {
    return mImpl->presenter && mImpl->presenter->GetPath() == XlibPresenter::Path::SharedMemory;
}

void XlibWindow::SetSizeRequest(SizeRequestFunc request) { mImpl->sizeRequest = std::move(request); }

bool XlibWindow::OnHostKey(EEditKey key, char ch) {
    IEditOverlayControl* overlay = mImpl->overlay;
    const bool used = overlay && overlay->IsOpen() && overlay->OnKey(key, ch);
    mImpl->UpdateFocus();
    return used;
}

bool XlibWindow::OnHostWheel(float distance, const IMouseMod& mod) {
    Impl& w = *mImpl;
    if (!w.graphics || (w.overlay && w.overlay->IsOpen()) || !(distance != 0.f) || !std::isfinite(distance))
        return false;
    // The host says nothing of where: the control the pointer was last over.
    IControl* control = w.graphics->GetMouseControl(w.lastX, w.lastY);
    return control && control->OnMouseWheel(w.lastX, w.lastY, mod, distance > 0.f ? 1.f : -1.f);
}

bool XlibWindow::IsEditOpen() const { return mImpl->overlay && mImpl->overlay->IsOpen(); }

IEditOverlayControl* XlibWindow::GetOverlay() const { return mImpl->overlay; }
int XlibWindow::ErrorCount() const { return mImpl->Errors(); }
bool XlibWindow::IsBroken() const { return mImpl->display && (!mImpl->Usable() || mImpl->windowGone); }

} // namespace iplug::igraphics
