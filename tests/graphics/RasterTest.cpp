// The Cairo raster back end, checked on its pixels.
#include "GraphicsTestSupport.h"

#include "platform/graphics/FontLibrary.h"
#include "platform/graphics/RasterBackend.h"
#include "resources/fonts/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace {

using namespace graphics_test;
namespace fs = std::filesystem;

// Draws whatever the test gives it.
class Lambda : public IControl {
public:
    // The 1 by 1 rectangle does not describe what is drawn: callbacks work in the context's own
    // coordinates, well beyond it.
    explicit Lambda(std::function<void(IGraphics&)> f) : IControl(IRECT(0, 0, 1, 1)), mF(std::move(f)) {}
    void Draw(IGraphics& g) override { mF(g); }

private:
    std::function<void(IGraphics&)> mF;
};

// A context tied to its own raster image. The context is given the address of the raster member,
// so a Canvas has to stay where it was built; a copy would still refer to the first one's image.
struct Canvas {
    IGraphics g;
    RasterBackend raster;
    Canvas(int w, int h, float scale = 1.f) : g(w, h, 60, scale, &Resources::ModuleResources()) {
        g.SetBackend(&raster);
    }
    // Draws one picture from one callback. Earlier controls are removed first, so a second Render
    // on the same canvas shows nothing of the first callback, while loaded fonts and the scale set
    // on the context carry over.
    void Render(std::function<void(IGraphics&)> f) {
        g.RemoveAllControls();
        g.AttachControl(new Lambda(std::move(f)));
        g.Draw();
    }
    // Looks at alpha only, so it says that something was drawn, not in which colour. The threshold
    // of 200 makes a pixel that an edge covers by half, with alpha near 128, count as unlit.
    bool Lit(int x, int y) const { return raster.GetPixel(x, y).A > 200; }
};

// Bounding box of the pixels with any ink, in device pixels.
struct Box {
    // Starts inside out so that the first inked pixel sets all four edges through min and max. The
    // right and bottom edges are exclusive: a single pixel at (3, 4) gives l = 3, t = 4, r = 4, b
    // = 5. Without ink r stays at -1, which is what Empty tests.
    int l = 1 << 30, t = 1 << 30, r = -1, b = -1;
    bool Empty() const { return r < 0; }
};
// Only columns left of width are scanned, which lets a test leave out another shape drawn further
// right; the default covers the whole image.
Box InkBox(const RasterBackend& raster, int width = 1 << 30) {
    Box box;
    for (int y = 0; y < raster.Height(); ++y)
        for (int x = 0; x < std::min(raster.Width(), width); ++x)
            if (raster.GetPixel(x, y).A > 0) {
                box.l = std::min(box.l, x), box.r = std::max(box.r, x + 1);
                box.t = std::min(box.t, y), box.b = std::max(box.b, y + 1);
            }
    return box;
}

TEST(Raster, ImageIsBaseSizeTimesScaleAndThePictureScalesWhole) {
    struct Case { float scale; int width, height; };
    // A scale of 4 is expected to give the same 2200 by 1100 image as a scale of 2, so the drawing
    // scale can be smaller than the one asked for.
    for (const Case c : {Case{1.f, 1100, 550}, {2.f, 2200, 1100}, {0.5f, 550, 275}, {4.f, 2200, 1100}}) {
        Canvas canvas(1100, 550);
        canvas.g.SetScale(c.scale);
        canvas.Render([](IGraphics& g) { g.FillRect(COLOR_WHITE, IRECT(100, 100, 200, 150)); });
        EXPECT_EQ(canvas.raster.Width(), c.width) << c.scale;
        EXPECT_EQ(canvas.raster.Height(), c.height) << c.scale;
        // The probes must use the effective scale. With 4 requested and 2 in effect, the rectangle
        // covers x 200 to 400 and y 200 to 300, and the probe (150, 125) lands at (300, 250)
        // inside it; multiplied by 4 it would be (600, 500), outside.
        const float s = canvas.g.GetDrawScale();
        EXPECT_TRUE(canvas.Lit(int(150 * s), int(125 * s))) << c.scale;
        EXPECT_TRUE(canvas.Lit(int(100 * s), int(100 * s))) << c.scale;
        // One pixel past the right edge, which stays clear of rounding at the edge itself. At
        // scale 0.5 the rectangle ends at x = 100 and the probe reads x = 101.
        EXPECT_FALSE(canvas.Lit(int(200 * s) + 1, int(125 * s))) << c.scale;
        EXPECT_FALSE(canvas.Lit(int(150 * s), int(150 * s) + 1)) << c.scale;
    }
}

