// The editor view embedded in a Win32 window, driven like a Windows host
// drives it: a parent window of the test's own, the test's thread as the
// host's user-interface thread with a message loop of its own (there is no
// run loop on Windows: the view's timers come as WM_TIMER through it), the
// instance made by the module's factory. A 440 Hz sine is processed and the
// analysis feeds the displays through the idle callback on the view's timer.
// The pointer and the keys come as posted window messages, as a real
// keyboard's reach a window after the host's TranslateMessage.
#include "platform/framework/IPlugBase.h"
#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/IEditOverlayControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/Win32Window.h"
#include "platform/vst3/PluginInstance.h"
#include "platform/vst3/Win32PlugView.h"
#include "platform/vst3/abi/IPlugFrame.h"
#include "platform/vst3/abi/IPlugViewContentScaleSupport.h"
#include "protocol/MeterPacket.h"
#include "tests/support/Picture.h"
#include "tests/view/EditorWindowSteps.h"
#include "tests/view/HostedInstance.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Win32.h"

namespace {

using namespace testsupport;
using namespace viewtest;
using iplug::igraphics::IEditOverlayControl;
using iplug::igraphics::IGraphics;
using iplug::igraphics::Win32Window;
using iplug::vst3::PluginInstance;
using iplug::vst3::Win32PlugView;

constexpr wchar_t kParentClass[] = L"SpectrineTestHostWindow";

// A top-down 32-bit DIB section to read a window's pixels into.
class Canvas {
public:
    Canvas(HDC like, int width, int height)
        : mWidth(width)
        , mHeight(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        mDc = CreateCompatibleDC(like);
        mBitmap = CreateDIBSection(mDc, &info, DIB_RGB_COLORS, &mBits, nullptr, 0);
        mOld = SelectObject(mDc, mBitmap);
    }
    ~Canvas()
    {
        SelectObject(mDc, mOld);
        DeleteObject(mBitmap);
        DeleteDC(mDc);
    }
    HDC Dc() const { return mDc; }
    Picture Read() const
    {
        GdiFlush();
        Picture p;
        p.width = mWidth;
        p.height = mHeight;
        const auto* words = static_cast<const uint32_t*>(mBits);
        for (size_t i = 0; i < size_t(mWidth) * size_t(mHeight); ++i)
            p.rgb.push_back(words[i] & 0xffffffu);
        return p;
    }

private:
    int mWidth, mHeight;
    HDC mDc = nullptr;
    HBITMAP mBitmap = nullptr;
    HGDIOBJ mOld = nullptr;
    void* mBits = nullptr;
};

// The host's frame: the parent window is resized, then the view told.
using Frame = HostFrame;

HWND MakeParent(int width = 1100, int height = 550)
{
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kParentClass;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    // A popup at the screen's corner: its client area is the whole window.
    HWND parent = CreateWindowExW(0, kParentClass, L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width,
                                  height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(parent, nullptr);
    return parent;
}

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> out;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        out.push_back(child);
    return out;
}

// The host's message loop, one turn at a time; it counts the WM_TIMER it
// dispatches by timer id.
class MessageLoop {
public:
    void RunOnce(DWORD maxWaitMs = 5)
    {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, maxWaitMs, QS_ALLINPUT);
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_TIMER)
                ++mTimers[msg.wParam];
            DispatchMessageW(&msg);
        }
    }
    void PumpFor(std::chrono::milliseconds time, const std::function<void()>& between = {})
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            RunOnce();
            if (between)
                between();
        }
    }
    // Turns until done() holds, at least `turns` turns and at most 2000.
    bool PumpUntil(const std::function<bool()>& done, int turns = 1)
    {
        for (int i = 0; i < 2000; ++i) {
            RunOnce();
            if (i + 1 >= turns && done())
                return true;
        }
        return done();
    }
    int TimerCalls(UINT_PTR id) const
    {
        const auto found = mTimers.find(id);
        return found == mTimers.end() ? 0 : found->second;
    }
    int AllTimerCalls() const
    {
        int n = 0;
        for (const auto& [id, count] : mTimers)
            n += count;
        return n;
    }
    void ClearCounts() { mTimers.clear(); }

