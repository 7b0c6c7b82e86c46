// The editor's picture is the same to the last bit, at several scales and
// over a run of frames on one reused image, as the one the plain drawing
// code gives: every primitive drawn in turn onto a cleared image. That plain
// code is kept below, as it was before the back end learnt to skip hidden
// work, and renders the reference for each comparison.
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

// Draws every call in turn onto an image it owns; a full frame first clears
// the whole image.
class ReferenceBackend : public IDrawBackend {
public:
    ~ReferenceBackend() override
    {
        if (mContext) cairo_destroy(mContext);
        if (mSurface) cairo_surface_destroy(mSurface);
    }
    void BeginFrame(const FrameInfo& frame) override;
    void EndFrame() override;
    void FillRect(const IColor& color, const IRECT& bounds, const IBlend& blend) override;
    void DrawRect(const IColor& color, const IRECT& bounds, float thickness, const IBlend& blend) override;
    void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                  const IBlend& blend) override;
    void DrawDottedLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                        float dashLength, const IBlend& blend) override;
    void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend& blend) override;
    void FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                 const IBlend& blend) override;
    void DrawText(const IText& text, std::string_view str, const IRECT& bounds, const IBlend& blend,
                  const LoadedFont* font) override;

    cairo_surface_t* Image() const { return mSurface; }

private:
    void SetSource(const IColor& color, const IBlend& blend);
    cairo_surface_t* mSurface = nullptr;
    cairo_t* mContext = nullptr;
};

bool Finite(std::initializer_list<float> values) {
    for (const float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Our angles: degrees, 0 at 12 o'clock, clockwise. Cairo's: radians from the
// positive x axis, which with y pointing down also turn clockwise.
double CairoAngle(float degrees) { return (double(degrees) - 90.0) * std::numbers::pi / 180.0; }

// Cairo refuses malformed UTF-8 by putting the whole context into an error
// state, which would blank the rest of the frame; such bytes become '?'.
std::string ValidUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) len = 1, cp = c;
        else if (c >= 0xc2 && c <= 0xdf) len = 2, cp = c & 0x1fu;
        else if (c >= 0xe0 && c <= 0xef) len = 3, cp = c & 0x0fu;
        else if (c >= 0xf0 && c <= 0xf4) len = 4, cp = c & 0x07u;
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xc0u) == 0x80u;
            cp = (cp << 6) | (p[i + k] & 0x3fu);
        }
        // No overlong forms, surrogates or code points beyond U+10FFFF.
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
                   (cp >= 0xd800 && cp <= 0xdfff)))
            ok = false;
        if (c == 0) ok = false;  // Cairo stops at a terminator
        if (ok) {
            out.append(in.substr(i, len));
            i += len;
        } else {
            out.push_back('?');
            ++i;
        }
    }
    return out;
}


void ReferenceBackend::BeginFrame(const FrameInfo& frame) {
    if (mContext) EndFrame();
    if (!mSurface || cairo_image_surface_get_width(mSurface) != frame.pixelWidth ||
        cairo_image_surface_get_height(mSurface) != frame.pixelHeight) {
        if (mSurface) cairo_surface_destroy(mSurface);
        mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.pixelWidth, frame.pixelHeight);
    }
    if (!mSurface || cairo_surface_status(mSurface) != CAIRO_STATUS_SUCCESS) return;
    mContext = cairo_create(mSurface);
    cairo_t* cr = mContext;

    // Clip in device pixels, rounded outwards, so antialiased edges along the
    // clip are redrawn whole rather than blended twice.
    if (frame.clipped) {
        const double s = frame.scale;
        const double l = std::floor(frame.clip.L * s), t = std::floor(frame.clip.T * s);
        const double r = std::ceil(frame.clip.R * s), b = std::ceil(frame.clip.B * s);
        cairo_rectangle(cr, l, t, r - l, b - t);
        cairo_clip(cr);
    }
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);

    cairo_scale(cr, frame.scale, frame.scale);

    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

void ReferenceBackend::EndFrame() {
    if (!mContext) return;
    cairo_destroy(mContext);
    mContext = nullptr;
    if (mSurface) cairo_surface_flush(mSurface);
}

