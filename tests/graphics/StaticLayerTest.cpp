// The static layer, on a scene that knows nothing of any plug-in: a control
// split into a static and a moving part, a control drawn after it that
// shares its edge, one that lies over it, one that shows and hides. Frames
// over the layer are compared pixel for pixel with the same scene drawn in
// full, and every pixel a frame changes must lie in what the back end says
// it changed (what a window puts on the screen).
#include "GraphicsTestSupport.h"

#include "platform/graphics/RasterBackend.h"
#include "platform/graphics/RecordingBackend.h"
#include "resources/fonts/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace graphics_test;

// A meter-like control: a frame, a label and a dotted line stay; a bar, a
// slice and a text move with level.
class SplitControl : public IControl {
public:
    explicit SplitControl(const IRECT& r) : IControl(r) {}
    bool HasMovingPart() const override { return true; }
    void Draw(IGraphics& g) override
    {
        DrawStatic(g);
        DrawMoving(g);
    }
    void DrawStatic(IGraphics& g) override
    {
        ++staticDraws;
        g.FillRect(IColor(255, 20, 20, 20), mRECT);
        g.DrawRect(IColor(255, 130, 22, 22), mRECT.GetPadded(-4.f), 3.f);
        g.DrawText(IText(11.f, IColor(255, 255, 255, 255)), label, mRECT);
        g.DrawDottedLine(IColor(255, 255, 255, 255), mRECT.MW(), mRECT.T, mRECT.MW(), mRECT.B, 1.f, 2.f);
    }
    void DrawMoving(IGraphics& g) override
    {
        const float h = mRECT.H() * float(level);
        g.FillRect(IColor(255, 22, 130, 130), IRECT(mRECT.L + 7.3f, mRECT.B - h, mRECT.L + 15.7f, mRECT.B),
                   &BLEND_COPY);
        g.FillArc(IColor(200, 130, 130, 22), mRECT.MW(), mRECT.MH(), 30.f * float(level), 10.f, 100.f + 200.f * float(level));
        g.DrawText(IText(13.f, IColor(255, 255, 0, 255), "Roboto-Regular", EAlign::Far, EVAlign::Top),
                   level > 0.5 ? "high" : "low", mRECT);
        g.DrawLine(IColor(255, 255, 255, 255), mRECT.MW(), mRECT.MH(), mRECT.R - 2.3f, mRECT.T + 2.f + float(level) * 40.f,
                   2.f);
    }
    void SetLevel(double l)
    {
        level = l;
        SetDirty(false);
    }
    double level = 0.0;
    const char* label = "static";
    int staticDraws = 0;
};

// Fills its rectangle and draws a disc that touches its left edge (inside
// the rectangle: what a control draws stays within it).
class EdgeControl : public IControl {
public:
    EdgeControl(const IRECT& r, const IColor& c) : IControl(r), color(c) {}
    void Draw(IGraphics& g) override
    {
        g.FillRect(color, mRECT);
        const float r = std::min(20.f, 0.5f * mRECT.H());
        g.FillCircle(IColor(255, 0, 0, 0), mRECT.L + r, mRECT.MH(), r);
    }
    IColor color;
};

// The scene, drawn into its own image.
struct Scene {
    IGraphics g{200, 120, 60, 1.f, &Resources::ModuleResources()};
    RasterBackend image;
    SplitControl* split = nullptr;
    SplitControl* second = nullptr;
    ProbeControl* over = nullptr;

    explicit Scene(float scale, bool staticLayer)
    {
        g.LoadFont("Roboto-Regular", "arialbd.ttf");
        g.AttachPanelBackground(IColor(255, 13, 7, 63));
        split = g.AttachControl(std::make_unique<SplitControl>(IRECT(10, 10, 100.3f, 90)));
        // Shares x = 100.3 with the split control: a pixel column at most scales.
        g.AttachControl(std::make_unique<EdgeControl>(IRECT(100.3f, 10, 150, 90), IColor(255, 40, 80, 120)));
        second = g.AttachControl(std::make_unique<SplitControl>(IRECT(150, 10, 195, 60)));
        second->label = "2";
        // Over the split control's moving part: drawn with it, every frame.
        over = g.AttachControl(std::make_unique<ProbeControl>(IRECT(30, 50, 120, 70), IColor(160, 200, 200, 0)));
        g.AttachControl(std::make_unique<EdgeControl>(IRECT(0, 90.6f, 200, 120), IColor(255, 0, 0, 0)));
        g.SetScale(scale);
        g.SetStaticLayerEnabled(staticLayer);
        g.SetBackend(&image);
    }
};

long DifferingPixels(cairo_surface_t* a, cairo_surface_t* b)
{
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b))
        return -1;
    long n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t pa, pb;
            std::memcpy(&pa, cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a) + x * 4, 4);
            std::memcpy(&pb, cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b) + x * 4, 4);
            n += pa != pb;
        }
    return n;
}

