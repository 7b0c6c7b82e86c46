#include "platform/graphics/Win32Window.h"

#include "platform/graphics/FrameImage.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IPanelControl.h"
#include "platform/graphics/IPixelStorage.h"
#include "platform/graphics/WindowInput.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/Win32.h"

#include <windowsx.h>

namespace iplug::igraphics {
namespace {

constexpr wchar_t kClassName[] = L"SpectrineEditorWindow";

// ---------------------------------------------------------------------------
// The window class: one per module, registered while any window is open.

std::mutex gClassMutex; // guards gOpenWindows and the class's registration
int gOpenWindows = 0;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// This module (the plug-in's DLL, or the program it is linked into): the
// class belongs to it, so two modules' classes never meet.
HINSTANCE ModuleInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&WindowProc), &module);
    return module;
}

bool AcquireClass() {
    std::lock_guard lock(gClassMutex);
    if (gOpenWindows == 0) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        // No CS_HREDRAW/CS_VREDRAW: a resize repaints only what is new.
        // Windows tells double-clicks itself (WM_LBUTTONDBLCLK).
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = ModuleInstance();
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        // No background brush: nothing is erased under our picture.
        wc.hbrBackground = nullptr;
        wc.lpszClassName = kClassName;
        if (RegisterClassExW(&wc) == 0) return false;
    }
    ++gOpenWindows;
    return true;
}

void ReleaseClass() {
    std::lock_guard lock(gClassMutex);
    if (gOpenWindows > 0 && --gOpenWindows == 0) UnregisterClassW(kClassName, ModuleInstance());
}

IMouseMod ModFromKeys(WPARAM keys) {
    IMouseMod mod;
    mod.L = (keys & MK_LBUTTON) != 0;
    mod.R = (keys & MK_RBUTTON) != 0;
    mod.S = (keys & MK_SHIFT) != 0;
    mod.C = (keys & MK_CONTROL) != 0;
    mod.A = GetKeyState(VK_MENU) < 0;
    return mod;
}

// The image's pixels as a top-down 32-bit DIB section, selected into a
// memory DC of its own, so WM_PAINT is one BitBlt and a frame copies
// nothing on its way to the window.
class DibSection final : public IPixelStorage {
public:
    ~DibSection() override { ReleasePixels(); }

    unsigned char* AllocatePixels(int width, int height, int& stride) override {
        ReleasePixels();
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // top-down, as Cairo's rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32; // Cairo's 0xAARRGGBB words; alpha unused
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        mDc = CreateCompatibleDC(nullptr);
        mBitmap = mDc ? CreateDIBSection(mDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
        if (mBitmap == nullptr || bits == nullptr) {
            ReleasePixels();
            return nullptr;
        }
        mOld = SelectObject(mDc, mBitmap);
        // 32-bit rows need no padding.
        stride = 4 * width;
        return static_cast<unsigned char*>(bits);
    }

    void ReleasePixels() override {
        if (mDc && mOld) SelectObject(mDc, mOld);
        if (mBitmap) DeleteObject(mBitmap);
        if (mDc) DeleteDC(mDc);
        mDc = nullptr;
        mBitmap = nullptr;
        mOld = nullptr;
    }

    HDC Dc() const { return mDc; }

private:
    HDC mDc = nullptr;
    HBITMAP mBitmap = nullptr;
    HGDIOBJ mOld = nullptr;
};

} // namespace

struct Win32Window::Impl {
    HWND hwnd = nullptr;
    bool classHeld = false;
    bool windowGone = false;
    bool trackingLeave = false;
    HWND focusBefore = nullptr; // who had the keyboard before an edit took it
    bool focusTaken = false;
    int width = 0; // window pixels
    int height = 0;
    IGraphics* graphics = nullptr;
    Owner* owner = nullptr;
    // The image before the storage it may live in goes.
    std::unique_ptr<DibSection> dib;
    std::unique_ptr<FrameImage> frame;
    WindowInput input;

