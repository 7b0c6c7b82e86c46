// The editor view embedded in an X11 window under Xvfb, driven like a host
// drives it: a parent window of the test's own, a run loop of its own on the
// test's thread (the host's user-interface thread), the instance made by the
// module's factory. A 440 Hz sine is processed and the analysis feeds the
// displays through the idle callback, now on the run loop: a processor that
// sends no packets fails it.
#include "editor/ICqtMagnitudes.h"
#include "platform/framework/IControlMessageReceiver.h"
#include "platform/framework/IPlugBase.h"
#include "platform/graphics/FrameImage.h"
#include "platform/graphics/IEditOverlayControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/RasterBackend.h"
#include "platform/graphics/XlibWindow.h"
#include "platform/graphics/XlibPresenter.h"
#include "platform/vst3/PlugView.h"
#include "platform/vst3/PluginInstance.h"
#include "platform/vst3/abi/IPlugViewContentScaleSupport.h"
#include "platform/vst3/abi/KeyCodes.h"
#include "protocol/MeterPacket.h"
#include "tests/view/EditorWindowSteps.h"
#include "tests/view/ViewHost.h"
#include "tests/view/WindowPicture.h"
#include "tests/view/XServerTest.h"
#include "tests/view/Xvfb.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

using namespace viewtest;
using iplug::igraphics::EEditKey;
using iplug::igraphics::IEditOverlayControl;
using iplug::igraphics::IGraphics;
using iplug::igraphics::RasterBackend;
using iplug::vst3::PluginInstance;
using iplug::vst3::PlugView;

// The host's own error handler: counts what reaches it.
int gHostErrors = 0;
int CountHostErrors(Display*, XErrorEvent*)
{
    ++gHostErrors;
    return 0;
}

// Open descriptors that are sockets: an X connection is one.
int SocketCount()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    while (dirent* entry = readdir(dir)) {
        char target[64] = {};
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(path.c_str(), target, sizeof target - 1) > 0 && std::strncmp(target, "socket:", 7) == 0)
            ++count;
    }
    closedir(dir);
    return count;
}

// The window shows the image the view drew on our side, and that is drawn
// exactly as the raster back end draws: the two agree to the last bit.
bool Matches(const Difference& d) { return d.differing == 0; }

// The fixture drives the view as a host's X server would: its events are
// sent to the view's window through the server.
class EditorWindow : public XServerTest, public EditorWindowDriver {
protected:
    void SetUp() override
    {
        XServerTest::SetUp();
        if (display == nullptr)
            return;
        gHostErrors = 0;
        previousHandler = XSetErrorHandler(CountHostErrors);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1100, 550, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        frame.onResize = [this](int w, int h) {
            XResizeWindow(display, parent, static_cast<unsigned>(w), static_cast<unsigned>(h));
            XSync(display, False);
        };
        ASSERT_NO_FATAL_FAILURE(OpenAView(instance, view, frame));
        plugin = &Glue().Plugin();
        plug = static_cast<PlugView*>(view);
        baselineSockets = SocketCount();
    }

    void TearDown() override
    {
        if (view != nullptr) {
            CloseTheView(view, plug->Window() != nullptr, frame);
            EXPECT_EQ(runLoop.Refs(), 1);
        }
        instance.reset();
        if (display != nullptr) {
            XDestroyWindow(display, parent);
            XSync(display, False);
            EXPECT_EQ(gHostErrors, 0) << "X errors reached the host's handler";
            XSetErrorHandler(previousHandler);
        }
        XServerTest::TearDown();
    }

    PluginInstance& Glue() { return *static_cast<PluginInstance*>(instance->controller); }