TEST(Raster, ArcStartsAtTwelveOClockAndGrowsClockwise) {
    // Probes 20 px from the centre, 45 degrees into each quadrant.
    enum Q { TopRight = 1, BottomRight = 2, BottomLeft = 4, TopLeft = 8 };
    // lit is a mask of the quadrants expected to be filled, so 15 is the full disc. Angles may be
    // negative, and an end equal to the start or before it, as in 30 to 30 or 90 to 0, draws
    // nothing rather than wrapping round.
    struct Case { float a1, a2; int lit; };
    for (const Case c : {Case{0, 90, TopRight}, {90, 180, BottomRight}, {180, 270, BottomLeft},
                         {270, 360, TopLeft}, {0, 180, TopRight | BottomRight}, {-90, 90, TopLeft | TopRight},
                         {0, 360, 15}, {30, 30, 0}, {90, 0, 0}}) {
        Canvas canvas(100, 100);
        canvas.Render([&c](IGraphics& g) { g.FillArc(COLOR_WHITE, 50, 50, 40, c.a1, c.a2); });
        // Image y grows downwards, so (64, 36) is right of and above the centre (50, 50). Its
        // distance is about 19.8, well inside the radius of 40.
        const int lit = (canvas.Lit(64, 36) ? TopRight : 0) | (canvas.Lit(64, 64) ? BottomRight : 0) |
                        (canvas.Lit(36, 64) ? BottomLeft : 0) | (canvas.Lit(36, 36) ? TopLeft : 0);
        EXPECT_EQ(lit, c.lit) << c.a1 << ".." << c.a2;
        // This point is 45 above the centre, 5 beyond the radius.
        EXPECT_FALSE(canvas.Lit(50, 5)) << "outside the radius";
    }
    // A thin slice from 0 to 10 degrees lies just right of 12 o'clock.
    Canvas canvas(100, 100);
    canvas.Render([](IGraphics& g) { g.FillArc(COLOR_WHITE, 50, 50, 40, 0, 10); });
    // About 2 right and 30 up from the centre is roughly 4 degrees, inside the slice. The next
    // probe mirrors it to the left of 12 o'clock, and (56, 48) lies at about 72 degrees, past the
    // slice's end.
    EXPECT_TRUE(canvas.Lit(52, 20));
    EXPECT_FALSE(canvas.Lit(47, 20));
    EXPECT_FALSE(canvas.Lit(56, 48));
}

// What the font's own metrics say about where "HH" must land, from Cairo in
// the test itself: the baseline and the ink box relative to the text origin.
struct Metrics {
    // Vertical values are relative to the baseline with y growing downwards, so inkTop is negative
    // for letters that stand above it. ascent and descent are both positive distances and belong
    // to the font, while the ink values belong to the measured string.
    double ascent, descent, inkTop, inkBottom, inkWidth;
};
// Measures through a separate Cairo context, so the expected positions do not come from the back
// end under test. The 1 by 1 surface is enough because nothing is painted. fonts has to outlive
// the use of its face and is destroyed only on return.
Metrics MetricsOf(const char* fileName, double size, const char* str) {
    FontLibrary fonts;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(fonts.Load("f", Resources::FindResource(fileName, "TTF")));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(s);
    cairo_font_options_t* o = cairo_font_options_create();
    // Without this Cairo may round the metrics to whole pixels, and the placement checks would
    // compare against rounded values.
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
    cairo_set_font_face(cr, fonts.Find("f")->Face());
    cairo_set_font_size(cr, size);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    cairo_text_extents_t te;
    cairo_text_extents(cr, str, &te);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return {fe.ascent, fe.descent, te.y_bearing, te.y_bearing + te.height, te.width};
}

