// The graphics context: what reaches the back end, in which order, which
// control a message reaches, what gets redrawn, and how scale behaves.
#include "GraphicsTestSupport.h"

#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/IPanelControl.h"
#include "platform/graphics/ITextControl.h"
#include "platform/graphics/RecordingBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace graphics_test;

// Calls every primitive once with distinctive arguments.
class AllPrimitives : public IControl {
public:
    // The 100 by 100 rectangle does not limit the arguments below: several of them are
    // deliberately unrelated to it, because the test wants the values passed through unchanged.
    AllPrimitives() : IControl(IRECT(0, 0, 100, 100)) {}
    void Draw(IGraphics& g) override {
        g.FillRect(IColor(1, 2, 3, 4), IRECT(1.5f, 2.5f, 3.5f, 4.5f));
        // The one call that passes a blend; its entry in the expected list is the only one that
        // sets the blend field.
        g.FillRect(IColor(200, 9, 8, 7), IRECT(5, 6, 7, 8), &BLEND_COPY);
        g.DrawRect(IColor(5, 6, 7, 8), IRECT(10, 11, 12, 13), 6.f);
        g.DrawLine(IColor(9, 10, 11, 12), 1.25f, 2.25f, 3.25f, 4.25f, 3.f);
        g.DrawDottedLine(IColor(13, 14, 15, 16), 5, 6, 7, 8, 1.f, 2.f);
        g.FillCircle(IColor(17, 18, 19, 20), 50.5f, 60.5f, 1.5f);
        g.FillArc(IColor(21, 22, 23, 24), 30, 40, 25.5f, 30.f, 60.f);
        g.DrawText(IText(22.f, IColor(25, 26, 27, 28), "Ariblk", EAlign::Far, EVAlign::Bottom, 15.f),
                   "A1: 55 Hz", IRECT(0, 1, 2, 3));
        g.DrawText(DEFAULT_TEXT, "", IRECT(0, 0, 10, 10));  // empty: nothing
    }
};

// Draw above makes nine calls, but the expected log has eight entries, since the last call, with
// an empty string, must leave no trace.
TEST(Context, RecordingLogsEveryPrimitiveWithItsExactArguments) {
    IGraphics g(1100, 550, 60, 1.f, nullptr);
    RecordingBackend rec;
    g.SetBackend(&rec);
    g.AttachControl(new AllPrimitives);
    g.Draw();

    // Each entry starts from the defaults of RecordedCall, and only the fields its primitive uses
    // are filled in. The order of entries is the order of calls in AllPrimitives::Draw, so a new
    // primitive needs a new entry at the same position and a larger count here.
    std::vector<RecordedCall> want(8);
    want[0].op = EDrawOp::FillRect;
    want[0].color = IColor(1, 2, 3, 4);
    want[0].rect = IRECT(1.5f, 2.5f, 3.5f, 4.5f);
    want[1].op = EDrawOp::FillRect;
    want[1].color = IColor(200, 9, 8, 7);
    want[1].rect = IRECT(5, 6, 7, 8);
    want[1].blend = IBlend(EBlend::Copy);
    want[2].op = EDrawOp::DrawRect;
    want[2].color = IColor(5, 6, 7, 8);
    want[2].rect = IRECT(10, 11, 12, 13);
    want[2].thickness = 6.f;
    want[3].op = EDrawOp::DrawLine;
    want[3].color = IColor(9, 10, 11, 12);
    want[3].x1 = 1.25f, want[3].y1 = 2.25f, want[3].x2 = 3.25f, want[3].y2 = 4.25f, want[3].thickness = 3.f;
    want[4].op = EDrawOp::DrawDottedLine;
    want[4].color = IColor(13, 14, 15, 16);
    want[4].x1 = 5, want[4].y1 = 6, want[4].x2 = 7, want[4].y2 = 8, want[4].thickness = 1, want[4].dashLength = 2;
    want[5].op = EDrawOp::FillCircle;
    want[5].color = IColor(17, 18, 19, 20);
    want[5].cx = 50.5f, want[5].cy = 60.5f, want[5].r = 1.5f;
    want[6].op = EDrawOp::FillArc;
    want[6].color = IColor(21, 22, 23, 24);
    want[6].cx = 30, want[6].cy = 40, want[6].r = 25.5f, want[6].a1 = 30, want[6].a2 = 60;
    want[7].op = EDrawOp::DrawText;
    // The text colour is expected twice, once as the colour of the call and once inside its text
    // style.
    want[7].color = IColor(25, 26, 27, 28);
    want[7].rect = IRECT(0, 1, 2, 3);
    want[7].text = IText(22.f, IColor(25, 26, 27, 28), "Ariblk", EAlign::Far, EVAlign::Bottom, 15.f);
    want[7].str = "A1: 55 Hz";

    // This has to be an ASSERT: the loop indexes rec.calls up to want.size(), so a shorter log
    // would be read past its end.
    ASSERT_EQ(rec.calls.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rec.calls[i], want[i]) << "call " << i;
    ASSERT_EQ(rec.frames.size(), 1u);
    EXPECT_EQ(rec.frames[0].pixelWidth, 1100);
    EXPECT_EQ(rec.frames[0].pixelHeight, 550);
    // Draw without an argument is a full draw, so the frame carries no clip region.
    EXPECT_FALSE(rec.frames[0].clipped);
}

