// The editor's picture is the same to the last bit, at several scales and
// over a run of frames on one reused image, as the one the plain drawing
// gives: every primitive drawn in turn onto a cleared image, the raster back
// end with the fast path that skips a clear hidden by an opaque panel off.
#include "platform/graphics/FontLibrary.h"
#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/IPanelControl.h"
#include "platform/graphics/IDrawBackend.h"
#include "platform/graphics/RasterBackend.h"
#include "resources/fonts/EmbeddedResources.h"
#include "tests/support/DisplayPackets.h"
#include "tests/support/EditorUnderTest.h"
#include "tests/support/SurfaceDifference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace iplug::igraphics;
using namespace testsupport;

// The plain drawing: the raster back end with its clear-skipping fast path
// off, so every full frame clears the whole image before drawing.
class ReferenceBackend : public RasterBackend {
public:
    ReferenceBackend() { SkipCoveredClears(false); }
    cairo_surface_t* Image() const { return GetSurface(); }
};

// One editor drawn twice per step, through the reference and through the
// raster back end; each keeps its image from frame to frame.
struct Pair : EditorUnderTest {
    ReferenceBackend reference;
    RasterBackend raster;

    explicit Pair(float scale)
        : EditorUnderTest(scale)
    {
        // The plain drawing, every frame whole or clipped; frames over the
        // static layer are compared with it in EditorStaticLayerTest.
        g->SetStaticLayerEnabled(false);
    }
    long Draw(bool onlyDirty)
    {
        // Both draws must see the same dirty state.
        std::vector<IControl*> all{g->GetBackgroundControl(), g->GetCornerResizer()};
        for (int i = 0; i < g->NControls(); ++i)
            all.push_back(g->GetControl(i));
        std::vector<bool> dirty;
        for (IControl* c : all)
            dirty.push_back(c->IsDirty());
        g->SetBackend(&reference);
        g->Draw(onlyDirty);
        for (std::size_t i = 0; i < all.size(); ++i)
            if (dirty[i]) all[i]->SetDirty(false);
        g->SetBackend(&raster);
        g->Draw(onlyDirty);
        g->SetBackend(nullptr);
        return CompareSurfaces(reference.Image(), raster.GetSurface()).pixels;
    }
};

class EditorPixelIdentity : public testing::TestWithParam<float> {};

TEST_P(EditorPixelIdentity, FedEditorMatchesThePlainDrawingFrameAfterFrame)
{
    Pair pair(GetParam());
    EXPECT_EQ(pair.Draw(false), 0) << "empty displays";

    FeedChord(*pair.g, {0, 4, 7}, -50, 10, 440, 30);
    EXPECT_EQ(pair.Draw(false), 0) << "C major chord settled";

    // Another chord half-way in, another range and tuning, other captions,
    // the corner resizer hovered: every layer changes.
    FeedChord(*pair.g, {2, 5, 9}, -120, 0, 415, 3);
    pair.parameters.texts = {"415.00", "1", "-120", "0"};
    pair.g->GetCornerResizer()->OnMouseOver(0, 0, IMouseMod{});
    EXPECT_EQ(pair.Draw(false), 0) << "moving bars, new range and captions";

    // The dirty-only frames a live window draws, between full ones.
    FeedChord(*pair.g, {2, 5, 9}, -120, 0, 415);
    EXPECT_EQ(pair.Draw(true), 0) << "dirty displays only";
    pair.g->GetCornerResizer()->OnMouseOut();
    EXPECT_EQ(pair.Draw(true), 0) << "dirty corner only";
    FeedChord(*pair.g, {}, -120, 0, 415, 40);
    EXPECT_EQ(pair.Draw(false), 0) << "everything decayed";
}

// 1 and 2 are the sizes that matter; 0.5 and 1.37 put the panel's and the
// displays' edges between pixels at the image's border or inside it.
INSTANTIATE_TEST_SUITE_P(Scales, EditorPixelIdentity, testing::Values(1.0f, 2.0f, 0.5f, 1.37f));

// Frames that start otherwise than with an opaque fill over everything:
// nothing may be skipped then.
TEST(PixelIdentity, FramesWithoutAnOpaqueFullPanelMatchThePlainDrawing)
{
    struct Case {
        const char* what;
        IColor panel;
        bool withPanel;
    };
    const Case cases[] = {
        {"translucent panel", IColor(128, 40, 80, 120), true},
        {"no panel", IColor(), false},
        {"opaque panel", IColor(255, 40, 80, 120), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IGraphics g(200, 120, 60, 1.f, &Resources::ModuleResources());
        g.LoadFont("Roboto-Regular", "arialbd.ttf");
        if (c.withPanel) g.AttachPanelBackground(c.panel);
        struct Scene : IControl {
            using IControl::IControl;
            void Draw(IGraphics& gr) override
            {
                gr.FillRect(IColor(255, 0, 0, 0), IRECT(10, 10, 100, 70));         // aligned, opaque
                gr.FillRect(IColor(255, 200, 0, 0), IRECT(20.5f, 15.25f, 60.3f, 50));  // unaligned
                gr.FillRect(IColor(100, 0, 200, 0), IRECT(120, 10, 190, 110));     // translucent
                gr.DrawText(IText(14.f, IColor(255, 255, 255, 255)), "Text 1.76 kHz", IRECT(0, 80, 200, 120));
                gr.FillArc(IColor(255, 0, 0, 200), 150, 60, 40, 30, 100);
                gr.DrawDottedLine(IColor(255, 255, 255, 255), 105.5f, 0, 105.5f, 120, 1.f, 2.f);
                gr.DrawRect(IColor(255, 22, 130, 22), IRECT(5, 5, 195, 115), 6.f);
            }
        };
        g.AttachControl(new Scene(IRECT(0, 0, 200, 120)));
        for (const float scale : {1.0f, 2.0f, 1.37f}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale);
            g.SetScale(scale);
            ReferenceBackend reference;
            RasterBackend raster;
            g.SetBackend(&reference);
            g.Draw(false);
            g.SetBackend(&raster);
            g.Draw(false);
            g.Draw(false);  // again on the kept image
            g.SetBackend(nullptr);
            EXPECT_EQ(CompareSurfaces(reference.Image(), raster.GetSurface()).pixels, 0);
        }
    }
}

} // namespace