void ReferenceBackend::SetSource(const IColor& color, const IBlend& blend) {
    const double weight = std::isfinite(blend.mWeight) ? std::clamp(double(blend.mWeight), 0.0, 1.0) : 1.0;
    cairo_set_source_rgba(mContext, color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0 * weight);
    cairo_set_operator(mContext, blend.mMethod == EBlend::Copy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
}

void ReferenceBackend::FillRect(const IColor& color, const IRECT& bounds, const IBlend& blend) {
    if (!mContext || bounds.Empty() || !Finite({bounds.L, bounds.T, bounds.R, bounds.B})) return;
    cairo_save(mContext);
    SetSource(color, blend);
    cairo_rectangle(mContext, bounds.L, bounds.T, bounds.W(), bounds.H());
    cairo_fill(mContext);
    cairo_restore(mContext);
}

void ReferenceBackend::DrawRect(const IColor& color, const IRECT& bounds, float thickness, const IBlend& blend) {
    if (!mContext || bounds.Empty() || !(thickness > 0.f) || !Finite({bounds.L, bounds.T, bounds.R, bounds.B, thickness}))
        return;
    cairo_save(mContext);
    SetSource(color, blend);
    cairo_set_line_width(mContext, thickness);
    cairo_set_line_join(mContext, CAIRO_LINE_JOIN_MITER);
    cairo_rectangle(mContext, bounds.L, bounds.T, bounds.W(), bounds.H());
    cairo_stroke(mContext);
    cairo_restore(mContext);
}

void ReferenceBackend::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                            const IBlend& blend) {
    DrawDottedLine(color, x1, y1, x2, y2, thickness, 0.f, blend);
}

void ReferenceBackend::DrawDottedLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                                  float dashLength, const IBlend& blend) {
    if (!mContext || !(thickness > 0.f) || !Finite({x1, y1, x2, y2, thickness})) return;
    cairo_save(mContext);
    SetSource(color, blend);
    cairo_set_line_width(mContext, thickness);
    cairo_set_line_cap(mContext, CAIRO_LINE_CAP_BUTT);
    // A dash of zero (or NaN) length would put the Cairo context into an error
    // state for the rest of the frame; such a line is drawn solid.
    if (dashLength > 0.f && std::isfinite(dashLength)) {
        const double dashes[2] = {dashLength, dashLength};
        cairo_set_dash(mContext, dashes, 2, 0.0);
    }
    cairo_move_to(mContext, x1, y1);
    cairo_line_to(mContext, x2, y2);
    cairo_stroke(mContext);
    cairo_restore(mContext);
}

void ReferenceBackend::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend& blend) {
    if (!mContext || !(r > 0.f) || !Finite({cx, cy, r})) return;
    cairo_save(mContext);
    SetSource(color, blend);
    cairo_new_path(mContext);
    cairo_arc(mContext, cx, cy, r, 0.0, 2.0 * std::numbers::pi);
    cairo_fill(mContext);
    cairo_restore(mContext);
}

void ReferenceBackend::FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                           const IBlend& blend) {
    if (!mContext || !(r > 0.f) || !Finite({cx, cy, r, a1, a2}) || !(a2 > a1)) return;
    if (double(a2) - double(a1) >= 360.0) {
        FillCircle(color, cx, cy, r, blend);
        return;
    }
    cairo_save(mContext);
    SetSource(color, blend);
    cairo_new_path(mContext);
    cairo_move_to(mContext, cx, cy);
    cairo_arc(mContext, cx, cy, r, CairoAngle(a1), CairoAngle(a2));
    cairo_close_path(mContext);
    cairo_fill(mContext);
    cairo_restore(mContext);
}

void ReferenceBackend::DrawText(const IText& text, std::string_view str, const IRECT& bounds, const IBlend& blend,
                            const LoadedFont* font) {
    if (!mContext || !font || str.empty() || !(text.mSize > 0.f) ||
        !Finite({bounds.L, bounds.T, bounds.R, bounds.B, text.mSize, text.mAngle}))
        return;
    const std::string s = ValidUtf8(str);  // also terminated, as Cairo wants
    cairo_t* cr = mContext;
    cairo_save(cr);
    SetSource(text.mFGColor, blend);
    cairo_set_font_face(cr, font->Face());
    cairo_set_font_size(cr, text.mSize);

    cairo_text_extents_t ink;
    cairo_text_extents(cr, s.c_str(), &ink);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);

    // Horizontally the ink box sits against the named edge; vertically the
    // font's ascent and descent place the baseline (see IText.h).
    double x = 0.0;
    switch (text.mAlign) {
    case EAlign::Near: x = bounds.L - ink.x_bearing; break;
    case EAlign::Center: x = bounds.MW() - (ink.x_bearing + 0.5 * ink.width); break;
    case EAlign::Far: x = bounds.R - (ink.x_bearing + ink.width); break;
    }
    double y = 0.0;
    switch (text.mVAlign) {
    case EVAlign::Top: y = bounds.T + fe.ascent; break;
    case EVAlign::Middle: y = bounds.MH() + 0.5 * (fe.ascent - fe.descent); break;
    case EVAlign::Bottom: y = bounds.B - fe.descent; break;
    }

    if (text.mAngle != 0.f) {
        cairo_translate(cr, bounds.MW(), bounds.MH());
        cairo_rotate(cr, double(text.mAngle) * std::numbers::pi / 180.0);
        cairo_translate(cr, -bounds.MW(), -bounds.MH());
    }
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
    cairo_restore(cr);
}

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