    // Whether the instance's own idle callback hands out packets once audio
    // flows: a receiver of the test's listens before any editor is open,
    // counted as one so that the analysis runs, and the resting idle thread
    // is asked for each round. It is called on the instance's idle thread,
    // hence the atomic count.
    bool ProcessorSendsPackets()
    {
        struct Probe : iplug::IControlMessageReceiver {
            std::atomic<int> packets{0};
            void OnMessageFromDelegate(int, int, int, const void*) override { ++packets; }
        } probe;
        plugin->AttachControlMessageReceiver(&probe);
        plugin->EditorOpened();
        // Bounded by a count, not a clock: 2 s of polling at most.
        for (int i = 0; i < 200 && probe.packets.load() == 0; ++i) {
            instance->Feed(0.01);
            plugin->RequestIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        plugin->EditorClosed();
        plugin->DetachControlMessageReceiver(&probe);
        return probe.packets.load() > 0;
    }

    void Attach() override
    {
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID), kResultOk);
        ASSERT_NE(plug->Window(), nullptr);
    }
    IPlugView& View() override { return *view; }
    IGraphics& Graphics() override { return *plug->Graphics(); }

    std::vector<Window> Children(Window of = 0)
    {
        Window root = 0, up = 0;
        Window* kids = nullptr;
        unsigned n = 0;
        std::vector<Window> out;
        if (XQueryTree(display, of ? of : parent, &root, &up, &kids, &n)) {
            out.assign(kids, kids + n);
            XFree(kids);
        }
        return out;
    }

    void Geometry(Window w, int& width, int& height)
    {
        // The view's requests travel on its own connection: let the server
        // handle them before asking on ours.
        if (plug->Window() != nullptr && !plug->RunsOwnThread())
            plug->Window()->Sync();
        XWindowAttributes a{};
        XGetWindowAttributes(display, w, &a);
        width = a.width;
        height = a.height;
    }

    // The window as the server shows it, once the view has drawn what is dirty.
    Picture Capture() override
    {
        plug->Window()->Redraw(true);
        plug->Window()->Sync();
        return ReadWindow(display, plug->WindowId());
    }
    void ExpectShowsRaster(const std::string& name) override
    {
        const Picture window = Capture();
        const Picture raster = Raster();
        const Difference d = Compare(window, raster);
        EXPECT_TRUE(Matches(d)) << name << ": " << d.differing << " pixels differ, largest difference " << d.largest;
        if (d.differing != 0)
            WriteDifference(window, raster, name);
    }
    void WindowSize(int& width, int& height) override { Geometry(plug->WindowId(), width, height); }
    void ResizeHost(int width, int height) override { frame.onResize(width, height); }

    // Events as the server would deliver them to the view's window, at
    // window pixels.
    void SendButton(int type, int x, int y, unsigned state = 0, unsigned button = Button1, Time time = 0)
    {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = display;
        e.xbutton.window = plug->WindowId();
        e.xbutton.root = DefaultRootWindow(display);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = button;
        e.xbutton.time = time;
        e.xbutton.state = state;
        e.xbutton.same_screen = True;
        XSendEvent(display, plug->WindowId(), False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
        // Once the server answered us it has passed the event on.
        XSync(display, False);
    }
    void SendMotion(int x, int y, unsigned state = Button1Mask)
    {
        XEvent e{};
        e.xmotion.type = MotionNotify;
        e.xmotion.display = display;
        e.xmotion.window = plug->WindowId();
        e.xmotion.root = DefaultRootWindow(display);
        e.xmotion.x = x;
        e.xmotion.y = y;
        e.xmotion.state = state;
        e.xmotion.same_screen = True;
        XSendEvent(display, plug->WindowId(), False, PointerMotionMask, &e);
        XSync(display, False);
    }
    void PressButton(int x, int y) override { SendButton(ButtonPress, x, y); }
    void ReleaseButton(int x, int y) override { SendButton(ButtonRelease, x, y, Button1Mask); }
    void Move(int x, int y, bool buttonHeld) override { SendMotion(x, y, buttonHeld ? Button1Mask : 0); }
    // One notch at base (x, y): button 4 up, 5 down.
    void Wheel(float x, float y, bool up, Modifier modifier) override
    {
        const unsigned state = modifier == Modifier::Shift ? ShiftMask : modifier == Modifier::Control ? ControlMask : 0;
        const float s = plug->Graphics()->GetDrawScale();
        SendButton(ButtonPress, int(x * s), int(y * s), state, up ? Button4 : Button5);
        SendButton(ButtonRelease, int(x * s), int(y * s), state, up ? Button4 : Button5);
        Turns(3);
    }
    // The digits' keysyms are their characters' codes.
    void Type(char character) override { TypeKeySym(KeySym(static_cast<unsigned char>(character))); }
    void PressKey(Key key) override { TypeKeySym(key == Key::Return ? XK_Return : XK_Escape); }
    void TypeKeySym(KeySym key)
    {
        XEvent e{};
        e.xkey.type = KeyPress;
        e.xkey.display = display;
        e.xkey.window = plug->WindowId();
        e.xkey.root = DefaultRootWindow(display);
        e.xkey.keycode = XKeysymToKeycode(display, key);
        e.xkey.same_screen = True;
        XSendEvent(display, plug->WindowId(), False, KeyPressMask, &e);
        XSync(display, False);
    }
    // Turns until the loop has fired three more timers: the frame timer runs
    // more often than the idle one, so at least one of them was a frame.
    void Frames() override
    {
        const int target = runLoop.TimerCalls() + 3;
        runLoop.PumpUntil([&] { return runLoop.TimerCalls() >= target; });
    }
    void Turns(int n) override
    {
        for (int i = 0; i < n; ++i)
            runLoop.RunOnce();
    }
    bool PumpUntil(const std::function<bool()>& done, int turns) override { return runLoop.PumpUntil(done, turns); }
    IEditOverlayControl& Overlay() override { return *plug->Window()->GetOverlay(); }
    double PlainValue(int id) { return instance->PlainValue(ParamID(id)); }

    XErrorHandler previousHandler = nullptr;
    Window parent = 0;
    RunLoop runLoop;
    Frame frame{&runLoop};
    std::unique_ptr<Instance> instance;
    iplug::IPlugBase* plugin = nullptr;
    IPlugView* view = nullptr;
    PlugView* plug = nullptr;
    int baselineSockets = 0;
};