// Tries all nine pairs of horizontal and vertical alignment at two scales. The ink box is measured
// in device pixels, divided by the scale and compared with positions computed from the font's
// metrics at the unscaled size.
TEST(Raster, TextIsPlacedInsideTheRectangleByItsAlignments) {
    const IRECT rect(50, 40, 250, 160);
    const double size = 24;
    const Metrics m = MetricsOf("ARIALBD.TTF", size, "HH");
    // A pixel counts as ink when any of it is covered, so a measured edge lies
    // up to one pixel outside the exact outline edge, never inside it.
    const double tol = 1.0;
    for (const EAlign h : {EAlign::Near, EAlign::Center, EAlign::Far}) {
        for (const EVAlign v : {EVAlign::Top, EVAlign::Middle, EVAlign::Bottom}) {
            for (const float scale : {1.f, 2.f}) {
                Canvas canvas(300, 200, scale);
                ASSERT_TRUE(canvas.g.LoadFont("Roboto-Regular", "arialbd.ttf"));
                canvas.Render([&](IGraphics& g) {
                    g.DrawText(IText(float(size), COLOR_WHITE, nullptr, h, v), "HH", rect);
                });
                const Box box = InkBox(canvas.raster);
                // The box of an empty image holds its huge starting values, so the comparisons
                // below would mean nothing.
                ASSERT_FALSE(box.Empty());
                // Back to base coordinates.
                const double l = box.l / scale, r = box.r / scale, t = box.t / scale, b = box.b / scale;
                // The tolerance is one device pixel, which is half a base unit at scale 2. Widths
                // and heights measured between two edges can be off by twice that.
                const double px = tol / scale;
                const std::string what = "align " + std::to_string(int(h)) + "/" + std::to_string(int(v)) +
                                         " scale " + std::to_string(scale);
                EXPECT_GE(l, rect.L - px) << what;
                EXPECT_LE(r, rect.R + px) << what;
                EXPECT_GE(t, rect.T - px) << what;
                EXPECT_LE(b, rect.B + px) << what;
                EXPECT_NEAR(r - l, m.inkWidth, 2 * px) << what;

                // Horizontal alignment goes by the ink and not by the text's advance: Near puts
                // the left edge of the ink on the rectangle's left edge, and Far puts the right
                // edge of the ink on the right.
                const double wantL = h == EAlign::Near ? rect.L
                                   : h == EAlign::Far  ? rect.R - m.inkWidth
                                                       : rect.MW() - m.inkWidth / 2;
                EXPECT_NEAR(l, wantL, px) << what;
                // Vertical alignment goes by the font's ascent and descent, not the ink, so the
                // baseline does not depend on which letters are drawn. For example, with the
                // middle at 100, an ascent of 22 and a descent of 5, the baseline is 108.5 and the
                // line runs from 86.5 to 113.5, centred on 100.
                const double baseline = v == EVAlign::Top      ? rect.T + m.ascent
                                      : v == EVAlign::Bottom   ? rect.B - m.descent
                                                               : rect.MH() + (m.ascent - m.descent) / 2;
                EXPECT_NEAR(t, baseline + m.inkTop, px) << what;
                EXPECT_NEAR(b, baseline + m.inkBottom, px) << what;
            }
        }
    }
}