// The most any channel of the two images differs by.
int LargestDifference(cairo_surface_t* a, cairo_surface_t* b)
{
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    int most = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x) {
            const int va = cairo_image_surface_get_data(a)[y * cairo_image_surface_get_stride(a) + x];
            const int vb = cairo_image_surface_get_data(b)[y * cairo_image_surface_get_stride(b) + x];
            most = std::max(most, std::abs(va - vb));
        }
    return most;
}

std::vector<std::uint32_t> Pixels(cairo_surface_t* s)
{
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    std::vector<std::uint32_t> out(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + std::size_t(y) * std::size_t(w),
                    cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s), std::size_t(w) * 4);
    return out;
}

// The steps both scenes take, one frame after each.
struct Step {
    const char* what;
    void (*change)(Scene&);
    bool onlyDirty;
};

const Step kSteps[] = {
    {"first frame", [](Scene&) {}, false},
    {"level up", [](Scene& s) { s.split->SetLevel(0.8); }, true},
    {"both move", [](Scene& s) { s.split->SetLevel(0.3); s.second->SetLevel(0.9); }, true},
    {"full frame, nothing changed", [](Scene&) {}, false},
    {"the control over it changes", [](Scene& s) { s.over->color = IColor(255, 0, 200, 0); s.over->SetDirty(false); }, true},
    {"it hides", [](Scene& s) { s.over->Hide(true); s.split->SetLevel(0.6); }, true},
    {"static part changes", [](Scene& s) { s.split->label = "other"; s.split->SetStaticDirty(); }, true},
    {"it shows again", [](Scene& s) { s.over->Hide(false); s.second->SetLevel(0.0); }, true},
    {"back to nothing", [](Scene& s) { s.split->SetLevel(0.0); }, false},
};

class StaticLayer : public testing::TestWithParam<float> {};

TEST_P(StaticLayer, FramesMatchTheFullDrawingAndReportEveryChangedPixel)
{
    const float scale = GetParam();
    Scene layered(scale, true);
    Scene full(scale, false);
    std::vector<std::uint32_t> before;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.what);
        step.change(layered);
        step.change(full);
        layered.g.Draw(step.onlyDirty);
        full.g.Draw(false);

        cairo_surface_t* a = layered.image.GetSurface();
        cairo_surface_t* b = full.image.GetSurface();
        // Exact but at the pixels the split control shares with the control
        // drawn after it (x = 100.3), redrawn clipped: at most a level there.
        const long differing = DifferingPixels(a, b);
        EXPECT_LE(differing, 80 * scale) << "at most one seam column";
        EXPECT_LE(LargestDifference(a, b), 1);

        const std::vector<std::uint32_t> now = Pixels(a);
        if (!before.empty()) {
            const int w = layered.image.Width();
            const auto& changes = layered.image.LastChanges();
            long outside = 0;
            for (std::size_t i = 0; i < now.size(); ++i) {
                if (now[i] == before[i]) continue;
                const int x = int(i % std::size_t(w)), y = int(i / std::size_t(w));
                bool inside = false;
                for (const PixelRect& r : changes)
                    inside |= x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                outside += !inside;
            }
            EXPECT_EQ(outside, 0) << "changed pixels the back end did not report";
        }
        before = now;
    }
    // The moving parts never brought the layer back, the static changes did.
    EXPECT_EQ(layered.g.StaticLayerDrawCount(), 4) << "first frame, hidden, static part, shown";
}

INSTANTIATE_TEST_SUITE_P(Scales, StaticLayer, testing::Values(1.0f, 2.0f, 0.5f, 1.37f, 0.77f));

// A back end without a layer (the recording one) gets the full drawing, and a
// context with no split control never draws a layer.
TEST(StaticLayer, WithoutSupportOrWithoutMovingPartsEveryFrameIsDrawnInFull)
{
    {
        Scene scene(1.f, true);
        RecordingBackend recording;
        scene.g.SetBackend(&recording);
        scene.g.Draw(false);
        EXPECT_EQ(scene.split->staticDraws, 1);
        EXPECT_EQ(recording.frames.size(), 1u);
        EXPECT_FALSE(recording.frames[0].overStaticLayer);
        EXPECT_EQ(scene.g.StaticLayerDrawCount(), 0);
    }
    IGraphics g(100, 100, 60, 1.f, nullptr);
    g.AttachControl(std::make_unique<ProbeControl>(IRECT(0, 0, 50, 50), IColor(255, 1, 2, 3)));
    RasterBackend image;
    g.SetBackend(&image);
    g.Draw(false);
    g.Draw(false);
    EXPECT_EQ(g.StaticLayerDrawCount(), 0);
    EXPECT_EQ(image.GetPixel(10, 10), IColor(255, 1, 2, 3));
}

} // namespace