private:
    std::map<UINT_PTR, int> mTimers;
};

// The fixture drives the view as Windows would: the pointer and the keys
// are posted to the view's window and reach it through the host's loop.
class Win32EditorWindow : public testing::Test, public EditorWindowDriver {
protected:
    void SetUp() override
    {
        parent = MakeParent();
        ASSERT_NE(parent, nullptr);
        frame.onResize = [this](int w, int h) {
            SetWindowPos(parent, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        };
        ASSERT_NO_FATAL_FAILURE(OpenAView(instance, view, frame));
        plugin = &Glue().Plugin();
        plug = static_cast<Win32PlugView*>(view);
    }

    void TearDown() override
    {
        if (view != nullptr)
            CloseTheView(view, plug->Window() != nullptr, frame);
        instance.reset();
        if (parent != nullptr)
            DestroyWindow(parent);
        loop.RunOnce(0);
        EXPECT_FALSE(Win32Window::ClassRegistered());
    }

    PluginInstance& Glue() { return *static_cast<PluginInstance*>(instance->controller); }
    HWND Hwnd() const { return static_cast<HWND>(plug->WindowHandle()); }

    void Attach() override
    {
        ASSERT_EQ(view->attached(parent, kPlatformTypeHWND), kResultOk);
        ASSERT_NE(Hwnd(), nullptr);
    }
    IPlugView& View() override { return *view; }
    IGraphics& Graphics() override { return *plug->Graphics(); }
    void ResizeHost(int width, int height) override { frame.onResize(width, height); }
    void WindowSize(int& width, int& height) override { ClientSize(Hwnd(), width, height); }

    void ClientSize(HWND w, int& width, int& height)
    {
        RECT rc{};
        GetClientRect(w, &rc);
        width = rc.right;
        height = rc.bottom;
    }

    // The window as the screen shows it once the view has drawn what is
    // dirty (BitBlt from its DC); where part of it lies off the screen, as
    // it paints itself into a DC it is given (PrintWindow). No message is
    // handled in between: an idle tick would change the displays.
    Picture Capture() override
    {
        plug->Window()->Redraw(true);
        int width = 0, height = 0;
        ClientSize(Hwnd(), width, height);
        if (width > GetSystemMetrics(SM_CXSCREEN) || height > GetSystemMetrics(SM_CYSCREEN))
            return Printed();
        HDC screen = GetDC(Hwnd());
        Canvas canvas(screen, width, height);
        BitBlt(canvas.Dc(), 0, 0, width, height, screen, 0, 0, SRCCOPY);
        ReleaseDC(Hwnd(), screen);
        return canvas.Read();
    }
    Picture Printed()
    {
        int width = 0, height = 0;
        ClientSize(Hwnd(), width, height);
        HDC screen = GetDC(nullptr);
        Canvas canvas(screen, width, height);
        ReleaseDC(nullptr, screen);
        PrintWindow(Hwnd(), canvas.Dc(), PW_CLIENTONLY);
        return canvas.Read();
    }

    // The window on the screen equals the raster picture of the same state,
    // pixel for pixel. Where it does not, the pictures are left for a person
    // to look at, and the message says whether the window's own image (what
    // it paints into a DC it is given) differed too.
    void ExpectShowsRaster(const std::string& name) override
    {
        const Picture window = Capture();
        const Picture raster = Raster();
        const Difference d = Compare(window, raster, 0);
        RecordProperty("pixels_off_" + name, int(d.over));
        if (d.over == 0)
            return;
        const Difference own = Compare(Printed(), raster, 0);
        WriteDifference(window, raster, SPECTRINE_VIEW_ARTEFACT_DIR, name);
        ADD_FAILURE() << name << ": " << d.over << " pixels off the raster picture, largest difference "
                      << d.largest << "; the window's own image: " << own.over << " pixels off (" << name
                      << "-a.png is the window, -b.png the raster picture)";
    }

    // Posted as the system would, at window pixels.
    void Post(UINT message, WPARAM wParam, int x, int y)
    {
        PostMessageW(Hwnd(), message, wParam, MAKELPARAM(x, y));
    }
    void PressButton(int x, int y) override { Post(WM_LBUTTONDOWN, MK_LBUTTON, x, y); }
    void ReleaseButton(int x, int y) override { Post(WM_LBUTTONUP, 0, x, y); }
    void Move(int x, int y, bool buttonHeld) override { Post(WM_MOUSEMOVE, buttonHeld ? MK_LBUTTON : 0, x, y); }
    // WM_MOUSEWHEEL comes in screen coordinates, Shift or Control in its keys.
    void Wheel(float x, float y, bool up, Modifier modifier) override
    {
        POINT at{LONG(x), LONG(y)};
        ClientToScreen(Hwnd(), &at);
        const WPARAM keys = modifier == Modifier::Shift ? MK_SHIFT : modifier == Modifier::Control ? MK_CONTROL : 0;
        const WPARAM w = MAKEWPARAM(keys, up ? WHEEL_DELTA : -WHEEL_DELTA);
        PostMessageW(Hwnd(), WM_MOUSEWHEEL, w, MAKELPARAM(at.x, at.y));
        Turns(2);
    }
    // The digits' virtual keys are their characters' codes.
    void Type(char character) override { SendKey(WPARAM(character), wchar_t(character)); }
    void PressKey(Key key) override { SendKey(key == Key::Return ? VK_RETURN : VK_ESCAPE); }
    // A key as it reaches the focused window: WM_KEYDOWN, and for a
    // character the WM_CHAR that TranslateMessage makes of it.
    void SendKey(WPARAM virtualKey, wchar_t character = 0)
    {
        HWND target = GetFocus();
        PostMessageW(target, WM_KEYDOWN, virtualKey, 1);
        if (character != 0)
            PostMessageW(target, WM_CHAR, WPARAM(character), 1);
        Turns(1);
    }
    void Turns(int n) override
    {
        for (int i = 0; i < n; ++i)
            loop.RunOnce();
    }
    bool PumpUntil(const std::function<bool()>& done, int turns) override { return loop.PumpUntil(done, turns); }
    // Until the view's frame timer has fired twice more.
    void Frames() override
    {
        const int target = loop.TimerCalls(2) + 2;
        loop.PumpUntil([&] { return loop.TimerCalls(2) >= target; });
    }
    IEditOverlayControl& Overlay() override { return *plug->Window()->GetOverlay(); }
    double PlainValue(int id) { return instance->PlainValue(ParamID(id)); }

    HWND parent = nullptr;
    MessageLoop loop;
    Frame frame;
    std::unique_ptr<Instance> instance;
    iplug::IPlugBase* plugin = nullptr;
    IPlugView* view = nullptr;
    Win32PlugView* plug = nullptr;
};

TEST_F(Win32EditorWindow, DrawsWhatTheRasterBackEndDrawsWithItsTimersOnTheHostsThread)
{
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(view->attached(parent, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_FALSE(Glue().EditorHoldsIdle());
    Attach();
    EXPECT_TRUE(Win32Window::ClassRegistered());
    const std::vector<HWND> children = Children(parent);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0], Hwnd());
    EXPECT_NE(GetWindowLongPtrW(Hwnd(), GWL_STYLE) & WS_CHILD, 0);
    EXPECT_EQ(GetWindowThreadProcessId(Hwnd(), nullptr), GetCurrentThreadId());
    EXPECT_EQ(plug->FrameIntervalMs(), 17);
    // Only the view's timer runs the idle callback now.
    EXPECT_TRUE(Glue().EditorHoldsIdle());
    EXPECT_FALSE(Glue().IdleThreadRunning());

    // A second of the sine, between turns of the host's message loop.
    loop.PumpFor(std::chrono::milliseconds(1000), [&] { instance->Feed(0.012); });
    // Both timers came through the loop, the frame timer more often.
    const int idleTicks = loop.TimerCalls(1), frameTicks = loop.TimerCalls(2);
    RecordProperty("idle_ticks_per_second", idleTicks);
    RecordProperty("frame_ticks_per_second", frameTicks);
    EXPECT_GT(idleTicks, 0);
    EXPECT_GT(frameTicks, idleTicks);

    ExpectShowsRaster("fed");
    const Picture window = Capture();
    ASSERT_EQ(window.width, 1100);
    ASSERT_EQ(window.height, 550);
    EXPECT_TRUE(window.WritePng(std::string(SPECTRINE_VIEW_ARTEFACT_DIR) + "/spectrine-editor-win32.png"));

    ExpectTheSineBarLit(window);

    // Removed: the window, its timers and its class are gone, the idle
    // callback is back on the instance's thread.
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(Children(parent).empty());
    EXPECT_FALSE(Win32Window::ClassRegistered());
    EXPECT_FALSE(Glue().EditorHoldsIdle());
    EXPECT_TRUE(Glue().IdleThreadRunning());
    loop.ClearCounts();
    loop.PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(loop.AllTimerCalls(), 0);
    EXPECT_FALSE(plugin->SendControlMsgFromDelegate(cqtDisplayTag, 0, 0, nullptr));

    ExpectReopenedFromZero(*this, window);
}

TEST_F(Win32EditorWindow, FollowsOnSizeTheCornerResizerAndTheHostsContentScale)
{
    Attach();
    ASSERT_NO_FATAL_FAILURE(
        ExpectFollowsTheHost(*this, 2, [&](int w, int) { ExpectShowsRaster("size-" + std::to_string(w)); }));

    // The corner resizer, dragged from its middle to where the corner of a
    // 1.5 times larger editor lies: the host is asked and the window follows.
    // Hovering it lights it; leaving the window puts it out. (The pointer
    // itself goes there too: the window tracks its leaving.)
    auto* resizer = plug->Graphics()->GetCornerResizer();
    ASSERT_NE(resizer, nullptr);
    SetCursorPos(1090, 540);
    Post(WM_MOUSEMOVE, 0, 1090, 540);
    Turns(2);
    EXPECT_TRUE(resizer->IsMouseOver());
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    Post(WM_MOUSELEAVE, 0, 0, 0);
    Turns(2);
    EXPECT_FALSE(resizer->IsMouseOver());
    // The pointer is the window's while the resizer is held.
    Post(WM_LBUTTONDOWN, MK_LBUTTON, 1090, 540);
    Turns(2);
    EXPECT_EQ(GetCapture(), Hwnd());
    Post(WM_MOUSEMOVE, MK_LBUTTON, 1650, 825);
    Post(WM_LBUTTONUP, 0, 1650, 825);
    ASSERT_NO_FATAL_FAILURE(ExpectResizeAsked(*this, frame, 1650, 825));
    EXPECT_NE(GetCapture(), Hwnd()) << "the pointer stayed captured after the release";
    ExpectShowsRaster("dragged");

    // A content scale of 2 on top of the user's 1.5: clamped to 2, the
    // host told the new size.
    void* found = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid.data(), &found), kResultOk);
    auto* scale = static_cast<IPlugViewContentScaleSupport*>(found);
    EXPECT_EQ(scale->setContentScaleFactor(2.f), kResultOk);
    EXPECT_EQ(frame.requests.back().getWidth(), 2200);
    EXPECT_EQ(frame.requests.back().getHeight(), 1100);
    int width = 0, height = 0;
    ClientSize(Hwnd(), width, height);
    EXPECT_EQ(width, 2200);
    EXPECT_FLOAT_EQ(plug->Graphics()->GetDrawScale(), 2.f);
    EXPECT_EQ(scale->setContentScaleFactor(0.f), kInvalidArgument);
    EXPECT_EQ(scale->setContentScaleFactor(1.f), kResultOk);
    scale->release();

    // The next view of the instance opens at the user's scale.
    view = ExpectNextViewAtWidth(view, *instance, frame, 1650);
    plug = static_cast<Win32PlugView*>(view);
}