TEST(Context, PanelBeneathControlsInAttachmentOrderResizerOnTop) {
    IGraphics g(1100, 550, 60, 1.f, nullptr);
    RecordingBackend rec;
    g.SetBackend(&rec);
    // Attached in the editor's order: resizer first, then the panel, then the rest.
    g.AttachCornerResizer(EUIResizerMode::Scale, false);
    // The probes differ only in the red component, 1, 2 and 3, which is how the calls are told
    // apart below. This one is attached before the panel and must still end up above it.
    g.AttachControl(new ProbeControl(IRECT(0, 0, 10, 10), IColor(255, 1, 0, 0)));
    g.AttachPanelBackground(IColor(255, 13, 7, 63));
    g.AttachControl(new ProbeControl(IRECT(5, 5, 20, 20), IColor(255, 2, 0, 0)));
    g.AttachControl(new ProbeControl(IRECT(0, 0, 10, 10), IColor(255, 3, 0, 0)));
    g.Draw();

    // Attached as resizer, 1, panel, 2, 3, but drawn as panel, 1, 2, 3, resizer: the panel goes to
    // the bottom and the resizer to the top, while the others keep their relative order.
    ASSERT_EQ(rec.calls.size(), 5u);
    EXPECT_EQ(rec.calls[0].color, IColor(255, 13, 7, 63));
    EXPECT_EQ(rec.calls[0].rect, IRECT(0, 0, 1100, 550));
    EXPECT_EQ(rec.calls[1].color.R, 1);
    EXPECT_EQ(rec.calls[2].color.R, 2);
    EXPECT_EQ(rec.calls[3].color.R, 3);
    EXPECT_EQ(rec.calls[4].color, IColor(10, 0, 0, 0));
    // An 18 unit square, one unit in from the right and bottom edges: 1100 - 1 = 1099 and 1099 -
    // 18 = 1081, likewise 549 and 531.
    EXPECT_EQ(rec.calls[4].rect, IRECT(1081, 531, 1099, 549));
}

TEST(Context, TagsAreUniqueAndMessagesReachOnlyTheirControl) {
    IGraphics g(100, 100, 60, 1.f, nullptr);
    // Attaching a raw pointer gives back the base type, hence the cast. The unique_ptr form used
    // next keeps the concrete type, so msgs can be read directly.
    auto* untagged = static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(IRECT(), COLOR_BLACK)));
    auto* zero = g.AttachControl(std::make_unique<ProbeControl>(IRECT(), COLOR_BLACK), 0);
    auto* two = g.AttachControl(std::make_unique<ProbeControl>(IRECT(), COLOR_BLACK), 2);
    EXPECT_THROW(g.AttachControl(new ProbeControl(IRECT(), COLOR_BLACK), 2), std::invalid_argument);
    EXPECT_THROW(g.AttachControl(nullptr), std::invalid_argument);
    // Any number of controls may go without a tag.
    g.AttachControl(new ProbeControl(IRECT(), COLOR_BLACK), -7);
    // Two refused attachments must leave nothing behind: the four are the untagged control, tags 0
    // and 2, and the one given -7.
    EXPECT_EQ(g.NControls(), 4);

    EXPECT_EQ(g.GetControlWithTag(0), zero);
    EXPECT_EQ(g.GetControlWithTag(2), two);
    EXPECT_EQ(g.GetControlWithTag(1), nullptr);
    // Two controls without a tag are attached at this point, yet looking up kNoTag must not find
    // either of them.
    EXPECT_EQ(g.GetControlWithTag(kNoTag), nullptr);
    EXPECT_EQ(untagged->GetTag(), kNoTag);
    // Index 3 is the control attached with -7; its negative tag is stored as kNoTag.
    EXPECT_EQ(g.GetControl(3)->GetTag(), kNoTag);

    const std::uint8_t bytes[3] = {7, 8, 9};
    g.ReceiveControlMsg(2, 42, 3, bytes);
    g.ReceiveControlMsg(1, 1, 3, bytes);        // nobody has tag 1: dropped
    g.ReceiveControlMsg(kNoTag, 1, 3, bytes);   // untagged controls are unreachable
    g.ReceiveControlMsg(0, 5, -4, bytes);       // a negative size arrives as an empty message
    g.ReceiveControlMsg(0, 6, 16, nullptr);     // so do bytes promised at null

    // Exactly one message, so those sent to tag 1 and to kNoTag did not stray here.
    ASSERT_EQ(two->msgs.size(), 1u);
    EXPECT_EQ(two->msgs[0].msgTag, 42);
    EXPECT_EQ(two->msgs[0].dataSize, 3);
    EXPECT_EQ(two->msgs[0].bytes, (std::vector<std::uint8_t>{7, 8, 9}));
    ASSERT_EQ(zero->msgs.size(), 2u);
    // The first message was sent with size -4, the second with size 16 and a null pointer. Both
    // are delivered rather than dropped, with their size set to 0.
    EXPECT_EQ(zero->msgs[0].dataSize, 0);
    EXPECT_EQ(zero->msgs[1].dataSize, 0);
    EXPECT_TRUE(untagged->msgs.empty());

    // Through the framework's interface, the same routing.
    IControlMsgReceiver& receiver = g;
    receiver.ReceiveControlMsg(2, 43, 1, bytes);
    EXPECT_EQ(two->msgs.size(), 2u);
}

