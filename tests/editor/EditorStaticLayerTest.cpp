// The editor drawn over its static layer (the static parts drawn once, only
// the moving parts each frame) against the same editor drawn in full every
// frame: pixel for pixel, at several scales, over full and dirty-only frames
// and after the range, the tuning, the captions and the size change.
#include "editor/EditorLayout.h"

#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/RasterBackend.h"
#include "protocol/MeterPacket.h"
#include "resources/fonts/EmbeddedResources.h"
#include "tests/support/CaptionParameters.h"
#include "tests/support/DisplayPackets.h"
#include "tests/support/SurfaceDifference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace iplug::igraphics;
using namespace testsupport;

// The same editor twice, fed alike: one drawn in full every frame, the other
// over its static layer. Each keeps its image from frame to frame.
struct TwoEditors {
    CaptionParameters parameters;
    std::unique_ptr<IGraphics> full = MakeSpectrineGraphics(&Resources::ModuleResources(), &parameters);
    std::unique_ptr<IGraphics> layered = MakeSpectrineGraphics(&Resources::ModuleResources(), &parameters);
    RasterBackend fullImage;
    RasterBackend layeredImage;

    explicit TwoEditors(float scale)
    {
        for (IGraphics* g : {full.get(), layered.get()}) {
            LayoutSpectrineEditor(*g);
            g->SetScale(scale);
        }
        full->SetStaticLayerEnabled(false);
        full->SetBackend(&fullImage);
        layered->SetBackend(&layeredImage);
    }
    void Feed(const std::vector<int>& lit, double lo, double hi, double tuning, int rounds = 1)
    {
        for (IGraphics* g : {full.get(), layered.get()})
            FeedChord(*g, lit, lo, hi, tuning, rounds);
    }
    // The musical estimates: tuning, chord and key in the footer, a deviation
    // for the pointer readout.
    void FeedEstimates(double tuningHz, int root, int tonic)
    {
        EstimatePacket p;
        p.controlTag = estimatesTag;
        for (double& v : p.values)
            v = std::nan("");
        p.values[0] = tuningHz;
        p.values[1] = 0.9;
        p.values[2] = root;
        p.values[3] = 0;
        p.values[4] = root;
        p.values[5] = tonic;
        p.values[6] = 0;
        p.values[7] = 0.8;
        p.values[estimateCentsOffset + 12 * 5 + 9] = 7.0;
        for (IGraphics* g : {full.get(), layered.get()})
            g->ReceiveControlMsg(estimatesTag, 0, sizeof p, &p);
    }
    // The pointer over a bar of the spectrum, which shows its readout.
    void Hover(float x, float y)
    {
        for (IGraphics* g : {full.get(), layered.get()})
            g->GetControlWithTag(cqtDisplayTag)->OnMouseOver(x, y, IMouseMod{});
    }
    void SetScale(float scale)
    {
        full->SetScale(scale);
        layered->SetScale(scale);
    }
    // The layered editor draws as asked; the reference always in full.
    SurfaceDifference Draw(bool onlyDirty)
    {
        layered->Draw(onlyDirty);
        full->Draw(false);
        return CompareSurfaces(fullImage.GetSurface(), layeredImage.GetSurface());
    }
};

// Every pixel the same, except where two controls share a pixel column or
// row at a fractional scale (the spectrum's right edge, x = 880, meets both
// charts): the context redraws those seams clipped, and Cairo's clipped
// drawing of an antialiased edge may differ from the unclipped by a level.
void ExpectSamePicture(const SurfaceDifference& d, float scale, const char* step)
{
    SCOPED_TRACE(step);
    ASSERT_GE(d.pixels, 0) << "image sizes differ";
    const bool seams = scale != 0.5f && scale != 1.0f && scale != 2.0f;
    if (!seams) {
        EXPECT_EQ(d.pixels, 0) << d;
        return;
    }
    const long all = std::lround(1100.0 * scale) * std::lround(550.0 * scale);
    EXPECT_LE(d.maxLevel, 1) << d;
    EXPECT_LE(d.pixels, all / 10000) << d;
}

class EditorStaticLayer : public testing::TestWithParam<float> {};

