#pragma once
// What a graphics context draws through. The context calls BeginFrame, then
// the primitives of every control to draw, then EndFrame; all coordinates are
// base coordinates and the back end applies the frame's scale itself. Back
// ends: RasterBackend (Cairo image, PNG), RecordingBackend (a log of calls),
// and a window back end over the same Cairo drawing code.
//
// Static layer (optional): a back end that supports it keeps an image of the
// output's size holding the picture's static parts. The context draws it
// between BeginStaticLayer and EndStaticLayer, whole and never clipped, and
// then draws frames with FrameInfo::overStaticLayer set: such a frame starts
// from the layer's pixels (the back end puts back whatever the previous such
// frame drew over them) and only the moving parts are drawn over it.

#include "platform/graphics/IBlend.h"
#include "platform/graphics/IColor.h"
#include "platform/graphics/IRECT.h"
#include "platform/graphics/IText.h"

#include <string_view>

namespace iplug::igraphics {

// A font loaded by the context (see IGraphics::LoadFont); opaque here.
class LoadedFont;

struct FrameInfo {
    int pixelWidth = 0;     // output size: base size x scale, rounded
    int pixelHeight = 0;
    float scale = 1.f;      // base to output
    bool clipped = false;   // only clip (base coordinates) is redrawn
    IRECT clip;
    bool overStaticLayer = false;  // starts from the static layer, never clipped
};

class IDrawBackend {
public:
    virtual ~IDrawBackend() = default;

    virtual void BeginFrame(const FrameInfo& frame) = 0;
    virtual void EndFrame() = 0;

    // False: the context draws every frame in full. The layer is drawn like
    // a full frame, whole and unclipped, and replaces the earlier one; with
    // frame.clipped the context says that the new layer differs from the last
    // only within frame.clip (overStaticLayer is not looked at).
    //
    // A frame over the layer with frame.clipped set draws nothing: it only
    // shows the layer's change within frame.clip, on an output that showed
    // the layer before (StaticLayerOnOutput).
    virtual bool SupportsStaticLayer() const { return false; }
    // The output shows the layer (with the last frame's moving parts).
    virtual bool StaticLayerOnOutput() const { return false; }
    virtual void BeginStaticLayer(const FrameInfo& /*frame*/) {}
    virtual void EndStaticLayer() {}
    // Names the layer now kept: a new number for each layer drawn, 0 while
    // there is none (or it was dropped). A context that finds another number
    // than the one it drew last draws the layer again.
    virtual unsigned long StaticLayerSerial() const { return 0; }
    // Within a frame over the static layer: clears region (base coordinates,
    // rounded out to whole pixels) and clips what is drawn until EndRedraw to
    // it, as a clipped frame does. The context redraws there, in full, the
    // pixels a moving part shares with a static part drawn after it.
    virtual void BeginRedraw(const IRECT& /*region*/) {}
    virtual void EndRedraw() {}

    virtual void FillRect(const IColor& color, const IRECT& bounds, const IBlend& blend) = 0;
    virtual void DrawRect(const IColor& color, const IRECT& bounds, float thickness, const IBlend& blend) = 0;
    virtual void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                          const IBlend& blend) = 0;
    virtual void DrawDottedLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                                float dashLength, const IBlend& blend) = 0;
    virtual void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend& blend) = 0;
    virtual void FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                         const IBlend& blend) = 0;
    // font is the loaded font the style resolves to, null when none is loaded.
    // str is never empty.
    virtual void DrawText(const IText& text, std::string_view str, const IRECT& bounds, const IBlend& blend,
                          const LoadedFont* font) = 0;
};

} // namespace iplug::igraphics