TEST(Raster, TextUsesTheStyleColourAndFallsBackToTheDefaultFont) {
    Canvas canvas(200, 100);
    // Nothing loaded: nothing drawn, no failure.
    canvas.Render([](IGraphics& g) { g.DrawText(IText(40.f, COLOR_WHITE), "HH", IRECT(0, 0, 200, 100)); });
    EXPECT_TRUE(InkBox(canvas.raster).Empty());

    ASSERT_TRUE(canvas.g.LoadFont("Roboto-Regular", "arialbd.ttf"));
    canvas.Render([](IGraphics& g) {
        // No font was loaded as "Unloaded", so any ink at all shows that the font loaded as
        // "Roboto-Regular" was used instead.
        g.DrawText(IText(60.f, IColor(255, 255, 0, 0), "Unloaded"), "HH", IRECT(0, 0, 200, 100));
    });
    const Box box = InkBox(canvas.raster);
    ASSERT_FALSE(box.Empty());
    // The middle of the left stem of the first H is solid ink.
    const Metrics m = MetricsOf("ARIALBD.TTF", 60, "H");
    // Three pixels in from the first inked column is past the partly covered edge, so the colour
    // can be compared exactly.
    const int stemX = box.l + 3;
    const int stemY = (box.t + box.b) / 2;
    EXPECT_EQ(canvas.raster.GetPixel(stemX, stemY), IColor(255, 255, 0, 0));
    EXPECT_NEAR(box.b - box.t, m.inkBottom - m.inkTop, 1.0);
}

// Cairo puts a context into a lasting error state when it is given invalid UTF-8, after which its
// drawing calls do nothing. The green rectangle is therefore drawn after the text: it appears only
// if the context survived.
TEST(Raster, MalformedTextDoesNotBlankTheRestOfTheFrame) {
    Canvas canvas(200, 60);
    ASSERT_TRUE(canvas.g.LoadFont("Roboto-Regular", "arialbd.ttf"));
    canvas.Render([](IGraphics& g) {
        // The explicit length of 6 keeps the zero byte and the B behind it in the view; built from
        // the literal alone, the view would stop at the zero.
        g.DrawText(IText(30.f, COLOR_WHITE), std::string_view("A\xff\xc3(\0B", 6), IRECT(0, 0, 150, 60));
        g.FillRect(IColor(255, 0, 255, 0), IRECT(160, 0, 200, 60));
    });
    EXPECT_EQ(canvas.raster.GetPixel(180, 30), IColor(255, 0, 255, 0));
    // The bad bytes became visible '?'s: ink well beyond a lone "A" (about
    // 22 px wide at this size), and the text up to the terminator was drawn.
    const Box text = InkBox(canvas.raster, 150);
    // The scan ended at x = 150, so the green rectangle starting at 160 does not widen the text's
    // box.
    ASSERT_FALSE(text.Empty());
    EXPECT_GT(text.r - text.l, 60);
}

TEST(Raster, CopyReplacesWhatIsBeneathWhileOverBlends) {
    Canvas canvas(40, 20);
    canvas.Render([](IGraphics& g) {
        g.FillRect(COLOR_WHITE, IRECT(0, 0, 40, 20));
        g.FillRect(IColor(128, 255, 0, 0), IRECT(0, 0, 20, 20), &BLEND_COPY);
        g.FillRect(IColor(128, 255, 0, 0), IRECT(20, 0, 40, 20));
    });
    // Cairo stores colour multiplied by alpha, so red is held as 128; reading 255 here shows that
    // GetPixel divides the alpha out again. Green near 0 shows that none of the white below was
    // kept.
    const IColor copied = canvas.raster.GetPixel(10, 10);
    EXPECT_EQ(copied.A, 128);
    EXPECT_EQ(copied.R, 255);
    EXPECT_LE(copied.G, 1);
    // Over: 255 * (1 - 128/255) of white stays in green and blue (127), +-1 for
    // Cairo's 8-bit premultiplied rounding.
    const IColor over = canvas.raster.GetPixel(30, 10);
    EXPECT_EQ(over.A, 255);
    EXPECT_EQ(over.R, 255);
    EXPECT_NEAR(over.G, 127, 1);
    EXPECT_NEAR(over.B, 127, 1);
}

