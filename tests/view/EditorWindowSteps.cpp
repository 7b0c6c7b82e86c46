/*
 * Steps and checks for tests of the editor in a real window, written against EditorWindowDriver so
 * that they do not depend on how a platform delivers input. A typical step clears the instance's
 * handler, sends input through the driver, pumps until the overlay shows the effect, then checks
 * the recorded edits and the parameter's value. Some steps leave the overlay open for the next:
 * OpenTheTuningEntry comes before TypeTheTuning, OpenTheChannelMenu before ChooseTheSecondInput. A
 * failed ASSERT leaves only the function it stands in, so callers wrap steps in
 * ASSERT_NO_FATAL_FAILURE.
 */
#include "tests/view/EditorWindowSteps.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

namespace viewtest {

using iplug::igraphics::IEditOverlayControl;
using testsupport::Compare;
using testsupport::Difference;
using Key = EditorWindowDriver::Key;

namespace {

// A click on a caption opens the overlay.
void OpenByClick(EditorWindowDriver& window, float x, float y)
{
    window.Click(x, y);
    ASSERT_TRUE(window.PumpUntil([&] { return window.Overlay().IsOpen(); }));
}

// Pumps until the overlay is gone; false means that it was still open when the driver gave up
// waiting.
bool Closed(EditorWindowDriver& window)
{
    return window.PumpUntil([&] { return !window.Overlay().IsOpen(); });
}

} // namespace

// The caller receives a raw view pointer holding a reference, which CloseTheView gives back. The
// frame must outlive the view's use of it.
void OpenAView(std::unique_ptr<Instance>& instance, IPlugView*& view, HostFrame& frame)
{
    instance = std::make_unique<Instance>();
    view = instance->CreateView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
}

// The caller passes whether the view is attached, since removed() is expected to succeed only
// then. The final counts catch leaks on both sides: release() must drop the view's last reference,
// and the frame must be back to the single reference it has without a view.
void CloseTheView(IPlugView* view, bool attached, const HostFrame& frame)
{
    if (attached) {
        EXPECT_EQ(view->removed(), kResultOk);
    }
    EXPECT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_EQ(view->release(), 0u);
    EXPECT_EQ(frame.Refs(), 1);
}

// The whole call list is compared, so a second edit, a missing end or an edit of another parameter
// fails too. Parameter 0 must give exactly "begin 0", "perform 0", "end 0". Calls recorded earlier
// count as well, so the handler has to be cleared before the input.
void ExpectOneEdit(const Instance& instance, int param)
{
    const std::string id = std::to_string(param);
    EXPECT_EQ(instance.handler.Calls(), (std::vector<std::string>{"begin " + id, "perform " + id, "end " + id}));
}

void ExpectTheSineBarLit(const Picture& window)
{
    // A4 lies in octave 5 (C4 to B4), shown in column 8 - 5 = 3 (the "A4:
    // 440 Hz" column); at about -48 dB its bar reaches y 445. Bar i's left
    // edge lies at 52.8 + 7.659 i.
    const auto barX = [](int bar) { return int(52.8 + (bar + 0.5) * 7.659259); };
    // Twelve bars make an octave, and A is 9 semitones above C: bar 12 * 3 + 9 = 45 has its middle
    // at x 401, and G#, bar 44, at x 393.
    const int column = 8 - 5;
    EXPECT_NE(window.At(barX(12 * column + 9), 445), 0u) << "the 440 Hz bar is dark";
    EXPECT_EQ(window.At(barX(12 * column + 8), 445), 0u) << "the G# bar beside it is lit";
}

// The view must have been removed beforehand, and the earlier picture must show filled displays,
// or the two pictures would not differ by over 1000 pixels.
void ExpectReopenedFromZero(EditorWindowDriver& window, const Picture& before)
{
    ASSERT_NO_FATAL_FAILURE(window.Attach());
    window.ExpectShowsRaster("reopened");
    const Picture fresh = window.Capture();
    EXPECT_GT(Compare(fresh, before).differing, 1000) << "the reopened editor kept the old displays";
}

void ExpectFollowsTheHost(EditorWindowDriver& window, int turns, const std::function<void(int, int)>& check)
{
    // The last size is 1100 x 550, so a test can go on afterwards with pointer positions for that
    // size.
    for (const auto& [width, height] : {std::pair{2200, 1100}, std::pair{550, 275}, std::pair{1100, 550}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        window.ResizeHost(width, height);
        ViewRect rect{0, 0, width, height};
        ASSERT_EQ(window.View().onSize(&rect), kResultOk);
        window.Turns(turns);
        int shownWidth = 0, shownHeight = 0;
        window.WindowSize(shownWidth, shownHeight);
        EXPECT_EQ(shownWidth, width);
        EXPECT_EQ(shownHeight, height);
        check(width, height);
        // A fatal failure inside check returns from check alone, so the loop has to ask for it.
        if (testing::Test::HasFatalFailure())
            return;
    }
}

void ExpectResizeAsked(EditorWindowDriver& window, const HostFrame& frame, int width, int height)
{
    // At least three turns run even if a request is already recorded, which leaves time for input
    // still queued.
    ASSERT_TRUE(window.PumpUntil([&] { return !frame.requests.empty(); }, 3));
    EXPECT_EQ(frame.requests.back().getWidth(), width);
    EXPECT_EQ(frame.requests.back().getHeight(), height);
    int shownWidth = 0, shownHeight = 0;
    window.WindowSize(shownWidth, shownHeight);
    EXPECT_EQ(shownWidth, width);
    EXPECT_EQ(shownHeight, height);
}

// Gives up the caller's reference to the old view, so the caller must replace its pointer with the
// returned one. The new view is not attached: its width is read from getSize() before it has a
// window.
IPlugView* ExpectNextViewAtWidth(IPlugView* view, Instance& instance, HostFrame& frame, int width)
{
    EXPECT_EQ(view->removed(), kResultOk);
    view->setFrame(nullptr);
    EXPECT_EQ(view->release(), 0u);
    IPlugView* next = instance.CreateView();
    next->setFrame(&frame);
    ViewRect rect{};
    next->getSize(&rect);
    EXPECT_EQ(rect.getWidth(), width);
    return next;
}

void OpenCaption(EditorWindowDriver& window, float x, float y, IEditOverlayControl::EMode mode)
{
    ASSERT_NO_FATAL_FAILURE(OpenByClick(window, x, y));
    ASSERT_EQ(window.Overlay().Mode(), mode);
}

// Expects the tuning to be still at 440, and leaves the entry open for typing.
void OpenTheTuningEntry(EditorWindowDriver& window)
{
    ASSERT_NO_FATAL_FAILURE(OpenCaption(window, 817, 11, IEditOverlayControl::EMode::TextEntry));
    EXPECT_EQ(window.Overlay().GetEntryText(), "440.00");
}

void TypeTheTuning(EditorWindowDriver& window, Instance& instance, const std::string& digits, double value)
{
    // The calling thread is the one that pumps the window, so it stands for the user-interface
    // thread.
    const auto ui = std::this_thread::get_id();
    instance.handler.Clear();
    for (char c : digits)
        window.Type(c);
    // Waiting for the exact text before Return shows that the typed digits replaced the old
    // "440.00" instead of being added to it.
    EXPECT_TRUE(window.PumpUntil([&] { return window.Overlay().GetEntryText() == digits; }));
    window.PressKey(Key::Return);
    ASSERT_TRUE(Closed(window));
    ExpectOneEdit(instance, 0);
    EXPECT_NEAR(instance.PlainValue(0), value, 1e-9);
    // The edit and OnParamChange happened on the user-interface thread.
    for (const auto& id : instance.handler.EditThreads())
        EXPECT_EQ(id, ui);
}

// Expects the tuning to be at kept already. The first entry is cancelled after typing 450 and must
// leave no call at the handler; the second is opened afresh for the keys that come through the
// host's view interface.
void EscapeCancelsAndHostKeysClamp(EditorWindowDriver& window, Instance& instance, double kept)
{
    instance.handler.Clear();
    ASSERT_NO_FATAL_FAILURE(OpenByClick(window, 817, 11));
    for (char c : {'4', '5', '0'})
        window.Type(c);
    window.PressKey(Key::Escape);
    ASSERT_TRUE(Closed(window));
    EXPECT_TRUE(instance.handler.Calls().empty());
    EXPECT_NEAR(instance.PlainValue(0), kept, 1e-9);

    ASSERT_NO_FATAL_FAILURE(OpenByClick(window, 817, 11));
    ExpectHostKeysEnterAClampedTuning(window.View(), instance, window.Overlay());
}

void FeedUntilTwoInputs(EditorWindowDriver& window, Instance& instance, iplug::IPlugBase& plugin)
{
    instance.Feed(0.05, 2);
    // One step means two choices, 0 and 1. The parameter changes only once the idle callback has
    // run, hence the pumping.
    ASSERT_TRUE(window.PumpUntil([&] { return plugin.GetParam(1)->GetNSteps() == 1; }));
}

void OpenTheChannelMenu(EditorWindowDriver& window)
{
    ASSERT_NO_FATAL_FAILURE(OpenCaption(window, 188, 11, IEditOverlayControl::EMode::Menu));
    EXPECT_EQ(window.Overlay().GetMenuItems(), (std::vector<std::string>{"0", "1"}));
}

void ChooseTheSecondInput(EditorWindowDriver& window, Instance& instance)
{
    instance.handler.Clear();
    // The rectangle is taken while the menu is open, and the click goes to the middle of the item
    // with index 1.
    const auto item = window.Overlay().GetItemRECT(1);
    window.Click(item.MW(), item.MH());
    ASSERT_TRUE(Closed(window));
    ExpectOneEdit(instance, 1);
    EXPECT_EQ(instance.PlainValue(1), 1.0);
}

// Expects the overlay to be closed on entry and leaves it open, so a caller looping over shapes
// must close it in between.
void ExpectCentredAndFound(EditorWindowDriver& window, const OtherShape& shape,
                           const std::function<Picture()>& read)
{
    constexpr uint32_t kPanelColour = 0x0d073f;
    window.ResizeHost(shape.width, shape.height);
    ViewRect rect{0, 0, shape.width, shape.height};
    ASSERT_EQ(window.View().onSize(&rect), kResultOk);
    // Nothing here pumps messages between onSize() and this read, so the picture has to be right
    // from the size change alone.
    const Picture shown = read();
    ASSERT_EQ(shown.width, shape.width);
    ASSERT_EQ(shown.height, shape.height);
    const Picture raster = window.Raster();
    ASSERT_EQ(raster.width, shape.pictureWidth);
    ASSERT_EQ(raster.height, shape.pictureHeight);
    // A 1300 x 966 window with a 1300 x 650 picture gives left 0 and top 158.
    const int left = (shape.width - shape.pictureWidth) / 2, top = (shape.height - shape.pictureHeight) / 2;
    const Difference d = Compare(shown.Crop(left, top, shape.pictureWidth, shape.pictureHeight), raster);
    EXPECT_EQ(d.differing, 0) << "the picture is not the raster picture at " << left << ", " << top;
    long margin = 0, other = 0;
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x) {
            if (x >= left && x < left + shape.pictureWidth && y >= top && y < top + shape.pictureHeight)
                continue;
            // The conditional picks which of the two counters is incremented.
            ++(shown.At(x, y) == kPanelColour ? margin : other);
        }
    EXPECT_EQ(other, 0) << "margin pixels not of the panel colour";
    EXPECT_EQ(margin, long(shape.width) * shape.height - long(shape.pictureWidth) * shape.pictureHeight);
    if (d.differing != 0 || other != 0)
        shown.WritePng(std::string(SPECTRINE_VIEW_ARTEFACT_DIR) + "/size-" + std::to_string(shape.width) + "x" +
                       std::to_string(shape.height) + ".png");

    // The Tuning caption's middle, moved by the margin.
    const float s = window.Graphics().GetDrawScale();
    // The caption's position is scaled first and the margin added after, as the margin is already
    // in window pixels: at scale 1.5 with a left margin of 400, x is 400 + 1225 = 1625.
    window.PressButton(left + int(817 * s), top + int(11 * s));
    window.ReleaseButton(left + int(817 * s), top + int(11 * s));
    ASSERT_TRUE(window.PumpUntil([&] { return window.Overlay().IsOpen(); }));
}

// Steps build on each other: each expected value starts from what the step before left. Edits are
// checked without pumping here, so the driver's Wheel must itself run the turns that deliver the
// event.
void ExpectWheelSteps(EditorWindowDriver& window, Instance& instance, const std::vector<WheelStep>& steps)
{
    for (const WheelStep& step : steps) {
        SCOPED_TRACE(step.name);
        instance.handler.Clear();
        window.Wheel(step.x, step.y, step.up, step.modifier);
        ExpectOneEdit(instance, step.param);
        EXPECT_NEAR(instance.PlainValue(step.param), step.expected, 1e-9);
    }
}

} // namespace viewtest