TEST_F(EditorWindow, DrawsWhatTheRasterBackEndDrawsAndHandsTheIdleCallbackOver)
{
    EXPECT_FALSE(Glue().EditorHoldsIdle());
    EXPECT_TRUE(Glue().IdleThreadRunning());
    // Asked before the editor opens: the probe takes the receiver's place.
    ASSERT_TRUE(ProcessorSendsPackets()) << "the processor made no packets in 2 s of audio";
    const auto before = Children();
    Attach();
    EXPECT_EQ(Children().size(), before.size() + 1);
    EXPECT_FALSE(plug->RunsOwnThread());
    EXPECT_EQ(runLoop.EventHandlers(), 1u);
    EXPECT_EQ(runLoop.TimerIntervals(), (std::vector<uint64_t>{17, 20}));
    // Only the run loop's timer runs the idle callback now.
    EXPECT_TRUE(Glue().EditorHoldsIdle());
    EXPECT_FALSE(Glue().IdleThreadRunning());

    // About a second of audio, between turns of the loop: counted in audio,
    // not in time, so that the sine has long passed its onset through the
    // analysis however fast the machine turns the loop.
    for (int i = 0; i < 84; ++i) {
        runLoop.RunOnce();
        instance->Feed(0.012);
    }
    EXPECT_GT(runLoop.TimerCalls(), 0);
    // Then packets of the sine's octave, made from that steady tone: 29 of
    // them after the first leave 0.7^29 of whatever the displays showed
    // before, so every bar stands at its steady level. The display keeps the
    // newest magnitude of each bar; a negative one, which no packet carries,
    // tells a turn that delivered one from a turn that did not.
    const int sineBar = 12 * (8 - 5) + 9;
    auto* spectrum = dynamic_cast<ICqtMagnitudes<12, 9>*>(plug->Graphics()->GetControlWithTag(cqtDisplayTag));
    ASSERT_NE(spectrum, nullptr);
    int delivered = 0;
    double newest = spectrum->magnitudes[sineBar];
    spectrum->magnitudes[sineBar] = -1.0;
    // Packets come at the workers' and the idle timer's pace, whatever the
    // loop's turns do (X events make some turns return at once): wait for
    // them by the clock, bounded.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int turns = 0;
    for (; delivered < 30 && std::chrono::steady_clock::now() < giveUp; ++turns) {
        runLoop.RunOnce();
        instance->Feed(0.012);
        if (spectrum->magnitudes[sineBar] >= 0.0) {
            ++delivered;
            newest = spectrum->magnitudes[sineBar];
            spectrum->magnitudes[sineBar] = -1.0;
        }
    }
    spectrum->magnitudes[sineBar] = newest;
    ASSERT_EQ(delivered, 30) << "only " << delivered << " turns of " << turns
                             << " in 30 s brought the display a packet of the 440 Hz octave";

    const Picture window = Capture();
    const Picture raster = Raster();
    ASSERT_EQ(window.width, 1100);
    ASSERT_EQ(window.height, 550);
    ASSERT_EQ(raster.width, 1100);
    ASSERT_EQ(raster.height, 550);
    const Difference d = Compare(window, raster);
    EXPECT_TRUE(Matches(d)) << d.differing << " pixels differ, largest difference " << d.largest;
    if (d.differing != 0)
        WriteDifference(window, raster, "fed");
    EXPECT_TRUE(window.WritePng(std::string(SPECTRINE_VIEW_ARTEFACT_DIR) + "/spectrine-editor-window.png"));

    ExpectTheSineBarLit(window);

    // What was fed shows: the window differs from an editor that got nothing.
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_FALSE(Glue().EditorHoldsIdle());
    EXPECT_TRUE(Glue().IdleThreadRunning());
    EXPECT_EQ(runLoop.EventHandlers(), 0u);
    EXPECT_EQ(runLoop.Timers(), 0u);
    EXPECT_EQ(Children().size(), before.size());
    EXPECT_EQ(SocketCount(), baselineSockets);
    // Packets are dropped while closed.
    EXPECT_FALSE(plugin->SendControlMsgFromDelegate(cqtDisplayTag, 0, 0, nullptr));

    ExpectReopenedFromZero(*this, window);
}

TEST_F(EditorWindow, FollowsOnSizeAndTheHostsContentScale)
{
    Attach();
    ASSERT_NO_FATAL_FAILURE(ExpectFollowsTheHost(*this, 3, [&](int w, int h) {
        ViewRect reported{};
        ASSERT_EQ(view->getSize(&reported), kResultOk);
        EXPECT_EQ(reported.getWidth(), w);
        EXPECT_EQ(reported.getHeight(), h);
        const Picture window = Capture();
        ASSERT_EQ(window.width, w);
        const Picture raster = Raster();
        const Difference d = Compare(window, raster);
        EXPECT_TRUE(Matches(d)) << d.differing << " pixels differ, largest difference " << d.largest;
        if (d.differing != 0)
            WriteDifference(window, raster, "size-" + std::to_string(w));
    }));

    // A content scale of 2: drawn twice as large, and the host is told.
    void* found = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid.data(), &found), kResultOk);
    auto* scale = static_cast<IPlugViewContentScaleSupport*>(found);
    EXPECT_EQ(scale->setContentScaleFactor(2.f), kResultOk);
    ASSERT_FALSE(frame.requests.empty());
    EXPECT_EQ(frame.requests.back().getWidth(), 2200);
    EXPECT_EQ(frame.requests.back().getHeight(), 1100);
    int width = 0, height = 0;
    Geometry(plug->WindowId(), width, height);
    EXPECT_EQ(width, 2200);
    EXPECT_FLOAT_EQ(plug->Graphics()->GetDrawScale(), 2.f);
    EXPECT_EQ(scale->setContentScaleFactor(1.f), kResultOk);
    EXPECT_EQ(scale->setContentScaleFactor(-1.f), kInvalidArgument);
    scale->release();
}

TEST_F(EditorWindow, CornerResizerAsksTheHostAndTheSizeOutlivesTheView)
{
    Attach();
    // Drag from the resizer's middle to where the corner of a 1.5 times
    // larger editor lies.
    PressButton(1090, 540);
    Move(1650, 825, true);
    ReleaseButton(1650, 825);
    ASSERT_NO_FATAL_FAILURE(ExpectResizeAsked(*this, frame, 1650, 825));

    // Closed and made again, the editor opens at the scale it had.
    view = ExpectNextViewAtWidth(view, *instance, frame, 1650);
    plug = static_cast<PlugView*>(view);
    Attach();
    int width = 0, height = 0;
    Geometry(plug->WindowId(), width, height);
    EXPECT_EQ(width, 1650);
}

TEST_F(EditorWindow, RemovedFromInsideItsOwnCallbackWaitsForIt)
{
    Attach();
    // A host that closes the editor when asked for a new size, while the
    // view is still handling the drag that asked.
    bool closed = false;
    frame.onResize = [&](int, int) { closed = view->removed() == kResultOk; };
    SendButton(ButtonPress, 1090, 540);
    SendMotion(1400, 700);
    ASSERT_TRUE(runLoop.PumpUntil([&] { return closed && plug->Window() == nullptr; }));
    EXPECT_FALSE(Glue().EditorHoldsIdle());
    EXPECT_TRUE(Glue().IdleThreadRunning());
    EXPECT_EQ(runLoop.Timers(), 0u);
    EXPECT_TRUE(Children().empty());
    EXPECT_EQ(SocketCount(), baselineSockets);
}

