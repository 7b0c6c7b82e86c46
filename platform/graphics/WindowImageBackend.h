#pragma once
// A window's picture drawn on the client side: each frame goes through the
// Cairo back end into an image in memory, the raster back end's, so a window
// shows what a picture of the same frame shows, to the bit. After each frame
// the window is told which pixels changed, to put only those on the screen;
// the image itself stays whole for exposures.

#include "platform/graphics/RasterBackend.h"

#include <functional>

namespace iplug::igraphics {

// Window pixels, x and y from the top-left corner.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool Empty() const { return width <= 0 || height <= 0; }
};

class WindowImageBackend : public RasterBackend {
public:
    using ChangedFunc = std::function<void(const PixelRect& changed)>;

    WindowImageBackend() = default;
    ~WindowImageBackend() override;

    // Called at the end of each frame that drew something.
    void SetChanged(ChangedFunc changed) { mChanged = std::move(changed); }

    void BeginFrame(const FrameInfo& frame) override;
    void EndFrame() override;

    // The image: Height() rows of Width() native-endian 32-bit words
    // 0xAARRGGBB (alpha premultiplied), Stride() bytes apart; null before
    // the first frame.
    const unsigned char* Data() const;
    int Stride() const;

private:
    ChangedFunc mChanged;
    FrameInfo mFrame;
    bool mInFrame = false;
};

} // namespace iplug::igraphics
