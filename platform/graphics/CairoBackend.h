#pragma once
// The Cairo drawing of every primitive, onto a Cairo surface its owner
// supplies: an image surface (RasterBackend) or a window's surface. Each frame
// scales base coordinates by the frame's scale; a full frame first clears the
// surface to transparent, a clipped frame clears and redraws only the clip
// (rounded out to whole pixels). Shapes and text are antialiased (Cairo's
// default); text goes through FreeType faces with metric hinting off, so the
// layout is the same at every scale. Primitives outside a frame are dropped.
//
// A full frame on an image of its size skips the clear when its first
// primitive is an opaque fill of every pixel (a panel background): the
// picture is the same to the last bit, one pass over the image less.
//
// Static layer: an image of the frame's size beside the output surface,
// drawn whole and unclipped. A frame over the layer first copies back the
// layer's pixels under everything the last such frame drew (every
// primitive's extent in whole pixels, with a margin for antialiasing) and
// under what changed in the layer, or the whole layer when the output does
// not show it yet, then draws its primitives unclipped; LastChanges lists
// the pixels it may have changed, which a window puts on the screen. A
// redraw region (BeginRedraw) is drawn unclipped into a small image of its
// own, placed by whole pixels, and copied in. The output must not be drawn
// by anyone else between frames over the layer.

#include "platform/graphics/IDrawBackend.h"
#include "platform/graphics/PixelRect.h"

#include <cairo.h>

#include <vector>

namespace iplug::igraphics {

class CairoBackend : public IDrawBackend {
public:
    CairoBackend() = default;
    // surface is borrowed; it must outlive the frames drawn on it.
    explicit CairoBackend(cairo_surface_t* surface) : mSurface(surface) {}
    ~CairoBackend() override;
    CairoBackend(const CairoBackend&) = delete;
    CairoBackend& operator=(const CairoBackend&) = delete;

    // Only between frames.
    void SetSurface(cairo_surface_t* surface);
    cairo_surface_t* GetSurface() const { return mSurface; }
    // Only between frames. Off: every full frame clears first, the plain
    // drawing the skipped clear must match to the last bit (tests compare
    // the two). On by default.
    void SkipCoveredClears(bool on) { mSkipCoveredClears = on; }

    void BeginFrame(const FrameInfo& frame) override;
    void EndFrame() override;
    bool SupportsStaticLayer() const override { return true; }
    void BeginStaticLayer(const FrameInfo& frame) override;
    void EndStaticLayer() override;
    unsigned long StaticLayerSerial() const override { return mStaticLayer ? mLayerSerial : 0; }
    bool StaticLayerOnOutput() const override { return mOutputOverLayer; }
    void BeginRedraw(const IRECT& region) override;
    void EndRedraw() override;
    // The static layer's image; null before the first.
    cairo_surface_t* GetStaticLayer() const { return mStaticLayer; }
    // The output pixels the last frame may have changed (its clip, rounded
    // out, or the whole output, for other frames); valid after EndFrame.
    const std::vector<PixelRect>& LastChanges() const { return mChanges; }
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

private:
    void SetSource(const IColor& color, const IBlend& blend);
    // Before any primitive but an opaque fill of everything: the clear
    // that the frame still owes.
    void Prepare();
    void ClearNow();
    void StartDrawing();
    // Records what a primitive over the static layer may touch (base
    // coordinates; pad in device pixels).
    void Touch(double l, double t, double r, double b, int pad = 1);
    void RestoreFromLayer(const PixelRect& r);
    // The frame's pixels under r (base coordinates), rounded out, in the output.
    PixelRect ToPixels(const IRECT& r) const;
    // Copies r of the output from source, whose pixel (x + sourceX, y +
    // sourceY) lies under output pixel (x, y).
    void CopyOnto(cairo_surface_t* source, const PixelRect& r, int sourceX, int sourceY);

    cairo_surface_t* mSurface = nullptr;
    cairo_t* mContext = nullptr;

    FrameInfo mFrame;
    bool mPendingClear = false;  // full frame on a whole image, nothing drawn yet

    cairo_surface_t* mStaticLayer = nullptr;
    unsigned long mLayerSerial = 0;
    bool mDrawingLayer = false;
    bool mLayerChangeKnown = false;  // the layer being drawn differs only in mLayerChange
    PixelRect mLayerChange;
    bool mOverLayer = false;      // this frame draws over the layer
    bool mOutputOverLayer = false; // the output is the layer plus mTouched
    bool mInRedraw = false;        // between BeginRedraw and EndRedraw
    cairo_surface_t* mScratch = nullptr;  // what BeginRedraw draws into
    cairo_t* mFrameContext = nullptr;     // the frame's, meanwhile
    PixelRect mRedrawArea;
    std::vector<PixelRect> mTouched;
    std::vector<PixelRect> mChanges;
    bool mSkipCoveredClears = true;
};

} // namespace iplug::igraphics
