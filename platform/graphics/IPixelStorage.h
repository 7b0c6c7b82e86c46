#pragma once
// Where a FrameImage keeps its pixels. A presenter that can share memory
// with the display (an X shared-memory segment, a Windows DIB section)
// hands out that memory, so that putting a frame on screen copies nothing
// in the process; any other presenter lets the image use memory of its own.
// Same thread as the FrameImage.

namespace iplug::igraphics {

class IPixelStorage {
public:
    virtual ~IPixelStorage() = default;

    // Memory for width x height pixels of Cairo's ARGB32 (one native-endian
    // 32-bit word per pixel), rows stride bytes apart; stride must be at
    // least 4 x width and a multiple of 4. Null when there is none to share:
    // the image then allocates its own. The memory stays valid until Release.
    virtual unsigned char* AllocatePixels(int width, int height, int& stride) = 0;
    // The memory of the last AllocatePixels is no longer used.
    virtual void ReleasePixels() = 0;
};

} // namespace iplug::igraphics