// Hosts that give the view a size of another shape than 2:1: the picture
// at the largest scale that fits, centred, the panel's colour everywhere
// else, and the mouse finds the controls where the picture shows them.
TEST_F(Win32EditorWindow, SizesOfAnotherShapeShowThePictureCentredOnThePanelColour)
{
    Attach();
    EXPECT_TRUE(plug->Window()->DrawsIntoDibSection());
    const OtherShape shapes[] = {
        {1300, 966, 1300, 650},
        {900, 700, 900, 450},
        {2000, 600, 1200, 600},
        {1100, 550, 1100, 550},
    };
    for (const OtherShape& c : shapes) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Only the host's size change: no message handled, no frame timer.
        ASSERT_NO_FATAL_FAILURE(ExpectCentredAndFound(*this, c, [&] { return Capture(); }));
        SendKey(VK_ESCAPE);
        ASSERT_TRUE(loop.PumpUntil([&] { return !Overlay().IsOpen(); }));
    }
}

TEST_F(Win32EditorWindow, TuningCaptionTakesATypedValue)
{
    Attach();
    ASSERT_NO_FATAL_FAILURE(OpenTheTuningEntry(*this));
    // The entry has the keyboard.
    EXPECT_EQ(GetFocus(), Hwnd());
    ExpectShowsRaster("entry");
    ASSERT_NO_FATAL_FAILURE(TypeTheTuning(*this, *instance, "432", 432.0));
    // The keyboard is the host's again.
    EXPECT_NE(GetFocus(), Hwnd());
    // The caption shows it.
    Frames();
    ExpectShowsRaster("edited");

    // Escape cancels; keys from the host's onKeyDown work too, out of range
    // is clamped.
    EscapeCancelsAndHostKeysClamp(*this, *instance, 432.0);
}

