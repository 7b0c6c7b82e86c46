#include "platform/graphics/Win32Window.h"

#include "platform/graphics/IGraphics.h"
#include "platform/graphics/WindowImageBackend.h"
#include "platform/graphics/WindowInput.h"

#include <algorithm>
#include <mutex>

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
        wc.style = 0;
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

} // namespace

struct Win32Window::Impl {
    HWND hwnd = nullptr;
    bool classHeld = false;
    bool windowGone = false;
    bool trackingLeave = false;
    HWND focusBefore = nullptr; // who had the keyboard before an edit took it
    bool focusTaken = false;
    IGraphics* graphics = nullptr;
    Owner* owner = nullptr;
    WindowImageBackend backend;
    WindowInput input;

    bool Open(HWND parent, IGraphics& g, Owner& o);
    void Close();
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint(HDC dc, const RECT& area);
    void Resize(int width, int height);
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
    const int width = std::max(1, g.WindowWidth());
    const int height = std::max(1, g.WindowHeight());
    // Hidden until the first frame is drawn, so it never shows an empty window.
    hwnd = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, width, height,
                           parent, nullptr, ModuleInstance(), nullptr);
    if (hwnd == nullptr) {
        Close();
        return false;
    }
    graphics = &g;
    owner = &o;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    backend.SetChanged([this](const PixelRect& r) {
        if (hwnd == nullptr) return;
        const RECT area{r.x, r.y, r.x + r.width, r.y + r.height};
        InvalidateRect(hwnd, &area, FALSE);
    });
    input.Attach(g);
    input.SetSizeRequest([this](int w, int h) {
        if (owner) owner->OnSizeRequest(w, h);
    });
    g.SetBackend(&backend);
    g.SetAllControlsDirty();
    g.Draw(false);
    ShowWindow(hwnd, SW_SHOWNA);
    UpdateWindow(hwnd);
    return true;
}

void Win32Window::Impl::Close() {
    if (graphics) {
        if (graphics->GetBackend() == &backend) graphics->SetBackend(nullptr);
    }
    input.Detach();
    backend.SetChanged(nullptr);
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
    hwnd = nullptr;
    graphics = nullptr;
    owner = nullptr;
    windowGone = trackingLeave = focusTaken = false;
    focusBefore = nullptr;
    if (classHeld) ReleaseClass();
    classHeld = false;
}

void Win32Window::Impl::Paint(HDC dc, const RECT& area) {
    const unsigned char* data = backend.Data();
    const int width = backend.Width(), height = backend.Height();
    if (data == nullptr) return;
    const int left = std::max(0, int(area.left)), top = std::max(0, int(area.top));
    const int right = std::min(width, int(area.right)), bottom = std::min(height, int(area.bottom));
    if (right <= left || bottom <= top) return;
    // The band of rows to put, as a top-down DIB of its own: with its
    // first row at the band's top there is no doubt where the source
    // origin lies.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = backend.Stride() / 4;
    info.bmiHeader.biHeight = -(bottom - top);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32; // the image's 0xAARRGGBB words, alpha unused
    info.bmiHeader.biCompression = BI_RGB;
    const unsigned char* band = data + std::size_t(top) * std::size_t(backend.Stride());
    SetDIBitsToDevice(dc, left, top, DWORD(right - left), DWORD(bottom - top), left, 0, 0, UINT(bottom - top), band,
                      &info, DIB_RGB_COLORS);
}

void Win32Window::Impl::Resize(int width, int height) {
    if (hwnd == nullptr || windowGone || width <= 0 || height <= 0) return;
    RECT client{};
    GetClientRect(hwnd, &client);
    if (client.right == width && client.bottom == height) return;
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (graphics) graphics->SetAllControlsDirty();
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
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        mod.L = message == WM_LBUTTONUP;
        mod.R = message == WM_RBUTTONUP;
        if (input.Holding()) {
            input.ButtonUp(x, y, mod);
            // Released after the control let go: WM_CAPTURECHANGED then finds nothing held.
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
    case VK_UP: return input.Key(EEditKey::Up);
    case VK_DOWN: return input.Key(EEditKey::Down);
    default: return false;
    }
}

void Win32Window::Impl::FollowEditFocus() {
    if (hwnd == nullptr || windowGone) return;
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
        if (dc != nullptr) {
            if (backend.Data() == nullptr && graphics) graphics->Draw(false);
            Paint(dc, ps.rcPaint);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT all{0, 0, backend.Width(), backend.Height()};
        Paint(reinterpret_cast<HDC>(wParam), all);
        return 0;
    }
    case WM_TIMER:
        if (owner) owner->OnTimer(int(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
        OnPointer(message, wParam, lParam);
        FollowEditFocus();
        return 0;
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
        if (graphics && graphics->GetBackend() == &backend) graphics->SetBackend(nullptr);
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
    if (w.hwnd == nullptr || w.windowGone) return false;
    return SetTimer(w.hwnd, UINT_PTR(timerId), intervalMs, nullptr) != 0;
}

void Win32Window::StopTimer(int timerId) {
    Impl& w = *mImpl;
    if (w.hwnd != nullptr && !w.windowGone) KillTimer(w.hwnd, UINT_PTR(timerId));
}

void Win32Window::Redraw(bool onlyDirty) {
    Impl& w = *mImpl;
    if (w.hwnd == nullptr || w.windowGone || !w.graphics) return;
    w.graphics->Draw(onlyDirty);
    // The changed pixels were invalidated: paint them now.
    UpdateWindow(w.hwnd);
}

void Win32Window::SetScale(float scale) {
    Impl& w = *mImpl;
    if (!w.graphics) return;
    w.graphics->SetScale(scale);
    w.Resize(w.graphics->WindowWidth(), w.graphics->WindowHeight());
}

bool Win32Window::OnHostKey(EEditKey key, char ch) {
    const bool used = mImpl->input.Key(key, ch);
    mImpl->FollowEditFocus();
    return used;
}

IEditOverlayControl* Win32Window::GetOverlay() const { return mImpl->input.Overlay(); }
bool Win32Window::IsBroken() const { return mImpl->windowGone; }

bool Win32Window::ClassRegistered() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    return GetClassInfoExW(ModuleInstance(), kClassName, &wc) != FALSE;
}

} // namespace iplug::igraphics