TEST_F(EditorWindow, TuningCaptionTakesATypedValue)
{
    Attach();
    ASSERT_NO_FATAL_FAILURE(OpenTheTuningEntry(*this));
    Turns(2);
    EXPECT_TRUE(Capture().WritePng(std::string(SPECTRINE_VIEW_ARTEFACT_DIR) + "/spectrine-editor-entry.png"));
    ASSERT_NO_FATAL_FAILURE(TypeTheTuning(*this, *instance, "432", 432.0));
    EXPECT_NEAR(instance->controller->normalizedParamToPlain(0, instance->handler.Values()[1]), 432.0, 1e-9);

    // The state holds it: the first value of the saved state.
    std::vector<char> state;
    ASSERT_EQ(instance->SaveState(state), kResultOk);
    double saved = 0;
    ASSERT_GE(state.size(), sizeof saved);
    std::memcpy(&saved, state.data(), sizeof saved);
    EXPECT_EQ(saved, 432.0);

    // The caption shows it, as the raster picture of the same state does.
    Turns(3);
    ExpectShowsRaster("edited");

    // Escape cancels; out of range is clamped, a key from the host's
    // onKeyDown works too.
    EscapeCancelsAndHostKeysClamp(*this, *instance, 432.0);
}

TEST_F(EditorWindow, ChannelCaptionOpensAMenuOfTheInputs)
{
    Attach();
    // Stereo input: the idle callback, now on the run loop, rebuilds the list.
    ASSERT_NO_FATAL_FAILURE(FeedUntilTwoInputs(*this, *instance, *plugin));
    Turns(3);
    ASSERT_NO_FATAL_FAILURE(OpenTheChannelMenu(*this));
    Turns(2);
    const Picture menu = Capture();
    EXPECT_TRUE(menu.WritePng(std::string(SPECTRINE_VIEW_ARTEFACT_DIR) + "/spectrine-editor-menu.png"));
    EXPECT_TRUE(Matches(Compare(menu, Raster())));
    ASSERT_NO_FATAL_FAILURE(ChooseTheSecondInput(*this, *instance));

    // A click beside an open menu only closes it.
    Click(188, 11);
    ASSERT_TRUE(runLoop.PumpUntil([&] { return Overlay().IsOpen(); }));
    instance->handler.Clear();
    Click(500, 300);
    ASSERT_TRUE(runLoop.PumpUntil([&] { return !Overlay().IsOpen(); }));
    EXPECT_TRUE(instance->handler.Calls().empty());
}

// The "Channel" list rebuilt while the editor is open reaches the host on
// its UI thread (the test's): from the run loop's idle timer, and, where the
// editor runs a thread of its own, at the host's next call.
TEST_F(EditorWindow, HostCallsComeOnTheHostUiThread)
{
    const auto ui = std::this_thread::get_id();
    Attach();
    const size_t before = instance->handler.RestartThreads().size();
    instance->Feed(0.05, 1); // one input of the two arranged
    // Bounded by a count, not a clock: the run loop's idle timer rebuilds,
    // and the tick (or the host's next call) hands it over.
    for (int i = 0; i < 4000 && instance->handler.RestartThreads().size() == before; ++i) {
        runLoop.RunOnce();
        if (i % 20 == 19)
            instance->controller->getParamNormalized(0);
    }
    ASSERT_GT(instance->handler.RestartThreads().size(), before);
    ASSERT_EQ(view->removed(), kResultOk);

    Frame bare(nullptr);
    view->setFrame(&bare);
    Attach();
    ASSERT_TRUE(plug->RunsOwnThread());
    const size_t opened = instance->handler.RestartThreads().size();
    instance->Feed(0.05, 2);
    // Bounded by a count, not a clock: the editor's thread rebuilds, the
    // host's next call hands it over.
    for (int i = 0; i < 500 && instance->handler.RestartThreads().size() == opened; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        instance->controller->getParamNormalized(0);
    }
    EXPECT_GT(instance->handler.RestartThreads().size(), opened);
    EXPECT_EQ(view->removed(), kResultOk);
    view->setFrame(&frame);
    for (const auto& thread : instance->handler.RestartThreads())
        EXPECT_EQ(thread, ui);
    for (const auto& thread : instance->handler.EditThreads())
        EXPECT_EQ(thread, ui);
}

TEST_F(EditorWindow, HostChangesRedrawTheCaptions)
{
    Attach();
    Frames();
    const Picture before = Capture();
    ASSERT_EQ(instance->controller->setParamNormalized(0, instance->controller->plainParamToNormalized(0, 450.0)),
              kResultOk);
    Frames();
    const Picture after = Capture();
    EXPECT_GT(Compare(before, after).differing, 0);
    EXPECT_TRUE(Matches(Compare(after, Raster())));
    // The host is not told what it told us.
    EXPECT_TRUE(instance->handler.Calls().empty());
}

TEST_F(EditorWindow, BadParentsAndDestroyedParentsAreSurvived)
{
    const auto sockets = SocketCount();
    // Not a window on this server, and no window at all.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x7ffffff0ul), kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), "HWND"), kResultFalse);
    EXPECT_EQ(view->removed(), kResultFalse);
    EXPECT_EQ(SocketCount(), sockets);
    EXPECT_FALSE(Glue().EditorHoldsIdle());
    EXPECT_TRUE(Children().empty());

    // The host destroys its window before it says removed().
    Attach();
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID), kResultFalse);
    XDestroyWindow(display, parent);
    XSync(display, False);
    Turns(5);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(SocketCount(), sockets);
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1100, 550, 0, 0, 0);
    // Our error handler is gone again; the host's is back.
    EXPECT_EQ(XSetErrorHandler(CountHostErrors), CountHostErrors);
}