TEST_P(EditorStaticLayer, MatchesTheFullDrawingFrameAfterFrame)
{
    const float scale = GetParam();
    TwoEditors e(scale);
    ExpectSamePicture(e.Draw(false), scale, "empty displays");

    e.Feed({0, 4, 7}, -50, 10, 440, 30);
    ExpectSamePicture(e.Draw(false), scale, "C major chord settled");
    e.Feed({0, 4, 7}, -50, 10, 440);
    ExpectSamePicture(e.Draw(true), scale, "dirty-only frame, nothing static changed");

    // The range moves the grid and its labels; the tuning the octave labels.
    e.Feed({2, 5, 9}, -120, 0, 440);
    ExpectSamePicture(e.Draw(true), scale, "range changed");
    e.Feed({2, 5, 9}, -120, 0, 415, 2);
    ExpectSamePicture(e.Draw(true), scale, "tuning changed");

    // A caption follows its parameter (the channel here).
    e.parameters.texts = {"415.00", "1", "-120", "0"};
    for (IGraphics* g : {e.full.get(), e.layered.get()})
        for (int p = 0; p < 4; ++p)
            g->SetParamDirty(p);
    ExpectSamePicture(e.Draw(true), scale, "captions changed");

    e.SetScale(1.5f);
    ExpectSamePicture(e.Draw(false), 1.5f, "other size");
    e.Feed({2, 5, 9}, -120, 0, 415);
    ExpectSamePicture(e.Draw(true), 1.5f, "other size, dirty-only frame");
    e.SetScale(scale);
    ExpectSamePicture(e.Draw(true), scale, "size back");

    // The estimates and the pointer readout are moving parts too.
    const int layers = e.layered->StaticLayerDrawCount();
    e.FeedEstimates(442.3, 9, 9);
    e.Feed({2, 5, 9}, -120, 0, 415);
    ExpectSamePicture(e.Draw(true), scale, "estimates shown");
    e.FeedEstimates(439.0, 2, 9);
    e.Hover(400, 300);
    ExpectSamePicture(e.Draw(true), scale, "estimates changed, pointer readout");
    e.Hover(600, 200);
    ExpectSamePicture(e.Draw(true), scale, "pointer moved");
    EXPECT_EQ(e.layered->StaticLayerDrawCount(), layers) << "no static change";

    e.layered->GetCornerResizer()->OnMouseOver(0, 0, IMouseMod{});
    e.full->GetCornerResizer()->OnMouseOver(0, 0, IMouseMod{});
    ExpectSamePicture(e.Draw(true), scale, "corner resizer hovered");

    e.Feed({}, -120, 0, 415, 40);
    ExpectSamePicture(e.Draw(true), scale, "everything decayed, dirty-only frame");
    ExpectSamePicture(e.Draw(false), scale, "everything decayed, full frame");
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorStaticLayer, testing::Values(0.5f, 1.0f, 1.37f, 2.0f));

// The layer is drawn again only when something it shows changed: not for
// packets that move bars and sectors, but for a new range, tuning, caption
// text, scale or hovered corner.
TEST(EditorStaticLayer, IsRedrawnOnlyWhenWhatItShowsChanges)
{
    TwoEditors e(1.0f);
    IGraphics& g = *e.layered;
    const auto draws = [&g] { return g.StaticLayerDrawCount(); };
    FeedChord(g, {0, 4, 7}, -50, 10, 440);
    g.Draw(false);
    EXPECT_EQ(draws(), 1);
    for (int frame = 0; frame < 5; ++frame) {
        FeedChord(g, {0, 4, 7}, -50, 10, 440);
        g.Draw(frame % 2 == 0);
    }
    EXPECT_EQ(draws(), 1) << "packets in the same range and tuning";
    g.Draw(true);
    EXPECT_EQ(draws(), 1) << "nothing dirty";

    FeedChord(g, {0, 4, 7}, -60, 10, 440);
    g.Draw(true);
    EXPECT_EQ(draws(), 2) << "range";
    FeedChord(g, {0, 4, 7}, -60, 10, 450);
    g.Draw(true);
    EXPECT_EQ(draws(), 3) << "tuning";
    FeedChord(g, {0, 4, 7}, -60, 10, 450);
    g.Draw(true);
    EXPECT_EQ(draws(), 3) << "the same tuning again";

    const double nan = std::nan("");
    FeedChord(g, {0, 4, 7}, nan, nan, 450);
    g.Draw(true);
    FeedChord(g, {0, 4, 7}, nan, nan, 450);
    g.Draw(true);
    EXPECT_EQ(draws(), 4) << "a range that is not a number, sent twice";

    g.SetParamDirty(0);
    g.Draw(true);
    EXPECT_EQ(draws(), 5) << "a caption";
    g.SetScale(2.0f);
    g.Draw(true);
    EXPECT_EQ(draws(), 6) << "the scale";
    g.GetCornerResizer()->OnMouseOver(0, 0, IMouseMod{});
    g.Draw(true);
    EXPECT_EQ(draws(), 7) << "the corner resizer";
}

} // namespace
