// The editor's picture is the same to the last bit, at several scales and
// over a run of frames on one reused image, as the one the plain drawing
// gives: every primitive drawn in turn onto a cleared image, the raster back
// end with the fast path that skips a clear hidden by an opaque panel off.
#include "editor/EditorLayout.h"

#include "platform/graphics/FontLibrary.h"
#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/IPanelControl.h"
#include "platform/graphics/IDrawBackend.h"
#include "platform/graphics/IGraphicsDelegate.h"
#include "platform/graphics/RasterBackend.h"
#include "protocol/MeterPacket.h"
#include "resources/fonts/EmbeddedResources.h"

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

// The plain drawing: the raster back end with its clear-skipping fast path
// off, so every full frame clears the whole image before drawing.
class ReferenceBackend : public RasterBackend {
public:
    ReferenceBackend() { SkipCoveredClears(false); }
    cairo_surface_t* Image() const { return GetSurface(); }
};

// Parameters as the captions read them; the texts can be changed between
// frames.
struct Parameters : IGraphicsDelegate {
    std::vector<std::string> texts{"440.00", "0", "-50", "10"};
    int NParams() const override { return 4; }
    std::string GetParamDisplayText(int i) const override { return texts[std::size_t(i)]; }
    std::string GetParamLabel(int i) const override
    {
        const char* units[] = {"Hz", "", "dB", "dB"};
        return units[i];
    }
    bool IsParamList(int i) const override { return i == 1; }
    std::vector<std::string> GetParamListTexts(int i) const override
    {
        return i == 1 ? std::vector<std::string>{"0", "1"} : std::vector<std::string>{};
    }
    void BeginInformHostOfParamChangeFromUI(int) override {}
    bool SetParamFromText(int, std::string_view) override { return false; }
    void EndInformHostOfParamChangeFromUI(int) override {}
};

// Rounds of display packets: lit pitch classes of octaves 3 and 4 at 0 dB,
// the rest at -80 dB, in the given range and tuning.
void Feed(IGraphics& g, int rounds, const std::vector<int>& lit, double lo, double hi, double tuning)
{
    const auto isLit = [&lit](int k) { return std::find(lit.begin(), lit.end(), k) != lit.end(); };
    for (int round = 0; round < rounds; ++round) {
        OctaveMeanPacket means;
        means.controlTag = octaveMagnitudesTag;
        for (int o = 0; o < 9; ++o) {
            OctavePacket p;
            p.controlTag = cqtDisplayTag;
            p.values[0] = o;
            p.values[1] = lo;
            p.values[2] = hi;
            p.values[3] = tuning;
            double sum = 0;
            for (int j = 0; j < 12; ++j) {
                p.values[4 + j] = (o == 3 || o == 4) && isLit(j) ? 1.0 : 1e-4;
                sum += p.values[4 + j];
            }
            means.values[o] = sum / 12;
            g.ReceiveControlMsg(cqtDisplayTag, 0, sizeof p, &p);
        }
        PitchClassPacket classes;
        classes.controlTag = noteDistributionTag;
        for (int k = 0; k < 12; ++k)
            classes.values[k] = isLit(k) ? 1.0 : -1.0 / 3.0;
        g.ReceiveControlMsg(noteDistributionTag, 0, sizeof classes, &classes);
        g.ReceiveControlMsg(octaveMagnitudesTag, 0, sizeof means, &means);
    }
}

// Number of pixels whose 32-bit words differ between the two images (all of
// them when the sizes differ).
long DifferingPixels(cairo_surface_t* a, cairo_surface_t* b)
{
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b) || w <= 0 || h <= 0)
        return -1;
    long differing = 0;
    for (int y = 0; y < h; ++y) {
        const auto* ra = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(a) +
                                                                std::size_t(y) * cairo_image_surface_get_stride(a));
        const auto* rb = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(b) +
                                                                std::size_t(y) * cairo_image_surface_get_stride(b));
        for (int x = 0; x < w; ++x)
            differing += ra[x] != rb[x];
    }
    return differing;
}

// One editor drawn twice per step, through the reference and through the
// raster back end; each keeps its image from frame to frame.
struct Pair {
    Parameters parameters;
    std::unique_ptr<IGraphics> g = MakeSpectrineGraphics(&Resources::ModuleResources(), &parameters);
    ReferenceBackend reference;
    RasterBackend raster;

    explicit Pair(float scale)
    {
        LayoutSpectrineEditor(*g);
        g->SetScale(scale);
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
        return DifferingPixels(reference.Image(), raster.GetSurface());
    }
};

class EditorPixelIdentity : public testing::TestWithParam<float> {};

TEST_P(EditorPixelIdentity, FedEditorMatchesThePlainDrawingFrameAfterFrame)
{
    Pair pair(GetParam());
    EXPECT_EQ(pair.Draw(false), 0) << "empty displays";

    Feed(*pair.g, 30, {0, 4, 7}, -50, 10, 440);
    EXPECT_EQ(pair.Draw(false), 0) << "C major chord settled";

    // Another chord half-way in, another range and tuning, other captions,
    // the corner resizer hovered: every layer changes.
    Feed(*pair.g, 3, {2, 5, 9}, -120, 0, 415);
    pair.parameters.texts = {"415.00", "1", "-120", "0"};
    pair.g->GetCornerResizer()->OnMouseOver(0, 0, IMouseMod{});
    EXPECT_EQ(pair.Draw(false), 0) << "moving bars, new range and captions";

    // The dirty-only frames a live window draws, between full ones.
    Feed(*pair.g, 1, {2, 5, 9}, -120, 0, 415);
    EXPECT_EQ(pair.Draw(true), 0) << "dirty displays only";
    pair.g->GetCornerResizer()->OnMouseOut();
    EXPECT_EQ(pair.Draw(true), 0) << "dirty corner only";
    Feed(*pair.g, 40, {}, -120, 0, 415);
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
            EXPECT_EQ(DifferingPixels(reference.Image(), raster.GetSurface()), 0);
        }
    }
}

} // namespace
