// Every Cairo call of the drawing layer lives here, so that any Cairo surface
// (an image, a window) gets the same picture.
#include "platform/graphics/CairoBackend.h"

#include "platform/graphics/FontLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <string>

namespace iplug::igraphics {
namespace {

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

} // namespace

CairoBackend::~CairoBackend() {
    if (mContext) cairo_destroy(mContext);
}

void CairoBackend::BeginFrame(const FrameInfo& frame) {
    if (mContext) EndFrame();
    mPendingClear = false;
    if (!mSurface || cairo_surface_status(mSurface) != CAIRO_STATUS_SUCCESS) return;
    mContext = cairo_create(mSurface);
    mFrame = frame;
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
    // Only an image of exactly the frame's size is known to hold nothing
    // beyond what the frame draws; anything else is cleared at once.
    const bool wholeImage = !frame.clipped && cairo_surface_get_type(mSurface) == CAIRO_SURFACE_TYPE_IMAGE &&
                            cairo_image_surface_get_width(mSurface) == frame.pixelWidth &&
                            cairo_image_surface_get_height(mSurface) == frame.pixelHeight;
    if (wholeImage && mSkipCoveredClears)
        mPendingClear = true;
    else
        ClearNow();

    cairo_scale(cr, frame.scale, frame.scale);

    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

void CairoBackend::EndFrame() {
    if (!mContext) return;
    if (mPendingClear) ClearNow();
    mPendingClear = false;
    cairo_destroy(mContext);
    mContext = nullptr;
    if (mSurface) cairo_surface_flush(mSurface);
}

void CairoBackend::ClearNow() {
    cairo_save(mContext);
    cairo_set_operator(mContext, CAIRO_OPERATOR_CLEAR);
    cairo_paint(mContext);
    cairo_restore(mContext);
}

void CairoBackend::Prepare() {
    if (!mPendingClear) return;
    ClearNow();
    mPendingClear = false;
}

void CairoBackend::SetSource(const IColor& color, const IBlend& blend) {
    const double weight = std::isfinite(blend.mWeight) ? std::clamp(double(blend.mWeight), 0.0, 1.0) : 1.0;
    cairo_set_source_rgba(mContext, color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0 * weight);
    cairo_set_operator(mContext, blend.mMethod == EBlend::Copy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
}

void CairoBackend::FillRect(const IColor& color, const IRECT& bounds, const IBlend& blend) {
    if (!mContext || bounds.Empty() || !Finite({bounds.L, bounds.T, bounds.R, bounds.B})) return;
    if (mPendingClear) {
        // An opaque fill over every pixel whole does not depend on what lies
        // beneath: the clear would be overwritten to the last pixel.
        const double weight = std::isfinite(blend.mWeight) ? std::clamp(double(blend.mWeight), 0.0, 1.0) : 1.0;
        const double s = mFrame.scale;
        const bool covers = color.A == 255 && weight == 1.0 && bounds.L * s <= 0.0 && bounds.T * s <= 0.0 &&
                            bounds.R * s >= mFrame.pixelWidth && bounds.B * s >= mFrame.pixelHeight;
        if (covers)
            mPendingClear = false;
        else
            Prepare();
    }
    cairo_save(mContext);
    SetSource(color, blend);
    cairo_rectangle(mContext, bounds.L, bounds.T, bounds.W(), bounds.H());
    cairo_fill(mContext);
    cairo_restore(mContext);
}

void CairoBackend::DrawRect(const IColor& color, const IRECT& bounds, float thickness, const IBlend& blend) {
    if (!mContext || bounds.Empty() || !(thickness > 0.f) || !Finite({bounds.L, bounds.T, bounds.R, bounds.B, thickness}))
        return;
    Prepare();
    cairo_save(mContext);
    SetSource(color, blend);
    cairo_set_line_width(mContext, thickness);
    cairo_set_line_join(mContext, CAIRO_LINE_JOIN_MITER);
    cairo_rectangle(mContext, bounds.L, bounds.T, bounds.W(), bounds.H());
    cairo_stroke(mContext);
    cairo_restore(mContext);
}

void CairoBackend::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                            const IBlend& blend) {
    DrawDottedLine(color, x1, y1, x2, y2, thickness, 0.f, blend);
}

void CairoBackend::DrawDottedLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                                  float dashLength, const IBlend& blend) {
    if (!mContext || !(thickness > 0.f) || !Finite({x1, y1, x2, y2, thickness})) return;
    Prepare();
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

void CairoBackend::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend& blend) {
    if (!mContext || !(r > 0.f) || !Finite({cx, cy, r})) return;
    Prepare();
    cairo_save(mContext);
    SetSource(color, blend);
    cairo_new_path(mContext);
    cairo_arc(mContext, cx, cy, r, 0.0, 2.0 * std::numbers::pi);
    cairo_fill(mContext);
    cairo_restore(mContext);
}

void CairoBackend::FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                           const IBlend& blend) {
    if (!mContext || !(r > 0.f) || !Finite({cx, cy, r, a1, a2}) || !(a2 > a1)) return;
    if (double(a2) - double(a1) >= 360.0) {
        FillCircle(color, cx, cy, r, blend);
        return;
    }
    Prepare();
    cairo_save(mContext);
    SetSource(color, blend);
    cairo_new_path(mContext);
    cairo_move_to(mContext, cx, cy);
    cairo_arc(mContext, cx, cy, r, CairoAngle(a1), CairoAngle(a2));
    cairo_close_path(mContext);
    cairo_fill(mContext);
    cairo_restore(mContext);
}

void CairoBackend::DrawText(const IText& text, std::string_view str, const IRECT& bounds, const IBlend& blend,
                            const LoadedFont* font) {
    if (!mContext || !font || str.empty() || !(text.mSize > 0.f) ||
        !Finite({bounds.L, bounds.T, bounds.R, bounds.B, text.mSize, text.mAngle}))
        return;
    Prepare();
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

} // namespace iplug::igraphics
