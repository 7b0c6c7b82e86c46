// Every Cairo call of the drawing layer lives here, so that any Cairo surface
// (an image, a window) gets the same picture.
#include "platform/graphics/CairoBackend.h"

#include "platform/graphics/FontLibrary.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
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
    EndRedraw();
    if (mContext) cairo_destroy(mContext);
    if (mStaticLayer) cairo_surface_destroy(mStaticLayer);
    if (mScratch) cairo_surface_destroy(mScratch);
}

void CairoBackend::SetSurface(cairo_surface_t* surface) {
    if (surface != mSurface) mOutputOverLayer = false;
    mSurface = surface;
}

namespace {

// An image of exactly the frame's size holds nothing beyond what the frame
// draws.
bool IsWholeImage(cairo_surface_t* surface, const FrameInfo& frame) {
    return cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_width(surface) == frame.pixelWidth &&
           cairo_image_surface_get_height(surface) == frame.pixelHeight;
}

} // namespace

void CairoBackend::StartDrawing() {
    cairo_t* cr = mContext;
    cairo_scale(cr, mFrame.scale, mFrame.scale);

    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

void CairoBackend::BeginFrame(const FrameInfo& frame) {
    if (mContext || mDrawingLayer) EndFrame();
    mPendingClear = false;
    mOverLayer = false;
    mChanges.clear();
    if (!mSurface || cairo_surface_status(mSurface) != CAIRO_STATUS_SUCCESS) return;
    mFrame = frame;
    const PixelRect whole{0, 0, frame.pixelWidth, frame.pixelHeight};

    const bool layerFits = frame.overStaticLayer && mStaticLayer &&
                           cairo_surface_status(mStaticLayer) == CAIRO_STATUS_SUCCESS &&
                           cairo_image_surface_get_width(mStaticLayer) == frame.pixelWidth &&
                           cairo_image_surface_get_height(mStaticLayer) == frame.pixelHeight;
    if (layerFits && frame.clipped) {
        // Only the layer's change to show; nothing is drawn.
        if (!mOutputOverLayer) return;
        const PixelRect changed = ToPixels(frame.clip);
        RestoreFromLayer(changed);
        if (!changed.Empty()) mChanges.push_back(changed);
        return;
    }
    if (layerFits) {
        // Put back what the last frame over the layer drew; the frame's own
        // primitives then go over the layer's pixels as in a full drawing.
        if (!mOutputOverLayer) mTouched.assign(1, whole);
        for (const PixelRect& r : mTouched) RestoreFromLayer(r);
        mChanges.swap(mTouched);
        mTouched.clear();
        mOverLayer = true;
        mContext = cairo_create(mSurface);
        StartDrawing();
        return;
    }

    mOutputOverLayer = false;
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
        const PixelRect changed = PixelRect{int(l), int(t), int(r - l), int(b - t)}.Intersect(whole);
        if (!changed.Empty()) mChanges.push_back(changed);
    } else {
        mChanges.push_back(whole);
    }
    // Only an image of exactly the frame's size is known to hold nothing
    // beyond what the frame draws; anything else is cleared at once.
    if (!frame.clipped && IsWholeImage(mSurface, frame) && mSkipCoveredClears)
        mPendingClear = true;
    else
        ClearNow();
    StartDrawing();
}

void CairoBackend::EndFrame() {
    if (mDrawingLayer) {
        EndStaticLayer();
        return;
    }
    if (!mContext) return;
    EndRedraw();
    if (mPendingClear) ClearNow();
    mPendingClear = false;
    cairo_destroy(mContext);
    mContext = nullptr;
    if (mSurface) cairo_surface_flush(mSurface);
    if (mOverLayer) {
        mChanges.insert(mChanges.end(), mTouched.begin(), mTouched.end());
        mOutputOverLayer = true;
        mOverLayer = false;
    }
}

void CairoBackend::BeginStaticLayer(const FrameInfo& frame) {
    if (mContext || mDrawingLayer) EndFrame();
    mPendingClear = false;
    mOverLayer = false;
    const int w = frame.pixelWidth, h = frame.pixelHeight;
    if (w <= 0 || h <= 0) return;
    const bool resized = !mStaticLayer || cairo_image_surface_get_width(mStaticLayer) != w ||
                         cairo_image_surface_get_height(mStaticLayer) != h;
    if (resized) {
        if (mStaticLayer) cairo_surface_destroy(mStaticLayer);
        mStaticLayer = nullptr;
        // An image, whatever the output: a window surface copies from it as
        // well, and the layer's pixels stay readable.
        cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(layer) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(layer);
            return;
        }
        mStaticLayer = layer;
    }
    mFrame = frame;
    mFrame.clipped = false;
    mFrame.overStaticLayer = false;
    mLayerChangeKnown = frame.clipped && !resized;
    mLayerChange = mLayerChangeKnown ? ToPixels(frame.clip) : PixelRect{};
    mContext = cairo_create(mStaticLayer);
    mDrawingLayer = true;
    // An image of the frame's size.
    mPendingClear = mSkipCoveredClears;
    if (!mPendingClear) ClearNow();
    StartDrawing();
}