    bool Open(HWND parent, IGraphics& g, Owner& o);
    void Close();
    bool Usable() const { return hwnd != nullptr && !windowGone; }
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void DrawFrame(bool onlyDirty);
    void Paint(HDC dc, const RECT& area);
    void Resize(int w, int h);
    void OnPointer(UINT message, WPARAM wParam, LPARAM lParam);
    bool OnKeyDown(WPARAM key);
    // After anything that may open or close an edit.
    void FollowEditFocus();
};

namespace {

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* impl = reinterpret_cast<Win32Window::Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (impl == nullptr || impl->hwnd != hwnd) return DefWindowProcW(hwnd, message, wParam, lParam);
    Win32Window::Owner* owner = impl->owner;
    owner->MessageBegins();
    const LRESULT result = impl->Handle(message, wParam, lParam);
    // Last: the owner may close the window here, impl with it.
    owner->MessageEnds();
    return result;
}

} // namespace

bool Win32Window::Impl::Open(HWND parent, IGraphics& g, Owner& o) {
    if (parent == nullptr || !IsWindow(parent)) return false;
    if (!AcquireClass()) return false;
    classHeld = true;
    width = std::max(1, g.WindowWidth());
    height = std::max(1, g.WindowHeight());
    // Hidden until the first frame is drawn, so it never shows an empty window.
    hwnd = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, width, height,
                           parent, nullptr, ModuleInstance(), nullptr);
    dib = std::make_unique<DibSection>();
    frame = std::make_unique<FrameImage>(dib.get());
    if (hwnd == nullptr || !frame->Resize(width, height)) {
        Close();
        return false;
    }
    graphics = &g;
    owner = &o;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    input.Attach(g, frame.get());
    input.SetSizeRequest([this](int w, int h) {
        if (owner) owner->OnSizeRequest(w, h);
    });
    g.SetBackend(&frame->Backend());
    g.SetAllControlsDirty();
    DrawFrame(false);
    ShowWindow(hwnd, SW_SHOWNA);
    UpdateWindow(hwnd);
    return true;
}

void Win32Window::Impl::Close() {
    if (graphics && frame && graphics->GetBackend() == &frame->Backend()) graphics->SetBackend(nullptr);
    input.Detach();
    if (hwnd != nullptr) {
        // Messages from here on (WM_DESTROY among them) are not ours.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (!windowGone) {
            if (GetCapture() == hwnd) ReleaseCapture();
            if (focusTaken && GetFocus() == hwnd && focusBefore != nullptr && IsWindow(focusBefore))
                SetFocus(focusBefore);
            // Its timers go with it.
            DestroyWindow(hwnd);
        }
    }
    frame.reset();
    dib.reset();
    hwnd = nullptr;
    graphics = nullptr;
    owner = nullptr;
    windowGone = trackingLeave = focusTaken = false;
    focusBefore = nullptr;
    width = height = 0;
    if (classHeld) ReleaseClass();
    classHeld = false;
}

void Win32Window::Impl::DrawFrame(bool onlyDirty) {
    if (!graphics || !frame || !Usable()) return;
    // Where the window is not of the picture's shape, the panel's colour
    // fills the rest.
    const IPanelControl* panel = graphics->GetBackgroundControl();
    frame->SetMarginColor(panel ? panel->GetColor() : IColor(255, 0, 0, 0));
    graphics->Draw(onlyDirty);
    if (!frame->HasChanges()) return;
    for (const PixelRect& r : frame->TakeChanges()) {
        const RECT area{r.x, r.y, r.x + r.w, r.y + r.h};
        InvalidateRect(hwnd, &area, FALSE);
    }
    // Put now, not at the host's next idle moment.
    UpdateWindow(hwnd);
}

