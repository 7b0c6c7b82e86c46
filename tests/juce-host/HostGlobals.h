#pragma once

#include <string>

namespace JuceHost {
// Starts this process's private virtual display on first use (checks that
// open windows call it first: JUCE reads DISPLAY when it first needs the
// window system). False with a reason when there is none.
bool EnsureDisplay(std::string& error);
} // namespace JuceHost