// Xlib ends the process when a connection breaks, unless told otherwise:
// the test's own connection to the doomed server is told so.
void KeepGoing(Display*, void*) {}
int HostIOError(Display*) { return 0; }

TEST_F(EditorWindow, AServerThatGoesAwayDoesNotEndTheHost)
{
    Xvfb doomed = Xvfb::StartPrivate();
    ASSERT_TRUE(doomed.Running()) << doomed.Problem();
    Display* other = XOpenDisplay(doomed.DisplayName().c_str());
    ASSERT_NE(other, nullptr);
    XSetIOErrorExitHandler(other, KeepGoing, nullptr);
    const Window otherParent = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1100, 550, 0, 0, 0);
    XMapWindow(other, otherParent);
    XSync(other, False);
    // The view connects to $DISPLAY, as it would in the host.
    const std::string shared = getenv("DISPLAY");
    setenv("DISPLAY", doomed.DisplayName().c_str(), 1);
    const tresult attached = view->attached(reinterpret_cast<void*>(otherParent), kPlatformTypeX11EmbedWindowID);
    setenv("DISPLAY", shared.c_str(), 1);
    ASSERT_EQ(attached, kResultOk);
    Frames();
    doomed.Kill();
    // The view reads the end of its connection and goes quiet.
    EXPECT_TRUE(runLoop.PumpUntil([&] { return plug->Window()->IsBroken(); }));
    Frames();
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_FALSE(Glue().EditorHoldsIdle());
    EXPECT_EQ(SocketCount(), baselineSockets + 1); // the test's own connection to it
    const XIOErrorHandler hostDefault = XSetIOErrorHandler(HostIOError);
    XCloseDisplay(other);
    XSetIOErrorHandler(hostDefault);
}

TEST_F(EditorWindow, WithoutARunLoopTheEditorRunsItsOwnThread)
{
    Frame bare(nullptr);
    view->setFrame(&bare);
    const auto before = Children();
    Attach();
    EXPECT_TRUE(plug->RunsOwnThread());
    EXPECT_TRUE(Glue().EditorHoldsIdle());
    EXPECT_FALSE(Glue().IdleThreadRunning());
    // The host's size reaches the editor's thread.
    ViewRect rect{0, 0, 2200, 1100};
    EXPECT_EQ(view->onSize(&rect), kResultOk);
    int width = 0, height = 0;
    for (int i = 0; i < 500 && width != 2200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Geometry(plug->WindowId(), width, height);
    }
    EXPECT_EQ(width, 2200);
    EXPECT_EQ(height, 1100);
    // The panel colour shows in the header gap (drawn by the editor's thread).
    bool drawn = false;
    for (int i = 0; i < 500 && !drawn; ++i) {
        XImage* image = XGetImage(display, plug->WindowId(), 262, 22, 1, 1, AllPlanes, ZPixmap);
        drawn = image != nullptr && (XGetPixel(image, 0, 0) & 0xffffff) == 0x0d073f;
        if (image != nullptr)
            XDestroyImage(image);
        if (!drawn)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(drawn);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_FALSE(Glue().EditorHoldsIdle());
    EXPECT_TRUE(Glue().IdleThreadRunning());
    EXPECT_EQ(Children().size(), before.size());
    EXPECT_EQ(SocketCount(), baselineSockets);
    view->setFrame(&frame);
    EXPECT_EQ(bare.Refs(), 1);
}

} // namespace

namespace {

using iplug::igraphics::FrameImage;
using iplug::igraphics::PixelRect;
using iplug::igraphics::XlibPresenter;

// Hosts that give the view a size of another shape than 2:1 (a host window
// with a bar of its own, a docked panel): the picture at the largest scale
// that fits, centred, and the panel's colour everywhere else. Each size is
// checked over the whole window, after the last one was shown: nothing of
// an earlier frame may remain.
TEST_F(EditorWindow, SizesOfAnotherShapeShowThePictureCentredOnThePanelColour)
{
    Attach();
    const OtherShape shapes[] = {
        {1300, 966, 1300, 650},
        {900, 700, 900, 450},
        {2000, 600, 1200, 600},
        {1300, 966, 1300, 650}, // back again from a wider one
        {1100, 550, 1100, 550},
    };
    for (const OtherShape& c : shapes) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Only the host's size change: no run-loop turn, no frame timer.
        ASSERT_NO_FATAL_FAILURE(ExpectCentredAndFound(*this, c, [&] {
            plug->Window()->Sync();
            return ReadWindow(display, plug->WindowId());
        }));
        Overlay().Cancel();
        Turns(2);
    }
}

// Whatever covers the window and goes, the server asks for the pixels
// again (Expose) and the view answers from its image.
TEST_F(EditorWindow, ExposureIsAnsweredFromTheImage)
{
    Attach();
    Frames();
    const Picture drawn = Capture();
    // Another client scribbles over the window, then the server reports
    // the area as exposed.
    GC gc = XCreateGC(display, plug->WindowId(), 0, nullptr);
    XSetForeground(display, gc, 0xff00ff);
    XFillRectangle(display, plug->WindowId(), gc, 100, 100, 600, 300);
    XFreeGC(display, gc);
    XClearArea(display, plug->WindowId(), 100, 100, 600, 300, True);
    XSync(display, False);
    EXPECT_NE(Compare(ReadWindow(display, plug->WindowId()), drawn).differing, 0);
    Turns(3);
    // The turns may have brought a packet that changed the picture (the
    // first estimates write "N.C." in the footer) after the last frame:
    // draw what is dirty, which leaves the rest of the exposed area to the
    // exposure, and compare with the picture as it is now.
    plug->Window()->Redraw(true);
    plug->Window()->Sync();
    const Difference d = Compare(ReadWindow(display, plug->WindowId()), Raster());
    EXPECT_EQ(d.differing, 0);
}