TEST(Context, OnlyDirtyDrawingRedrawsTheDirtyRegionAndWhatLiesBeneath) {
    IGraphics g(100, 100, 60, 1.f, nullptr);
    RecordingBackend rec;
    g.SetBackend(&rec);
    g.AttachPanelBackground(COLOR_GRAY);
    auto* a = g.AttachControl(std::make_unique<ProbeControl>(IRECT(0, 0, 40, 40), IColor(255, 1, 0, 0)));
    // Placed clear of the other probes: c ends at 50 and this one begins at 60, whereas a reaches
    // 40 and so shares the square from 30 to 40 with c.
    auto* b = g.AttachControl(std::make_unique<ProbeControl>(IRECT(60, 60, 90, 90), IColor(255, 2, 0, 0)));
    auto* c = g.AttachControl(std::make_unique<ProbeControl>(IRECT(30, 30, 50, 50), IColor(255, 3, 0, 0)));

    EXPECT_TRUE(g.IsDirty());  // new controls
    // Even a draw limited to dirty controls paints all four here, because newly attached controls
    // start dirty.
    g.Draw(true);
    EXPECT_FALSE(g.IsDirty());
    EXPECT_EQ(rec.calls.size(), 4u);

    rec.Clear();
    g.Draw(true);  // nothing dirty: no frame at all
    EXPECT_TRUE(rec.frames.empty());
    EXPECT_TRUE(rec.calls.empty());

    // Marking c dirty redraws the panel and a (beneath it, overlapping), then c; b is untouched.
    c->SetDirty(false);
    EXPECT_TRUE(c->IsDirty());
    EXPECT_TRUE(g.IsDirty());
    g.Draw(true);
    ASSERT_EQ(rec.frames.size(), 1u);
    EXPECT_TRUE(rec.frames[0].clipped);
    // The clip is exactly the rectangle of c, the only dirty control.
    EXPECT_EQ(rec.frames[0].clip, IRECT(30, 30, 50, 50));
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[0].color, COLOR_GRAY);
    EXPECT_EQ(rec.calls[1].color.R, 1);
    EXPECT_EQ(rec.calls[2].color.R, 3);
    // The single draw is the one from the first frame.
    EXPECT_EQ(static_cast<ProbeControl*>(b)->draws, 1);
    EXPECT_FALSE(a->IsDirty() || b->IsDirty() || c->IsDirty());

    // A full draw draws everything, dirty or not; hidden controls never.
    rec.Clear();
    // Hiding b leaves the panel, a and c, hence three calls, although a and c were clean before.
    b->Hide(true);
    g.Draw(false);
    EXPECT_EQ(rec.calls.size(), 3u);
}

TEST(Context, AControlThatMarksItselfWhileDrawingIsDrawnAgain) {
    class Animated : public IControl {
    public:
        Animated() : IControl(IRECT(0, 0, 10, 10)) {}
        void Draw(IGraphics& g) override {
            g.FillRect(COLOR_WHITE, mRECT);
            // Marks itself dirty from inside its own Draw, the way an animation asks for its next
            // frame.
            SetDirty(false);
        }
    };
    IGraphics g(100, 100, 60, 1.f, nullptr);
    RecordingBackend rec;
    g.SetBackend(&rec);
    g.AttachControl(new Animated);
    g.Draw(true);
    // The mark made during drawing has to survive the frame. A context that cleared the flags
    // after calling Draw would wipe it out, and the animation would stop after one frame.
    EXPECT_TRUE(g.IsDirty());
    g.Draw(true);
    EXPECT_EQ(rec.frames.size(), 2u);
}