// Two controls meet at x = 50, which is pixel column 100 at scale 2. Both are first drawn white,
// then both get a new colour but only the right one is marked dirty.
TEST(Raster, DirtyFrameRedrawsOnlyItsRegion) {
    IGraphics g(100, 100, 60, 2.f, nullptr);
    RasterBackend raster;
    g.SetBackend(&raster);
    auto* left = static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(IRECT(0, 0, 50, 100), COLOR_WHITE)));
    auto* right = static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(IRECT(50, 0, 100, 100), COLOR_WHITE)));
    g.Draw();
    right->color = IColor(255, 0, 255, 0);
    left->color = IColor(255, 255, 0, 0);  // changed but not marked: must stay white
    right->SetDirty(false);
    g.Draw(true);
    EXPECT_EQ(raster.GetPixel(150, 100), IColor(255, 0, 255, 0));
    EXPECT_EQ(raster.GetPixel(50, 100), COLOR_WHITE);
    // Column 99 is the last one of the left control, so this catches a dirty region that spills
    // over the seam.
    EXPECT_EQ(raster.GetPixel(99, 100), COLOR_WHITE);
}

TEST(Raster, PngIsWrittenWholeAndReadsBack) {
    // The process id keeps runs that happen at the same time apart. Clearing the folder first
    // removes leftovers, which would upset the file count at the end.
    const fs::path dir = fs::temp_directory_path() / ("spectrine-png-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Canvas canvas(64, 32, 1.5f);
    EXPECT_FALSE(canvas.raster.WritePng((dir / "early.png").string()));  // nothing drawn yet
    canvas.Render([](IGraphics& g) {
        g.FillRect(IColor(255, 13, 7, 63), IRECT(0, 0, 64, 32));
        g.FillCircle(COLOR_WHITE, 32, 16, 8);
    });
    const fs::path png = dir / "scene.png";
    ASSERT_TRUE(canvas.raster.WritePng(png.string()));
    EXPECT_FALSE(canvas.raster.WritePng((dir / "missing-folder" / "x.png").string()));

    cairo_surface_t* back = cairo_image_surface_create_from_png(png.string().c_str());
    ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
    // 64 by 32 at scale 1.5 gives 96 by 48.
    EXPECT_EQ(cairo_image_surface_get_width(back), 96);
    EXPECT_EQ(cairo_image_surface_get_height(back), 48);
    cairo_surface_flush(back);
    // Cairo's 32-bit pixels are whole native-endian words with alpha in the top byte, so they can
    // be compared as ARGB numbers on any byte order.
    const auto* px = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(back));
    EXPECT_EQ(px[0], 0xff0d073fu);  // the panel colour, opaque ARGB
    // The stride is in bytes and is divided by 4 to count pixels. The centre (32, 16) at scale 1.5
    // is column 48 of row 24.
    EXPECT_EQ(px[24 * (cairo_image_surface_get_stride(back) / 4) + 48], 0xffffffffu);  // the circle's centre
    cairo_surface_destroy(back);

    // Only the picture is left: no temporary file beside it.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
    fs::remove_all(dir);
}