// The three ways pixels reach the server (shared memory, XPutImage of our
// own image, converted pixel by pixel) put the same picture, and a frame
// that changed only a part puts only that part.
TEST_F(EditorWindow, EveryPresenterPathShowsTheRasterPicture)
{
    Attach();
    EXPECT_TRUE(plug->Window()->PutsThroughSharedMemory()) << "Xvfb offers MIT-SHM";
    IGraphics& g = *plug->Graphics();
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, parent, &attributes));
    const Window target = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1100, 550, 0, 0, 0);
    XMapWindow(display, target);
    XSync(display, False);
    struct Case {
        const char* name;
        bool sharedMemory;
        bool ownStorage; // the image keeps its own pixels: each put is converted
        XlibPresenter::Path path;
    };
    for (const Case c : {Case{"shared memory", true, false, XlibPresenter::Path::SharedMemory},
                         Case{"XPutImage", false, false, XlibPresenter::Path::PutImage},
                         Case{"converted", false, true, XlibPresenter::Path::Converted}}) {
        SCOPED_TRACE(c.name);
        XlibPresenter presenter(display, target, attributes.visual, attributes.depth, [] { return gHostErrors; },
                                nullptr, c.sharedMemory);
        FrameImage image(c.ownStorage ? nullptr : &presenter);
        ASSERT_TRUE(image.Resize(1100, 550));
        EXPECT_EQ(presenter.GetPath(), c.path);
        auto* saved = g.GetBackend();
        g.SetBackend(&image.Backend());
        g.Draw(false);
        auto changes = image.TakeChanges();
        presenter.Put(image, changes);
        presenter.WaitForPuts();
        XSync(display, False);
        const Picture full = ReadWindow(display, target);
        EXPECT_EQ(Compare(full, Raster()).differing, 0);

        // Only the Tuning caption is redrawn: one rectangle around it.
        g.SetParamDirty(0);
        g.Draw(true);
        changes = image.TakeChanges();
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_LE(changes[0].w * changes[0].h, 110 * 22);
        g.SetBackend(saved);
        // Scribbled over outside that rectangle: a put of the change alone
        // leaves the scribble, so nothing else was sent.
        GC gc = XCreateGC(display, target, 0, nullptr);
        XSetForeground(display, gc, 0xff00ff);
        XFillRectangle(display, target, gc, 0, 100, 1100, 400);
        XFreeGC(display, gc);
        presenter.Put(image, changes);
        presenter.WaitForPuts();
        XSync(display, False);
        const Picture partial = ReadWindow(display, target);
        EXPECT_EQ(partial.At(500, 300), 0xff00ffu);
        EXPECT_EQ(Compare(partial.Crop(changes[0].x, changes[0].y, changes[0].w, changes[0].h),
                          full.Crop(changes[0].x, changes[0].y, changes[0].w, changes[0].h))
                      .differing,
                  0);
    }
    XDestroyWindow(display, target);
    XSync(display, False);
}

} // namespace

