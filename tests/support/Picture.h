#pragma once
// Pictures for the window tests of both platforms: 0xRRGGBB pixels (what a
// window shows has no alpha), the raster back end's picture of a context,
// how two pictures differ, and files for a person to look at when they do.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace iplug::igraphics {
class IGraphics;
}

namespace testsupport {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb; // 0xRRGGBB, row by row

    uint32_t At(int x, int y) const
    {
        return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    // The rectangle at (x, y), w x h, as a picture of its own; empty where it
    // does not lie inside.
    Picture Crop(int x, int y, int w, int h) const;
    bool WritePng(const std::string& path) const;
};

// The raster back end's picture of the context in its present state (a full
// frame at the context's scale); the context's own back end is put back.
Picture RasterPicture(iplug::igraphics::IGraphics& graphics);

struct Difference {
    int largest = 0;    // largest difference of one channel, 0..255
    long differing = 0; // pixels that differ at all
    long over = 0;      // pixels with a channel off by more than the tolerance
};

// Pictures of different sizes differ everywhere.
Difference Compare(const Picture& a, const Picture& b, int tolerance = 0);

// Both pictures and a map of where they differ, as <folder>/<name>-a.png,
// -b.png and -difference.png.
void WriteDifference(const Picture& a, const Picture& b, const std::string& folder, const std::string& name);

} // namespace testsupport
