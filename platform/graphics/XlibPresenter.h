#pragma once
// Puts a FrameImage's changed rectangles into an X window. Where the server
// offers MIT-SHM (and it runs on this machine, so it can attach our memory),
// the image's pixels are an X shared-memory segment and a put is one
// XShmPutImage request; otherwise XPutImage sends the pixels over the
// connection. A visual that does not hold 8-bit red, green and blue in a
// 32-bit pixel the way Cairo's ARGB32 does gets each put converted.
//
// As an IPixelStorage it hands the FrameImage the shared segment. The server
// reads shared memory after the request, so before the image is drawn into
// again WaitForPuts makes sure it has (one round trip, only after a put).
//
// Same thread as the window; requests are made on the window's connection,
// whose errors its owner counts (errorCount reads that count).

#include "platform/graphics/FrameImage.h"
#include "platform/graphics/IPixelStorage.h"

#include <functional>
#include <memory>
#include <span>

namespace iplug::igraphics {

class XlibPresenter final : public IPixelStorage {
public:
    enum class Path { SharedMemory, PutImage, Converted };

    // display is an Xlib Display*, visual a Visual* (the window's), depth the
    // window's depth. errorCount reads the X errors of the connection so far;
    // usable says whether the connection still works (nothing is sent on
    // one that does not). With allowSharedMemory false the pixels always
    // travel with the request.
    XlibPresenter(void* display, unsigned long window, void* visual, int depth, std::function<int()> errorCount,
                  std::function<bool()> usable, bool allowSharedMemory = true);
    ~XlibPresenter() override;
    XlibPresenter(const XlibPresenter&) = delete;
    XlibPresenter& operator=(const XlibPresenter&) = delete;

    unsigned char* AllocatePixels(int width, int height, int& stride) override;
    void ReleasePixels() override;

    // Puts each rectangle of the image at the same place in the window.
    void Put(const FrameImage& image, std::span<const PixelRect> rects);
    // Returns once the server has read every shared-memory put so far.
    void WaitForPuts();

    // How the last image's pixels reach the window.
    Path GetPath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace iplug::igraphics
