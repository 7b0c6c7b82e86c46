// The stock controls: what each draws, and the hooks the window will drive.
#include "GraphicsTestSupport.h"

#include "platform/graphics/ICaptionControl.h"
#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/IPanelControl.h"
#include "platform/graphics/ITextControl.h"
#include "platform/graphics/RecordingBackend.h"

#include <gtest/gtest.h>

namespace {

using namespace graphics_test;

// A context with its recording back end already connected, shared by the tests here. DrawAll
// empties the log before a full draw and returns a copy of it, so the result holds that one frame
// only and stays valid when later draws change the log.
struct Stage {
    IGraphics g{1100, 550, 60, 1.f, nullptr};
    RecordingBackend rec;
    Stage() { g.SetBackend(&rec); }
    std::vector<RecordedCall> DrawAll() {
        rec.Clear();
        g.Draw();
        return rec.calls;
    }
};

TEST(Controls, TextFillsItsBackgroundThenDrawsItsString) {
    Stage s;
    const IText style(15.f, COLOR_WHITE, "Ariblk", EAlign::Near, EVAlign::Middle);
    s.g.AttachControl(new ITextControl(IRECT(0, 0, 125.71f, 22), "Channel: ", style, IColor(0, 0, 0, 0)));
    s.g.AttachControl(new ITextControl(IRECT(0, 506, 1100, 550), "", style, COLOR_BLACK));
    const auto calls = s.DrawAll();
    // Two calls from the first control and one from the second.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, EDrawOp::FillRect);
    // The first component is alpha, so this background is fully transparent, and its fill is still
    // sent to the back end.
    EXPECT_EQ(calls[0].color, IColor(0, 0, 0, 0));
    EXPECT_EQ(calls[1].op, EDrawOp::DrawText);
    EXPECT_EQ(calls[1].str, "Channel: ");
    EXPECT_EQ(calls[1].text, style);
    EXPECT_EQ(calls[1].rect, IRECT(0, 0, 125.71f, 22));
    // The empty footer string: its background only.
    EXPECT_EQ(calls[2].op, EDrawOp::FillRect);
    EXPECT_EQ(calls[2].color, COLOR_BLACK);
}

TEST(Controls, CaptionShowsDisplayTextBlankAndUnitOverItsBackground) {
    Stage s;
    FakeDelegate delegate;
    // Parameter 0 has a unit and parameter 1 has none, which covers both forms of the caption's
    // text.
    delegate.params = {{"440.00", "Hz", {}}, {"1", "", {"1", "2"}}};
    s.g.SetDelegate(&delegate);
    const IText style(15.f, COLOR_BLACK, "Roboto-Regular");
    auto* tuning = static_cast<ICaptionControl*>(s.g.AttachControl(new ICaptionControl(IRECT(1, 2, 3, 4), 0, style)));
    s.g.AttachControl(new ICaptionControl(IRECT(5, 6, 7, 8), 1, style));
    s.g.AttachControl(new ICaptionControl(IRECT(5, 6, 7, 8), 9, style));  // no such parameter
    auto calls = s.DrawAll();
    // Background and text for each of the first two captions, then only a background for the
    // third, because parameter 9 does not exist.
    ASSERT_EQ(calls.size(), 5u);
    // No background was passed to the caption, so this grey is its default.
    EXPECT_EQ(calls[0].color, IColor(255, 200, 200, 200));
    EXPECT_EQ(calls[1].str, "440.00 Hz");
    EXPECT_EQ(calls[1].text, style);
    EXPECT_EQ(calls[3].str, "1");  // no unit, no trailing blank
    EXPECT_EQ(calls[4].op, EDrawOp::FillRect);

    // A changed value shows at the next frame once the parameter is marked.
    delegate.params[0].display = "432.00";
    // Changing the delegate's text does not itself mark a control; this call marks the caption
    // linked to parameter 0, so that the dirty-only draw below picks it up.
    s.g.SetParamDirty(0);
    EXPECT_TRUE(tuning->IsDirty());
    s.rec.Clear();
    s.g.Draw(true);
    // One text only: the caption of parameter 1 is neither marked nor touching the redrawn
    // rectangle.
    ASSERT_EQ(s.rec.Count(EDrawOp::DrawText), 1u);
    EXPECT_EQ(s.rec.OfType(EDrawOp::DrawText)[0].str, "432.00 Hz");
}

TEST(Controls, CaptionClickAsksTheContextForAnEdit) {
    Stage s;
    auto* caption = s.g.AttachControl(new ICaptionControl(IRECT(0, 0, 50, 20), 3));
    EXPECT_FALSE(caption->GetIgnoreMouse());
    IMouseMod left;
    left.L = true;
    caption->OnMouseDown(1, 1, left);  // no handler yet: nothing happens
    // Starts at -1, which is not the caption's index 3, so an unwanted call of the handler would
    // show.
    int asked = -1;
    IControl* from = nullptr;
    s.g.SetParamEditHandler([&](IControl& c, int idx) { from = &c, asked = idx; });
    caption->OnMouseDown(1, 1, IMouseMod{});  // not the left button
    EXPECT_EQ(asked, -1);
    caption->OnMouseDown(1, 1, left);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(from, caption);
}

TEST(Controls, CornerResizerSitsInTheCornerAndDarkensWhileHoveredOrDragged) {
    Stage s;
    auto* resizer = s.g.AttachCornerResizer(EUIResizerMode::Scale, false);
    EXPECT_EQ(resizer->GetRECT(), IRECT(1081, 531, 1099, 549));
    EXPECT_EQ(s.g.GetResizerMode(), EUIResizerMode::Scale);
    EXPECT_FALSE(s.g.GetLayoutOnResize());

    // Draws a full frame and returns the resizer's colour. EXPECT does not end the lambda, and
    // ASSERT cannot be used where a value is returned, so an empty log is handled separately
    // before back() is called.
    auto colourNow = [&s] {
        const auto calls = s.DrawAll();
        EXPECT_EQ(calls.size(), 1u);
        return calls.empty() ? IColor() : calls.back().color;
    };
    EXPECT_EQ(colourNow(), IColor(10, 0, 0, 0));
    resizer->OnMouseOver(1090, 540, IMouseMod{});
    EXPECT_TRUE(resizer->IsDirty());
    EXPECT_EQ(colourNow(), IColor(255, 0, 0, 0));
    resizer->OnMouseOut();
    EXPECT_EQ(colourNow(), IColor(10, 0, 0, 0));
    IMouseMod left;
    left.L = true;
    // The pointer has already left through OnMouseOut, so the dark colour after this comes from
    // dragging alone.
    resizer->OnMouseDown(1090, 540, left);
    EXPECT_TRUE(resizer->IsDragging());
    EXPECT_EQ(colourNow(), IColor(255, 0, 0, 0));
    resizer->OnMouseUp(1090, 540, left);
    EXPECT_EQ(colourNow(), IColor(10, 0, 0, 0));

    // Its square follows the base size, not the scale.
    IGraphics small(200, 100, 60, 2.f, nullptr);
    // The same margins from a smaller base: 200 - 1 - 18 = 181 and 100 - 1 - 18 = 81. The scale of
    // 2 does not enter.
    EXPECT_EQ(small.AttachCornerResizer()->GetRECT(), IRECT(181, 81, 199, 99));
}

TEST(Controls, PanelFillsItsRectangle) {
    Stage s;
    // Attached as an ordinary control, the panel keeps the rectangle it was given, unlike one
    // attached through AttachPanelBackground, which spans the whole base area.
    s.g.AttachControl(new IPanelControl(IRECT(3, 4, 5, 6), IColor(255, 13, 7, 63)));
    const auto calls = s.DrawAll();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, EDrawOp::FillRect);
    EXPECT_EQ(calls[0].rect, IRECT(3, 4, 5, 6));
    EXPECT_EQ(calls[0].color, IColor(255, 13, 7, 63));
}

} // namespace
