/*
 * Adds change reports to the raster back end: BeginFrame keeps the frame's description, and
 * EndFrame works out from it which pixels were redrawn and passes them to the callback.
 */
#include "platform/graphics/WindowImageBackend.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

WindowImageBackend::~WindowImageBackend() {
    // The base ends an open frame too, but without telling anyone.
    mChanged = nullptr;
}

void WindowImageBackend::BeginFrame(const FrameInfo& frame) {
    // A frame still open is reported with its own clip and scale before mFrame is overwritten.
    EndFrame();
    RasterBackend::BeginFrame(frame);
    mFrame = frame;
    mInFrame = GetSurface() != nullptr;
}

void WindowImageBackend::EndFrame() {
    RasterBackend::EndFrame();
    if (!mInFrame) return;
    mInFrame = false;
    // Cairo may defer drawing, so the pixels behind Data() are complete only after this flush.
    if (cairo_surface_t* image = GetSurface()) cairo_surface_flush(image);
    PixelRect changed{0, 0, Width(), Height()};
    if (mFrame.clipped) {
        // The back end redrew the clip rounded out to whole pixels.
        const double s = mFrame.scale;
        // At scale 1.5, a clip from 10.5 to 20.5 spans 15.75 to 30.75 and gives x 15, width 16.
        const int l = std::max(0, int(std::floor(mFrame.clip.L * s)));
        const int t = std::max(0, int(std::floor(mFrame.clip.T * s)));
        const int r = std::min(Width(), int(std::ceil(mFrame.clip.R * s)));
        const int b = std::min(Height(), int(std::ceil(mFrame.clip.B * s)));
        changed = PixelRect{l, t, r - l, b - t};
    }
    if (!changed.Empty() && mChanged) mChanged(changed);
}

const unsigned char* WindowImageBackend::Data() const {
    cairo_surface_t* image = GetSurface();
    return image ? cairo_image_surface_get_data(image) : nullptr;
}

int WindowImageBackend::Stride() const {
    cairo_surface_t* image = GetSurface();
    return image ? cairo_image_surface_get_stride(image) : 0;
}

} // namespace iplug::igraphics