TEST(Context, SetDirtyTriggersTheActionOnlyWhenAsked) {
    int actions = 0;
    ProbeControl probe(IRECT(), COLOR_BLACK);
    probe.SetActionFunction([&actions](IControl*) { ++actions; });
    // New controls start dirty, so without this the IsDirty check below would pass whatever
    // SetDirty did.
    probe.SetClean();
    probe.SetDirty(false);
    EXPECT_TRUE(probe.IsDirty());
    EXPECT_EQ(actions, 0);
    // Called without an argument, SetDirty also runs the action; the count of 1 shows the earlier
    // SetDirty(false) did not.
    probe.SetDirty();
    EXPECT_EQ(actions, 1);
}

// Requests are limited to 0.5 .. 2, so -3 gives 0.5 and 7 gives 2. NaN and infinity are not
// clamped to a limit but leave the scale at 1, which is also the starting scale. The output size
// is the base size times the scale in whole pixels: 1100 * 0.731 = 804.1 gives 804.
TEST(Context, ScaleIsClampedAndTheOutputSizeFollows) {
    struct Case { float request, scale; int width, height; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Only the first entry names Case; that fixes the element type of the list, and the bare
    // braces after it are converted to it.
    for (const Case c : {Case{1.f, 1.f, 1100, 550}, {0.5f, 0.5f, 550, 275}, {2.f, 2.f, 2200, 1100},
                         {0.1f, 0.5f, 550, 275}, {-3.f, 0.5f, 550, 275}, {7.f, 2.f, 2200, 1100},
                         {1.5f, 1.5f, 1650, 825}, {0.731f, 0.731f, 804, 402}, {nan, 1.f, 1100, 550},
                         {inf, 1.f, 1100, 550}}) {
        // A fresh context for each case, so no request is influenced by the scale left by the one
        // before.
        IGraphics g(1100, 550, 60, 1.f, nullptr);
        g.SetScale(c.request);
        EXPECT_FLOAT_EQ(g.GetDrawScale(), c.scale) << c.request;
        EXPECT_EQ(g.WindowWidth(), c.width) << c.request;
        EXPECT_EQ(g.WindowHeight(), c.height) << c.request;
        // The base size must not move with the scale, since layout is expressed in it.
        EXPECT_EQ(g.Width(), 1100);
        EXPECT_EQ(g.Height(), 550);
    }
    // The constructor applies the same upper limit as SetScale: 9 becomes 2.
    IGraphics clampedAtBirth(1100, 550, 60, 9.f, nullptr);
    EXPECT_FLOAT_EQ(clampedAtBirth.GetDrawScale(), 2.f);
}

TEST(Context, PictureStaysInBaseCoordinatesAtAnyScaleAndRescalingRedrawsAll) {
    IGraphics g(1100, 550, 60, 1.f, nullptr);
    RecordingBackend rec;
    g.SetBackend(&rec);
    g.AttachControl(new ProbeControl(IRECT(10, 20, 30, 40), COLOR_WHITE));
    g.AttachControl(new ProbeControl(IRECT(50, 20, 60, 40), COLOR_WHITE));
    // This first draw leaves both controls clean, so the dirty state checked after SetScale can
    // only come from the change of scale.
    g.Draw();
    rec.Clear();
    g.SetScale(2.f);
    EXPECT_TRUE(g.IsDirty());
    g.Draw(true);
    ASSERT_EQ(rec.frames.size(), 1u);
    EXPECT_EQ(rec.frames[0].pixelWidth, 2200);
    EXPECT_FLOAT_EQ(rec.frames[0].scale, 2.f);
    ASSERT_EQ(rec.calls.size(), 2u);
    // The rectangle arrives unscaled; the back end learns the factor of 2 from the frame and has
    // to apply it itself.
    EXPECT_EQ(rec.calls[0].rect, IRECT(10, 20, 30, 40));
}

TEST(Context, MouseFindsTheTopmostControlThatTakesIt) {
    IGraphics g(1100, 550, 60, 1.f, nullptr);
    // Covers the whole area, so each point inside it has at least this control, and the checks
    // below depend on what lies above it.
    auto* below = g.AttachControl(new ProbeControl(IRECT(0, 0, 1100, 550), COLOR_BLACK));
    auto* text = g.AttachControl(new ITextControl(IRECT(0, 0, 100, 100), "x"));
    auto* resizer = g.AttachCornerResizer();
    EXPECT_EQ(g.GetMouseControl(50, 50), below);  // the text ignores the mouse
    EXPECT_TRUE(text->GetIgnoreMouse());
    // The point lies inside the resizer's square, 1081 .. 1099 by 531 .. 549, and also inside the
    // control below, so the topmost must win.
    EXPECT_EQ(g.GetMouseControl(1090, 540), resizer);
    EXPECT_EQ(g.GetMouseControl(-1, 5), nullptr);
}

} // namespace