void CairoBackend::EndStaticLayer() {
    if (!mDrawingLayer) return;
    mDrawingLayer = false;
    if (mContext) {
        if (mPendingClear) ClearNow();
        cairo_destroy(mContext);
        mContext = nullptr;
    }
    mPendingClear = false;
    cairo_surface_flush(mStaticLayer);
    // Unique across back ends: a context that finds the number it recorded
    // knows the layer is the one it drew, even at a reused address.
    static std::atomic<unsigned long> nextSerial{1};
    mLayerSerial = nextSerial.fetch_add(1, std::memory_order_relaxed);
    // An output that showed the last layer needs only the changed pixels
    // put back (by the next frame); any other change, all of them.
    if (mLayerChangeKnown && mOutputOverLayer) {
        if (!mLayerChange.Empty()) mTouched.push_back(mLayerChange);
    } else {
        mOutputOverLayer = false;
    }
    mLayerChangeKnown = false;
}

PixelRect CairoBackend::ToPixels(const IRECT& r) const {
    if (!Finite({r.L, r.T, r.R, r.B})) return {};
    const double s = mFrame.scale;
    const double w = mFrame.pixelWidth, h = mFrame.pixelHeight;
    const int l = int(std::clamp(std::floor(r.L * s), 0.0, w)), t = int(std::clamp(std::floor(r.T * s), 0.0, h));
    const int rr = int(std::clamp(std::ceil(r.R * s), 0.0, w)), b = int(std::clamp(std::ceil(r.B * s), 0.0, h));
    return PixelRect{l, t, rr - l, b - t};
}

void CairoBackend::BeginRedraw(const IRECT& region) {
    if (!mContext || !mOverLayer || mInRedraw || region.Empty() || !Finite({region.L, region.T, region.R, region.B}))
        return;
    const double s = mFrame.scale;
    const double w = mFrame.pixelWidth, h = mFrame.pixelHeight;
    const double l = std::clamp(std::floor(region.L * s), 0.0, w), t = std::clamp(std::floor(region.T * s), 0.0, h);
    const double r = std::clamp(std::ceil(region.R * s), 0.0, w), b = std::clamp(std::ceil(region.B * s), 0.0, h);
    if (!(r > l && b > t)) return;
    const PixelRect area{int(l), int(t), int(r - l), int(b - t)};
    // Drawn unclipped into an image of just these pixels, placed by a whole
    // pixel offset: Cairo rasterises each shape there exactly as in the
    // full picture, which a clip would not (antialiased edges along it
    // could differ). The image goes onto the output at EndRedraw.
    const int aw = area.w, ah = area.h;
    if (!mScratch || cairo_image_surface_get_width(mScratch) != aw || cairo_image_surface_get_height(mScratch) != ah) {
        if (mScratch) cairo_surface_destroy(mScratch);
        mScratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, aw, ah);
        if (cairo_surface_status(mScratch) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(mScratch);
            mScratch = nullptr;
            return;
        }
    }
    cairo_surface_set_device_offset(mScratch, -area.x, -area.y);
    mRedrawArea = area;
    mFrameContext = mContext;
    mContext = cairo_create(mScratch);
    ClearNow();
    StartDrawing();
    mInRedraw = true;
    // Redrawn whole every frame: not put back from the layer, but changed.
    mChanges.push_back(area);
}

void CairoBackend::EndRedraw() {
    if (!mInRedraw) return;
    mInRedraw = false;
    cairo_destroy(mContext);
    mContext = mFrameContext;
    mFrameContext = nullptr;
    cairo_surface_flush(mScratch);
    CopyOnto(mScratch, mRedrawArea, -mRedrawArea.x, -mRedrawArea.y);
}

