#pragma once
// What a graphics context draws through. The context calls BeginFrame, then
// the primitives of every control to draw, then EndFrame; all coordinates are
// base coordinates and the back end applies the frame's scale itself. Back
// ends: RasterBackend (Cairo image, PNG), RecordingBackend (a log of calls),
// and a window back end over the same Cairo drawing code.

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
};

class IDrawBackend {
public:
    virtual ~IDrawBackend() = default;

    virtual void BeginFrame(const FrameInfo& frame) = 0;
    virtual void EndFrame() = 0;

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
