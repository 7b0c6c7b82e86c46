/*
 * Copies a window's pixels from the X server into a picture, row by row, keeping the low 24 bits
 * of each pixel. An empty picture stands for failure.
 */
#include "tests/view/WindowPicture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace viewtest {

Picture ReadWindow(_XDisplay* display, unsigned long window)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, window, &a))
        return {};
    // The size just queried bounds the request, since a rectangle reaching outside the window is
    // an X error.
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    Picture p;
    p.width = a.width;
    p.height = a.height;
    p.rgb.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.rgb[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)] =
                static_cast<uint32_t>(XGetPixel(image, x, y) & 0xffffff);
    XDestroyImage(image);
    return p;
}

} // namespace viewtest