namespace {

// Hosts hand keys to the view as a character and a VST 3 virtual key code;
// the special keys usually come with no character at all.
struct HostKey {
    char16 key;
    int16 code;
};
constexpr HostKey Char(char c) { return {static_cast<char16>(c), 0}; }
constexpr HostKey Code(int16 code) { return {0, code}; }

class EditorKeys : public EditorWindow {
protected:
    void OpenTuning()
    {
        Click(817, 11);
        ASSERT_TRUE(runLoop.PumpUntil([&] { return Overlay().IsOpen(); }));
        ASSERT_EQ(Overlay().Mode(), IEditOverlayControl::EMode::TextEntry);
    }
    // Down and up, as a host sends them; the answer to the key down.
    tresult Press(HostKey k)
    {
        const tresult down = view->onKeyDown(k.key, k.code, 0);
        EXPECT_EQ(view->onKeyUp(k.key, k.code, 0), down) << "key up answered unlike key down";
        return down;
    }
    double SavedTuning()
    {
        std::vector<char> state;
        EXPECT_EQ(instance->SaveState(state), kResultOk);
        double saved = 0;
        if (state.size() >= sizeof saved)
            std::memcpy(&saved, state.data(), sizeof saved);
        return saved;
    }
};

TEST_F(EditorKeys, VirtualKeyCodesEditTheTuningCaption)
{
    Attach();
    // The digits as characters and as the keypad's codes without one.
    for (const auto& digits : {std::vector<HostKey>{Char('4'), Char('3'), Char('2')},
                               std::vector<HostKey>{Code(KEY_NUMPAD4), Code(KEY_NUMPAD3), Code(KEY_NUMPAD2)}}) {
        OpenTuning();
        instance->handler.Clear();
        for (const HostKey& k : digits)
            EXPECT_EQ(Press(k), kResultTrue);
        EXPECT_EQ(Overlay().GetEntryText(), "432");
        EXPECT_EQ(Press(Code(KEY_ENTER)), kResultTrue); // the keypad's Enter
        EXPECT_FALSE(Overlay().IsOpen());
        ExpectOneEdit(*instance, 0);
        EXPECT_NEAR(PlainValue(0), 432.0, 1e-9);
        EXPECT_EQ(SavedTuning(), 432.0);
        ASSERT_EQ(instance->controller->setParamNormalized(0, instance->controller->plainParamToNormalized(0, 440.0)),
                  kResultOk);
        Frames();
    }

    // Escape cancels: nothing reaches the host.
    OpenTuning();
    instance->handler.Clear();
    for (const HostKey& k : {Char('4'), Char('5'), Char('0'), Code(KEY_ESCAPE)})
        EXPECT_EQ(Press(k), kResultTrue);
    EXPECT_FALSE(Overlay().IsOpen());
    EXPECT_TRUE(instance->handler.Calls().empty());
    EXPECT_NEAR(PlainValue(0), 440.0, 1e-9);

    // Backspace, Delete and the caret keys edit the text where the caret is.
    OpenTuning();
    EXPECT_EQ(Overlay().GetEntryText(), "440.00");
    struct Edit {
        HostKey key;
        const char* text;
        size_t caret;
    };
    const Edit edits[] = {
        {Code(KEY_END), "440.00", 6},  {Code(KEY_BACK), "440.0", 5},  {Code(KEY_BACK), "440.", 4},
        {Code(KEY_BACK), "440", 3},    {Code(KEY_LEFT), "440", 2},    {Code(KEY_BACK), "40", 1},
        {Char('5'), "450", 2},         {Code(KEY_HOME), "450", 0},    {Code(KEY_DELETE), "50", 0},
        {Char('4'), "450", 1},         {Code(KEY_RIGHT), "450", 2},   {Code(KEY_DELETE), "45", 2},
        {Code(KEY_NUMPAD5), "455", 3}, {Code(KEY_DECIMAL), "455.", 4}, {Char('5'), "455.5", 5},
    };
    for (const Edit& e : edits) {
        EXPECT_EQ(Press(e.key), kResultTrue) << e.text;
        EXPECT_EQ(Overlay().GetEntryText(), e.text);
        EXPECT_EQ(Overlay().GetCaret(), e.caret) << e.text;
    }
    // Keys the entry has no use for stay the host's, open or not.
    for (const HostKey& k : {Code(KEY_F1), Code(KEY_PAGEUP), Code(KEY_TAB), HostKey{0x2022, 0}})
        EXPECT_EQ(Press(k), kResultFalse) << k.code;
    instance->handler.Clear();
    EXPECT_EQ(Press(Code(KEY_RETURN)), kResultTrue);
    ExpectOneEdit(*instance, 0);
    EXPECT_NEAR(PlainValue(0), 455.5, 1e-9);
    for (const HostKey& k : {Char('1'), Code(KEY_RETURN), Code(KEY_ESCAPE), Code(KEY_BACK), Code(KEY_F1)})
        EXPECT_EQ(Press(k), kResultFalse) << "nothing is open: " << k.code;
}

// While the entry is open the editor has the keyboard; it gives it back
// when the entry closes. A host that does not speak XEmbed: the server's
// focus moves to the editor's window and back.
TEST_F(EditorKeys, TheOpenEntryHoldsTheServersFocusAndGivesItBack)
{
    Attach();
    XSetInputFocus(display, parent, RevertToParent, CurrentTime);
    XSync(display, False);
    auto focus = [&] {
        plug->Window()->Sync();
        Window w = 0;
        int revert = 0;
        XGetInputFocus(display, &w, &revert);
        return w;
    };
    ASSERT_EQ(focus(), parent);
    OpenTuning();
    EXPECT_EQ(focus(), plug->WindowId());
    // Keys now reach the window itself, not the host.
    for (KeySym k : {XK_4, XK_5, XK_0})
        TypeKeySym(k);
    EXPECT_TRUE(runLoop.PumpUntil([&] { return Overlay().GetEntryText() == "450"; }));
    TypeKeySym(XK_Escape);
    ASSERT_TRUE(runLoop.PumpUntil([&] { return !Overlay().IsOpen(); }));
    EXPECT_EQ(focus(), parent);

    // Closed by a click beside it, or by the host's key: back all the same.
    OpenTuning();
    EXPECT_EQ(focus(), plug->WindowId());
    Click(500, 300);
    ASSERT_TRUE(runLoop.PumpUntil([&] { return !Overlay().IsOpen(); }));
    EXPECT_EQ(focus(), parent);
    OpenTuning();
    EXPECT_EQ(view->onKeyDown(0, KEY_ESCAPE, 0), kResultTrue);
    EXPECT_EQ(focus(), parent);
}

// A host that speaks XEmbed keeps the server's focus and passes keys on;
// the editor asks it for the focus and, done, moves it on.
TEST_F(EditorKeys, AnXembedHostIsAskedForTheFocus)
{
    Attach();
    const Atom xembed = XInternAtom(display, "_XEMBED", False);
    auto send = [&](long message, long detail) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = plug->WindowId();
        e.xclient.message_type = xembed;
        e.xclient.format = 32;
        e.xclient.data.l[1] = message;
        e.xclient.data.l[3] = detail;
        XSendEvent(display, plug->WindowId(), False, NoEventMask, &e);
        XSync(display, False);
    };
    // Messages to the parent come to us, its creator.
    auto received = [&] {
        std::vector<long> messages;
        plug->Window()->Sync();
        while (XPending(display) > 0) {
            XEvent e{};
            XNextEvent(display, &e);
            if (e.type == ClientMessage && e.xclient.message_type == xembed && e.xclient.window == parent)
                messages.push_back(e.xclient.data.l[1]);
        }
        return messages;
    };
    XSetInputFocus(display, parent, RevertToParent, CurrentTime);
    send(0, static_cast<long>(parent)); // XEMBED_EMBEDDED_NOTIFY, the embedder
    Turns(3);
    EXPECT_TRUE(received().empty());
    OpenTuning();
    EXPECT_EQ(received(), (std::vector<long>{3})); // XEMBED_REQUEST_FOCUS
    send(4, 0);                                    // XEMBED_FOCUS_IN
    Turns(2);
    Window w = 0;
    int revert = 0;
    XGetInputFocus(display, &w, &revert);
    EXPECT_EQ(w, parent) << "the server's focus stays with an XEmbed host";
    EXPECT_EQ(view->onKeyDown(0, KEY_ESCAPE, 0), kResultTrue);
    EXPECT_EQ(received(), (std::vector<long>{6})); // XEMBED_FOCUS_NEXT
}