void Win32Window::Impl::Paint(HDC dc, const RECT& area) {
    if (!frame || frame->Data() == nullptr) return;
    const int left = std::max(0, int(area.left)), top = std::max(0, int(area.top));
    const int right = std::min(frame->Width(), int(area.right));
    const int bottom = std::min(frame->Height(), int(area.bottom));
    if (right <= left || bottom <= top) return;
    if (frame->UsesStorage() && dib && dib->Dc() != nullptr) {
        GdiFlush();
        BitBlt(dc, left, top, right - left, bottom - top, dib->Dc(), left, top, SRCCOPY);
        return;
    }
    // The image's own memory (no DIB section could be had): the band of
    // rows to put, as a top-down DIB of its own whose first row is the
    // band's top, so there is no doubt where the source origin lies.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = frame->Stride() / 4;
    info.bmiHeader.biHeight = -(bottom - top);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const unsigned char* band = frame->Data() + std::size_t(top) * std::size_t(frame->Stride());
    SetDIBitsToDevice(dc, left, top, DWORD(right - left), DWORD(bottom - top), left, 0, 0, UINT(bottom - top), band,
                      &info, DIB_RGB_COLORS);
}

void Win32Window::Impl::Resize(int w, int h) {
    if (!Usable() || w <= 0 || h <= 0) return;
    const bool sized = w != width || h != height;
    if (sized) {
        width = w;
        height = h;
        SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (frame) frame->Resize(w, h);
    }
    // At once, so that no part of the window shows an old frame or nothing
    // (a new scale has made everything dirty).
    if (graphics && (sized || graphics->IsDirty())) {
        graphics->SetAllControlsDirty();
        DrawFrame(false);
    }
}

void Win32Window::Impl::OnPointer(UINT message, WPARAM wParam, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    IMouseMod mod = ModFromKeys(wParam);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // The button that went down, alone.
        mod.L = message == WM_LBUTTONDOWN;
        mod.R = message == WM_RBUTTONDOWN;
        if (input.ButtonDown(x, y, mod)) SetCapture(hwnd);
        break;
    case WM_LBUTTONDBLCLK:
        mod.L = true;
        mod.R = false;
        if (input.DoubleClick(x, y, mod)) SetCapture(hwnd);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        mod.L = message == WM_LBUTTONUP;
        mod.R = message == WM_RBUTTONUP;
        if (input.Holding()) {
            input.ButtonUp(x, y, mod);
            // Released after the control let go: WM_CAPTURECHANGED then
            // finds nothing held.
            if (GetCapture() == hwnd) ReleaseCapture();
        }
        break;
    case WM_MOUSEMOVE:
        if (!trackingLeave) {
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof track;
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = hwnd;
            trackingLeave = TrackMouseEvent(&track) != FALSE;
        }
        input.Move(x, y, mod);
        break;
    default: break;
    }
}

bool Win32Window::Impl::OnKeyDown(WPARAM key) {
    switch (key) {
    case VK_RETURN: return input.Key(EEditKey::Enter);
    case VK_ESCAPE: return input.Key(EEditKey::Escape);
    case VK_BACK: return input.Key(EEditKey::Backspace);
    case VK_DELETE: return input.Key(EEditKey::Delete);
    case VK_LEFT: return input.Key(EEditKey::Left);
    case VK_RIGHT: return input.Key(EEditKey::Right);
    case VK_HOME: return input.Key(EEditKey::Home);
    case VK_END: return input.Key(EEditKey::End);
    case VK_UP: return input.Key(EEditKey::Up);
    case VK_DOWN: return input.Key(EEditKey::Down);
    default: return false;
    }
}

void Win32Window::Impl::FollowEditFocus() {
    if (!Usable()) return;
    const IEditOverlayControl* overlay = input.Overlay();
    const bool open = overlay && overlay->IsOpen();
    if (open && !focusTaken) {
        focusTaken = true;
        focusBefore = SetFocus(hwnd);
    } else if (!open && focusTaken) {
        focusTaken = false;
        if (GetFocus() == hwnd && focusBefore != nullptr && IsWindow(focusBefore)) SetFocus(focusBefore);
        focusBefore = nullptr;
    }
}

