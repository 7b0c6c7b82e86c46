#pragma once
// Pictures for the window tests: what the server shows in a window (read back
// with XGetImage on the test's own connection), what the raster back end
// draws for a context, and how two of them differ.

#include <cstdint>
#include <string>
#include <vector>

// Xlib's own name for a connection; its header's macros stay out of here.
struct _XDisplay;

namespace iplug::igraphics {
class IGraphics;
}

namespace viewtest {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb; // 0xRRGGBB

    uint32_t At(int x, int y) const
    {
        return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    // The rectangle at (x, y), w x h, as a picture of its own.
    Picture Crop(int x, int y, int w, int h) const;
    bool WritePng(const std::string& path) const;
};

// The window's pixels as the server holds them now; empty on failure.
Picture ReadWindow(_XDisplay* display, unsigned long window);

// The raster back end's picture of the context in its present state (a full
// frame at the context's scale); the context's own back end is put back.
Picture RasterPicture(iplug::igraphics::IGraphics& graphics);

struct Difference {
    int largest = 0;   // largest difference of one channel, 0..255
    long differing = 0; // pixels that differ at all
    long over = 0;      // pixels with a channel off by more than the tolerance
};

// Pictures of different sizes differ everywhere.
Difference Compare(const Picture& a, const Picture& b, int tolerance = 0);

// Both pictures and a map of where they differ, in the test's build folder,
// for a person to look at when a comparison fails.
void WriteDifference(const Picture& a, const Picture& b, const std::string& name);

} // namespace viewtest