void CairoBackend::Touch(double l, double t, double r, double b, int pad) {
    if (!mOverLayer || mInRedraw) return;
    const double s = mFrame.scale;
    const double w = mFrame.pixelWidth, h = mFrame.pixelHeight;
    // Clamped in double: a huge shape must not overflow the conversion.
    const auto toPixel = [](double v, double limit) { return int(std::clamp(v, 0.0, limit)); };
    const int x0 = toPixel(std::floor(l * s) - pad, w), y0 = toPixel(std::floor(t * s) - pad, h);
    const PixelRect n{x0, y0, toPixel(std::ceil(r * s) + pad, w) - x0, toPixel(std::ceil(b * s) + pad, h) - y0};
    if (n.Empty()) return;
    for (std::size_t i = 0; i < mTouched.size();) {
        if (mTouched[i].Contains(n)) return;
        if (n.Contains(mTouched[i])) {
            mTouched[i] = mTouched.back();
            mTouched.pop_back();
        } else {
            ++i;
        }
    }
    mTouched.push_back(n);
}

void CairoBackend::RestoreFromLayer(const PixelRect& r) { CopyOnto(mStaticLayer, r, 0, 0); }

void CairoBackend::CopyOnto(cairo_surface_t* source, const PixelRect& r, int sourceX, int sourceY) {
    if (r.Empty()) return;
    double dx = 0.0, dy = 0.0;
    cairo_surface_get_device_offset(mSurface, &dx, &dy);
    const bool images = cairo_surface_get_type(mSurface) == CAIRO_SURFACE_TYPE_IMAGE && dx == 0.0 && dy == 0.0 &&
                        cairo_image_surface_get_format(mSurface) == cairo_image_surface_get_format(source) &&
                        cairo_image_surface_get_width(mSurface) >= r.x + r.w &&
                        cairo_image_surface_get_height(mSurface) >= r.y + r.h;
    if (images) {
        // Same pixel format, same place: a copy row by row is what Cairo
        // would do, only without its set-up per call.
        cairo_surface_flush(mSurface);
        unsigned char* dst = cairo_image_surface_get_data(mSurface);
        const unsigned char* src = cairo_image_surface_get_data(source);
        const std::size_t dstStride = std::size_t(cairo_image_surface_get_stride(mSurface));
        const std::size_t srcStride = std::size_t(cairo_image_surface_get_stride(source));
        const std::size_t bytes = std::size_t(r.w) * 4u;
        for (int y = r.y; y < r.y + r.h; ++y)
            std::memcpy(dst + std::size_t(y) * dstStride + std::size_t(r.x) * 4u,
                        src + std::size_t(y + sourceY) * srcStride + std::size_t(r.x + sourceX) * 4u, bytes);
        cairo_surface_mark_dirty_rectangle(mSurface, r.x, r.y, r.w, r.h);
        return;
    }
    // Anything else (another format, a surface placed by an offset, a
    // window's surface) through Cairo; the source's own offset places it.
    cairo_t* cr = cairo_create(mSurface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_fill(cr);
    cairo_destroy(cr);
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
    Touch(bounds.L, bounds.T, bounds.R, bounds.B);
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
    // Mitred corners reach half the thickness beyond the edges on both axes.
    const double half = 0.5 * thickness;
    Touch(bounds.L - half, bounds.T - half, bounds.R + half, bounds.B + half);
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
    const double half = 0.5 * thickness;
    Touch(std::min(x1, x2) - half, std::min(y1, y2) - half, std::max(x1, x2) + half, std::max(y1, y2) + half);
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
    Touch(double(cx) - r, double(cy) - r, double(cx) + r, double(cy) + r);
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
    if (mOverLayer) {
        // The slice's box: the centre, both ends of the arc and every axis
        // the arc crosses.
        double l = cx, t = cy, rr = cx, b = cy;
        const auto add = [&](double degrees) {
            const double a = CairoAngle(float(degrees));
            const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
            l = std::min(l, x), rr = std::max(rr, x), t = std::min(t, y), b = std::max(b, y);
        };
        add(a1);
        add(a2);
        // At most four axes lie within a sweep below 360 degrees (the count
        // also stops a sweep too far out for 90 degrees to move it).
        double axis = std::ceil(double(a1) / 90.0) * 90.0;
        for (int k = 0; k < 4 && axis < double(a2); ++k, axis += 90.0) add(axis);
        Touch(l, t, rr, b);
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

    if (mOverLayer) {
        const double l = x + ink.x_bearing, t = y + ink.y_bearing;
        const double r = l + ink.width, b = t + ink.height;
        if (text.mAngle == 0.f) {
            Touch(l, t, r, b, 2);
        } else {
            // Turned about the rectangle's middle: within the circle through
            // the ink box's farthest corner.
            const double dx = std::max(std::fabs(l - bounds.MW()), std::fabs(r - bounds.MW()));
            const double dy = std::max(std::fabs(t - bounds.MH()), std::fabs(b - bounds.MH()));
            const double d = std::hypot(dx, dy);
            Touch(bounds.MW() - d, bounds.MH() - d, bounds.MW() + d, bounds.MH() + d, 2);
        }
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