LRESULT Win32Window::Impl::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        // Our picture covers every pixel.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc != nullptr) Paint(dc, ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        const RECT all{0, 0, width, height};
        Paint(reinterpret_cast<HDC>(wParam), all);
        return 0;
    }
    case WM_TIMER:
        if (owner) owner->OnTimer(int(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
        OnPointer(message, wParam, lParam);
        FollowEditFocus();
        return 0;
    case WM_MOUSEWHEEL: {
        // Screen coordinates, and WHEEL_DELTA a notch.
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &at);
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        if (delta != 0 && input.Wheel(int(at.x), int(at.y), ModFromKeys(GET_KEYSTATE_WPARAM(wParam)), float(delta)))
            return 0;
        break;
    }
    case WM_MOUSELEAVE:
        trackingLeave = false;
        input.Leave();
        return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd) input.CaptureLost();
        return 0;
    case WM_GETDLGCODE:
        // Dialog-style hosts pass us every key while we have the focus.
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        if (OnKeyDown(wParam)) {
            FollowEditFocus();
            return 0;
        }
        break;
    case WM_CHAR:
        // Control characters came as WM_KEYDOWN already.
        if (wParam >= 0x20 && wParam <= 0x7e && input.Key(EEditKey::Character, char(wParam))) return 0;
        if (input.Overlay() && input.Overlay()->IsOpen()) return 0;
        break;
    case WM_DESTROY:
        // The host destroyed its window, and ours with it, before removed().
        windowGone = true;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (graphics && frame && graphics->GetBackend() == &frame->Backend()) graphics->SetBackend(nullptr);
        return 0;
    default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------------------

Win32Window::Win32Window() : mImpl(std::make_unique<Impl>()) {}
Win32Window::~Win32Window() { Close(); }

bool Win32Window::Open(void* parent, IGraphics& graphics, Owner& owner) {
    Close();
    return mImpl->Open(static_cast<HWND>(parent), graphics, owner);
}

void Win32Window::Close() { mImpl->Close(); }
bool Win32Window::IsOpen() const { return mImpl->hwnd != nullptr; }
void* Win32Window::Handle() const { return mImpl->windowGone ? nullptr : mImpl->hwnd; }

bool Win32Window::StartTimer(int timerId, unsigned intervalMs) {
    Impl& w = *mImpl;
    return w.Usable() && SetTimer(w.hwnd, UINT_PTR(timerId), intervalMs, nullptr) != 0;
}

void Win32Window::StopTimer(int timerId) {
    Impl& w = *mImpl;
    if (w.Usable()) KillTimer(w.hwnd, UINT_PTR(timerId));
}

void Win32Window::Redraw(bool onlyDirty) { mImpl->DrawFrame(onlyDirty); }

void Win32Window::SetScale(float scale, int width, int height) {
    Impl& w = *mImpl;
    if (!w.graphics) return;
    w.graphics->SetScale(scale);
    w.Resize(width > 0 ? width : w.graphics->WindowWidth(), height > 0 ? height : w.graphics->WindowHeight());
}

int Win32Window::Width() const { return mImpl->width; }
int Win32Window::Height() const { return mImpl->height; }

bool Win32Window::OnHostWheel(float distance, const IMouseMod& mod) { return mImpl->input.HostWheel(mod, distance); }
bool Win32Window::IsEditOpen() const { return mImpl->input.IsEditOpen(); }

bool Win32Window::OnHostKey(EEditKey key, char ch) {
    const bool used = mImpl->input.Key(key, ch);
    mImpl->FollowEditFocus();
    return used;
}

IEditOverlayControl* Win32Window::GetOverlay() const { return mImpl->input.Overlay(); }
const FrameImage* Win32Window::GetFrameImage() const { return mImpl->frame.get(); }
bool Win32Window::DrawsIntoDibSection() const { return mImpl->frame && mImpl->frame->UsesStorage(); }
bool Win32Window::IsBroken() const { return mImpl->windowGone; }

bool Win32Window::ClassRegistered() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    return GetClassInfoExW(ModuleInstance(), kClassName, &wc) != FALSE;
}

} // namespace iplug::igraphics
