#pragma once
// Draws into an image in memory (32-bit ARGB, Cairo's image surface) sized by
// each frame: base size x scale. The image can be read back pixel by pixel and
// written as a PNG file. Used by tests and by offline rendering.

#include "platform/graphics/CairoBackend.h"
#include "platform/graphics/IColor.h"

#include <string>

namespace iplug::igraphics {

class RasterBackend : public CairoBackend {
public:
    RasterBackend() = default;
    ~RasterBackend() override;

    // (Re)creates the image when the frame's size differs from the last one.
    void BeginFrame(const FrameInfo& frame) override;

    // Image size in pixels; 0 x 0 before the first frame.
    int Width() const;
    int Height() const;
    // The pixel's colour (not premultiplied); transparent outside the image.
    IColor GetPixel(int x, int y) const;
    // Writes the image as PNG, through a temporary file beside path renamed
    // over it, so a reader never sees half a file. False on any failure (no
    // image yet, unwritable folder), leaving no temporary file behind.
    bool WritePng(const std::string& path) const;
    // The same for any Cairo image (another thread may write another image
    // meanwhile: nothing here is shared).
    static bool WritePng(cairo_surface_t* image, const std::string& path);

private:
    cairo_surface_t* mImage = nullptr;
};

} // namespace iplug::igraphics
