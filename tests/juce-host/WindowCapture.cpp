/*
 * Copies an X window into a JUCE image, and offers PNG output and a colour count for judging such
 * an image. Capture asks the server for the raw pixels and converts each one through the channel
 * masks of the XImage, so it does not depend on one fixed pixel layout.
 */
#include "tests/juce-host/WindowCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <set>

namespace WindowCapture {

namespace {

// Position of the lowest set bit: 0xff00 gives 8. An empty mask gives 0 instead of looping
// forever.
int ShiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1ul) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales a channel of any width to 0..255. With mask 0xf800 the maximum is 31, so a field of 31
// gives 255 and one of 16 gives 4080 / 31 = 131, rounded down.
uint8_t Channel(unsigned long pixel, unsigned long mask)
{
    // An empty mask would make the maximum 0 and the division below invalid.
    if (mask == 0)
        return 0;
    const unsigned long value = (pixel & mask) >> ShiftOf(mask);
    const unsigned long maximum = mask >> ShiftOf(mask);
    return static_cast<uint8_t>(value * 255ul / maximum);
}

} // namespace

juce::Image Capture(unsigned long window, std::string& error)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        error = "cannot open the X display";
        return {};
    }
    juce::Image result;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, static_cast<Window>(window), &attributes) == 0) {
        error = "no such window";
    } else if (attributes.map_state != IsViewable) {
        error = "window not viewable";
    } else {
        // X answers this request with a BadMatch error for an unviewable window, hence the
        // map_state check first.
        XImage* image = XGetImage(display, static_cast<Window>(window), 0, 0,
                                  static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height),
                                  AllPlanes, ZPixmap);
        if (image == nullptr) {
            error = "XGetImage failed";
        } else {
            // No clearing is needed (false): the loops below write every pixel.
            result = juce::Image(juce::Image::RGB, attributes.width, attributes.height, false);
            juce::Image::BitmapData pixels(result, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x) {
                    const unsigned long p = XGetPixel(image, x, y);
                    pixels.setPixelColour(x, y,
                                          juce::Colour(Channel(p, image->red_mask), Channel(p, image->green_mask),
                                                       Channel(p, image->blue_mask)));
                }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
    return result;
}

bool WritePng(const juce::Image& image, const juce::File& file)
{
    // A FileOutputStream opens an existing file at its end, so an old PNG would stay in front of
    // the new one.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (!stream.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream(image, stream);
}

// Stops at the limit to save scanning the rest: with 2, the first pixel that differs from the
// first one ends it. An image without pixels gives 0.
int CountColours(const juce::Image& image, int limit)
{
    std::set<juce::uint32> seen;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            seen.insert(image.getPixelAt(x, y).getARGB());
            if (static_cast<int>(seen.size()) >= limit)
                return limit;
        }
    return static_cast<int>(seen.size());
}

} // namespace WindowCapture