// The wheel (WM_MOUSEWHEEL, in screen coordinates, Shift or Control for
// fine steps) and the host's onWheel step a caption's value; a double-click
// (WM_LBUTTONDBLCLK, which Windows makes of the second press) resets it.
TEST_F(Win32EditorWindow, TheWheelStepsACaptionAndADoubleClickResetsIt)
{
    Attach();
    ExpectWheelSteps(*this, *instance,
                     {
                         {"Tuning up", 817, 11, 0, true, Modifier::Plain, 440.5},
                         {"Tuning down, fine", 817, 11, 0, false, Modifier::Shift, 440.49},
                         {"MagMin up", 440, 11, 2, true, Modifier::Plain, -49.0},
                     });
    // Over no caption: nothing.
    instance->handler.Clear();
    Wheel(400, 300, true, Modifier::Plain);
    EXPECT_TRUE(instance->handler.Calls().empty());
    // The host's wheel goes where the pointer was last seen.
    Post(WM_MOUSEMOVE, 0, 817, 11);
    Turns(2);
    EXPECT_EQ(view->onWheel(1.f), kResultTrue);
    EXPECT_NEAR(PlainValue(0), 440.99, 1e-9);

    // A press, then the double-click: the entry the first press opened
    // goes, and the value is the default again.
    instance->handler.Clear();
    Post(WM_LBUTTONDOWN, MK_LBUTTON, 817, 11);
    Post(WM_LBUTTONUP, 0, 817, 11);
    Turns(2);
    ASSERT_TRUE(Overlay().IsOpen());
    Post(WM_LBUTTONDBLCLK, MK_LBUTTON, 817, 11);
    Post(WM_LBUTTONUP, 0, 817, 11);
    Turns(3);
    EXPECT_FALSE(Overlay().IsOpen());
    ExpectOneEdit(*instance, 0);
    EXPECT_NEAR(PlainValue(0), 440.0, 1e-9);
    EXPECT_NE(GetFocus(), Hwnd());
}

