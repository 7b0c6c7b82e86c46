#pragma once

#include "tests/juce-host/JuceHeaders.h"

#include <string>

// Reads a window's pixels back from the X server with XGetImage on a
// connection of its own. The plug-in draws into an X child window of its
// own, which JUCE's component snapshots never see; the server's copy holds
// it with the host's frame around it (no compositor on Xvfb, so child
// windows of the same depth are included).
namespace WindowCapture {

// An invalid image with a reason on failure.
juce::Image Capture(unsigned long window, std::string& error);

bool WritePng(const juce::Image& image, const juce::File& file);

// Distinct colours in the image, up to the limit (a blank window has one).
int CountColours(const juce::Image& image, int limit);

} // namespace WindowCapture