// The wheel and the double-click edit the parameters as every other edit
// does: begin, perform, end at the component handler.
using EditorMouse = EditorWindow;

TEST_F(EditorMouse, TheWheelStepsTheCaptionsValues)
{
    Attach();
    ExpectWheelSteps(*this, *instance,
                     {
                         {"Tuning up", 817, 11, 0, true, Modifier::Plain, 440.5},
                         {"Tuning up", 817, 11, 0, true, Modifier::Plain, 441.0},
                         {"Tuning down, fine", 817, 11, 0, false, Modifier::Shift, 440.99},
                         {"Tuning down, fine with Control", 817, 11, 0, false, Modifier::Control, 440.98},
                         {"Tuning down", 817, 11, 0, false, Modifier::Plain, 440.48},
                         {"MagMin up", 440, 11, 2, true, Modifier::Plain, -49.0},
                         {"MagMax down", 565, 11, 3, false, Modifier::Plain, 9.0},
                         {"MagMax down", 565, 11, 3, false, Modifier::Plain, 8.0},
                     });
    // Over no caption, and beside the editor's controls: nothing.
    instance->handler.Clear();
    Wheel(400, 300, true, Modifier::Plain);
    Wheel(60, 11, true, Modifier::Plain); // the "Channel: " label
    EXPECT_TRUE(instance->handler.Calls().empty());

    // The host's own wheel call goes where the pointer was last seen.
    SendMotion(817, 11, 0);
    Turns(2);
    instance->handler.Clear();
    EXPECT_EQ(view->onWheel(1.f), kResultOk);
    ExpectOneEdit(*instance, 0);
    EXPECT_NEAR(PlainValue(0), 440.98, 1e-9);
    SendMotion(400, 300, 0);
    Turns(2);
    EXPECT_EQ(view->onWheel(1.f), kResultFalse);

    // Captions show what the wheel did, as the raster picture does.
    Frames();
    const Picture shown = Capture();
    EXPECT_EQ(Compare(shown, Raster()).differing, 0);
}

TEST_F(EditorMouse, ADoubleClickResetsTheParameterToItsDefault)
{
    Attach();
    for (int i = 0; i < 4; ++i)
        Wheel(817, 11, true, Modifier::Plain);
    Wheel(440, 11, false, Modifier::Plain);
    ASSERT_NEAR(PlainValue(0), 442.0, 1e-9);
    ASSERT_NEAR(PlainValue(2), -51.0, 1e-9);
    struct Case {
        float x, y;
        int param;
        double byDefault;
    };
    Time time = 1000;
    for (const Case& c : {Case{817, 11, 0, 440.0}, Case{440, 11, 2, -50.0}}) {
        SCOPED_TRACE(c.param);
        instance->handler.Clear();
        // Two clicks 150 ms apart: the first opens the entry, the second
        // closes it and resets.
        for (int k = 0; k < 2; ++k, time += 150) {
            SendButton(ButtonPress, int(c.x), int(c.y), 0, Button1, time);
            SendButton(ButtonRelease, int(c.x), int(c.y), Button1Mask, Button1, time + 50);
            Turns(3);
        }
        EXPECT_FALSE(Overlay().IsOpen());
        ExpectOneEdit(*instance, c.param);
        EXPECT_NEAR(PlainValue(c.param), c.byDefault, 1e-9);
        time += 1000;
    }
    // Two clicks far apart in time are two clicks: the entry stays open.
    instance->handler.Clear();
    for (int k = 0; k < 2; ++k, time += 1000) {
        SendButton(ButtonPress, 817, 11, 0, Button1, time);
        SendButton(ButtonRelease, 817, 11, Button1Mask, Button1, time + 50);
        Turns(3);
    }
    EXPECT_TRUE(Overlay().IsOpen());
    EXPECT_TRUE(instance->handler.Calls().empty());
}

} // namespace

namespace {

// Where the editor runs a thread of its own, the host's keys reach the
// entry through the view's request box: taken while an edit is open, the
// host's otherwise.
TEST_F(EditorKeys, KeysReachAnEditorOnItsOwnThread)
{
    Frame bare(nullptr);
    view->setFrame(&bare);
    Attach();
    ASSERT_TRUE(plug->RunsOwnThread());
    EXPECT_EQ(view->onKeyDown(0, KEY_ESCAPE, 0), kResultFalse);
    SendButton(ButtonPress, 817, 11);
    SendButton(ButtonRelease, 817, 11, Button1Mask);
    // Up changes nothing in a text entry: a probe for when it is open.
    bool open = false;
    for (int i = 0; i < 500 && !open; ++i) {
        open = view->onKeyDown(0, KEY_UP, 0) == kResultTrue;
        if (!open)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(open);
    for (const HostKey& k : {Char('4'), Char('3'), Char('2'), Code(KEY_ENTER)})
        EXPECT_EQ(Press(k), kResultTrue);
    // The edit reaches the host at its next call.
    bool edited = false;
    for (int i = 0; i < 500 && !edited; ++i) {
        edited = std::abs(PlainValue(0) - 432.0) < 1e-9;
        if (!edited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(edited);
    bool closed = false;
    for (int i = 0; i < 500 && !closed; ++i) {
        closed = view->onKeyDown(0, KEY_UP, 0) == kResultFalse;
        if (!closed)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(view->removed(), kResultOk);
    view->setFrame(&frame);
}

} // namespace