TEST_F(Win32EditorWindow, ChannelCaptionOpensAMenuOfTheInputs)
{
    Attach();
    // Stereo input: the idle callback, now on the view's timer, rebuilds the list.
    ASSERT_NO_FATAL_FAILURE(FeedUntilTwoInputs(*this, *instance, *plugin));
    Frames();
    ASSERT_NO_FATAL_FAILURE(OpenTheChannelMenu(*this));
    ExpectShowsRaster("menu");
    ChooseTheSecondInput(*this, *instance);
}

TEST_F(Win32EditorWindow, RemovedFromInsideItsOwnMessageWaitsForIt)
{
    Attach();
    // A host that closes the editor, and lets go of it, when asked for a
    // new size while the view is still handling the drag that asked.
    bool closed = false;
    frame.onResize = [&](int, int) {
        closed = view->removed() == kResultOk;
        view->setFrame(nullptr);
        view->release();
        view = nullptr;
    };
    Post(WM_LBUTTONDOWN, MK_LBUTTON, 1090, 540);
    Post(WM_MOUSEMOVE, MK_LBUTTON, 1400, 700);
    ASSERT_TRUE(loop.PumpUntil([&] { return closed; }));
    EXPECT_TRUE(Children(parent).empty());
    EXPECT_FALSE(Glue().EditorHoldsIdle());
    EXPECT_TRUE(Glue().IdleThreadRunning());
    EXPECT_FALSE(Win32Window::ClassRegistered());
}