// A small scene with every primitive and all three faces, kept for a person to
// look at (tests/graphics/artefacts in the build folder).
TEST(Raster, SceneArtefact) {
    for (const float scale : {1.f, 2.f}) {
        IGraphics g(400, 240, 60, scale, &Resources::ModuleResources());
        ASSERT_TRUE(g.LoadFont("Roboto-Regular", "arialbd.ttf"));
        ASSERT_TRUE(g.LoadFont("Ariblk", "ariblk.ttf"));
        ASSERT_TRUE(g.LoadFont("Roboto", "roboto-regular.ttf"));
        RasterBackend raster;
        g.SetBackend(&raster);
        g.AttachCornerResizer();
        g.AttachPanelBackground(IColor(255, 13, 7, 63));
        g.AttachControl(new Lambda([](IGraphics& g) {
            const IColor hues[4] = {IColor(255, 130, 22, 22), IColor(255, 130, 130, 22), IColor(255, 22, 130, 130),
                                    IColor(255, 22, 22, 130)};
            g.FillRect(COLOR_BLACK, IRECT(0, 200, 400, 240));
            g.DrawText(IText(22.f, COLOR_WHITE, "Ariblk"), "Spectrine", IRECT(0, 200, 400, 240));
            g.DrawText(IText(13.f, COLOR_WHITE, "Ariblk", EAlign::Near), "Version 0.1.0", IRECT(8, 200, 400, 240));
            g.DrawText(IText(13.f, COLOR_WHITE, "Roboto", EAlign::Far), "Roboto Regular", IRECT(0, 200, 392, 240));
            // A chart: disc, four sectors clockwise from 12 o'clock, a radius and labels.
            g.FillCircle(COLOR_BLACK, 300, 100, 80);
            // The radii are 20, 35, 50 and 65, and each sector begins at the angle where the one
            // before it ended.
            for (int i = 0; i < 4; ++i) g.FillArc(hues[i], 300, 100, 20.f + 15.f * float(i), 90.f * i, 90.f * i + 90.f);
            g.DrawLine(COLOR_WHITE, 300, 100, 300, 20, 3);
            g.FillCircle(COLOR_WHITE, 300, 100, 1.5f);
            g.DrawText(IText(16.f, COLOR_WHITE), "C", IRECT(300, 20, 380, 100));
            g.DrawText(IText(16.f, COLOR_WHITE), "F#", IRECT(220, 100, 300, 180));
            // Bars on a grid with a framed label cell.
            for (int k = 0; k < 5; ++k) g.DrawLine(COLOR_WHITE, 40, 20 + 30.f * k, 200, 20 + 30.f * k, 1);
            // Each bar is 18 wide with a gap of 2 and 12 taller than the one before. k = 0 has no
            // height; k = 7 covers x 180 to 198 and y 56 to 140.
            for (int k = 0; k < 8; ++k) g.FillRect(hues[k % 4], IRECT(40 + 20.f * k, 140 - 12.f * k, 58 + 20.f * k, 140), &BLEND_COPY);
            g.DrawText(IText(12.f, COLOR_WHITE, nullptr, EAlign::Center), "-5 dB", IRECT(0, 35, 40, 65));
            g.DrawDottedLine(COLOR_WHITE, 120, 10, 120, 190, 1, 2);
            g.DrawRect(hues[1], IRECT(40, 150, 200, 190).GetScaledAboutCentre(0.925f), 6);
            g.DrawText(IText(12.f, COLOR_WHITE), "A4: 440 Hz", IRECT(40, 150, 200, 190));
        }));
        g.Draw();
        // Separate names keep the second pass from overwriting the first picture.
        const std::string name = scale == 1.f ? "scene.png" : "scene@2x.png";
        // The folder has to exist beforehand, since WritePng fails when it is missing.
        EXPECT_TRUE(raster.WritePng(std::string(SPECTRINE_TEST_ARTEFACTS) + "/" + name));
        EXPECT_EQ(raster.Width(), int(400 * scale));
        // Footer black, panel in the corner above it, a sector's colour.
        EXPECT_EQ(raster.GetPixel(int(390 * scale), int(230 * scale)), COLOR_BLACK);
        EXPECT_EQ(raster.GetPixel(int(5 * scale), int(5 * scale)), IColor(255, 13, 7, 63));
        // (310, 90) is 10 right of and 10 above the chart's centre, at 45 degrees and a distance
        // of about 14. That is inside the first sector's radius of 20 and clear of the white
        // radius line, which reaches only to x = 301.5.
        EXPECT_EQ(raster.GetPixel(int(310 * scale), int(90 * scale)), IColor(255, 130, 22, 22));
    }
}

} // namespace
