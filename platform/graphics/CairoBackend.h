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

#include "platform/graphics/IDrawBackend.h"

#include <cairo.h>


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
    void SetSurface(cairo_surface_t* surface) { mSurface = surface; }
    cairo_surface_t* GetSurface() const { return mSurface; }
    // Only between frames. Off: every full frame clears first, the plain
    // drawing the skipped clear must match to the last bit (tests compare
    // the two). On by default.
    void SkipCoveredClears(bool on) { mSkipCoveredClears = on; }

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

private:
    void SetSource(const IColor& color, const IBlend& blend);
    // Before any primitive but an opaque fill of everything: the clear
    // that the frame still owes.
    void Prepare();
    void ClearNow();

    cairo_surface_t* mSurface = nullptr;
    cairo_t* mContext = nullptr;

    FrameInfo mFrame;
    bool mPendingClear = false;  // full frame on a whole image, nothing drawn yet
    bool mSkipCoveredClears = true;
};

} // namespace iplug::igraphics
