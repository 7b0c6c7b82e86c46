#pragma once
// One full frame of a context at a scale, drawn into a raster back end of
// its own; the context draws nowhere again once the frame goes.

#include "platform/graphics/IGraphics.h"
#include "platform/graphics/RasterBackend.h"

namespace testsupport {

class ScaledFrame {
public:
    ScaledFrame(iplug::igraphics::IGraphics& g, float scale)
        : mGraphics(g)
    {
        g.SetBackend(&raster);
        g.SetScale(scale);
        g.Draw();
    }
    ~ScaledFrame() { mGraphics.SetBackend(nullptr); }
    ScaledFrame(const ScaledFrame&) = delete;
    ScaledFrame& operator=(const ScaledFrame&) = delete;

    iplug::igraphics::RasterBackend raster;

private:
    iplug::igraphics::IGraphics& mGraphics;
};

} // namespace testsupport