TEST_F(Win32EditorWindow, AParentDestroyedBeforeRemovedIsSurvived)
{
    EXPECT_EQ(view->attached(nullptr, kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(view->removed(), kResultFalse);
    Attach();
    EXPECT_EQ(view->attached(parent, kPlatformTypeHWND), kResultFalse);
    DestroyWindow(parent);
    parent = nullptr;
    EXPECT_TRUE(plug->Window()->IsBroken());
    Turns(5);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_FALSE(Glue().EditorHoldsIdle());
    EXPECT_FALSE(Win32Window::ClassRegistered());
}

// Many instances, each with an editor in a window of its own, opened and
// closed in any order: the window class lives exactly as long as the last
// editor, and one closing leaves the others drawing.
TEST(Win32EditorWindows, ManyInstancesOpenAndCloseInAnyOrder)
{
    constexpr int kCount = 4;
    MessageLoop loop;
    std::vector<HWND> parents;
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<IPlugView*> views(kCount, nullptr);
    for (int i = 0; i < kCount; ++i) {
        parents.push_back(MakeParent(1100, 550));
        instances.push_back(std::make_unique<Instance>());
        views[size_t(i)] = instances.back()->CreateView();
        ASSERT_EQ(views[size_t(i)]->attached(parents.back(), kPlatformTypeHWND), kResultOk);
    }
    loop.PumpFor(std::chrono::milliseconds(100));
    for (int closing : {2, 0, 3, 1}) {
        EXPECT_TRUE(Win32Window::ClassRegistered());
        EXPECT_EQ(views[size_t(closing)]->removed(), kResultOk);
        EXPECT_EQ(views[size_t(closing)]->release(), 0u);
        views[size_t(closing)] = nullptr;
        loop.PumpFor(std::chrono::milliseconds(50));
        for (int i = 0; i < kCount; ++i) {
            if (views[size_t(i)] == nullptr)
                continue;
            auto* open = static_cast<Win32PlugView*>(views[size_t(i)]);
            ASSERT_NE(open->WindowHandle(), nullptr);
            EXPECT_TRUE(IsWindow(static_cast<HWND>(open->WindowHandle())));
            EXPECT_TRUE(open->Graphics()->GetBackend() != nullptr);
        }
    }
    EXPECT_FALSE(Win32Window::ClassRegistered());
    // And again, from nothing.
    ASSERT_EQ(views[0] = instances[0]->CreateView(), views[0]);
    EXPECT_EQ(views[0]->attached(parents[0], kPlatformTypeHWND), kResultOk);
    EXPECT_TRUE(Win32Window::ClassRegistered());
    // A host that releases without removed() gets its window back too.
    EXPECT_EQ(views[0]->release(), 0u);
    EXPECT_TRUE(Children(parents[0]).empty());
    EXPECT_FALSE(Win32Window::ClassRegistered());
    instances.clear();
    for (HWND p : parents)
        DestroyWindow(p);
}

} // namespace
