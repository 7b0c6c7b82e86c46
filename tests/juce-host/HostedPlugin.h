#pragma once

#include "tests/juce-host/JuceHeaders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// What the checks share: the bundle as JUCE's VST 3 format sees it, fresh
// instances in a chosen layout, the message loop, and the component state
// inside JUCE's state blob. Message thread only.
namespace JuceHost {

// The bundle built next to this host; SPECTRINE_JUCE_HOST_BUNDLE names
// another one (an installed copy, another build).
const char* BundlePath();

// Scans the bundle; the descriptions JUCE found (empty on failure).
std::vector<juce::PluginDescription> Scan(juce::String& error);

// The one description, or a failed assertion in the caller (check the
// result for null).
std::unique_ptr<juce::PluginDescription> ScanOne(juce::String& error);

struct Instance {
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::String error;
};

// Creates an instance at the given rate and block size.
Instance Create(const juce::PluginDescription& description, double sampleRate, int blockSize);

// Sets channels in and channels out (1 or 2) before prepareToPlay.
bool SetLayout(juce::AudioPluginInstance& plugin, int channels);

// Runs the message loop for the given time: deferred host work (restarts,
// parameter dispatch, window events) happens here.
void PumpMessages(int milliseconds);

// Whether the plug-in offers its editor, waiting at most 500 ms of the
// message loop for it: the message says what is missing when it does not.
::testing::AssertionResult EditorOffered(juce::AudioPluginInstance& plugin);

juce::AudioProcessorParameter* FindParameter(juce::AudioPluginInstance& plugin, const juce::String& name);

// The plug-in's own component state (what IComponent::getState wrote)
// out of JUCE's state blob; empty when it is missing.
juce::MemoryBlock ComponentState(const juce::MemoryBlock& juceState);

// The four values and the bypass word of a 36-byte component state.
struct SavedValues {
    double values[4] = {};
    int32_t bypass = 0;
};
bool ReadSavedValues(const juce::MemoryBlock& componentState, SavedValues& out);

// Normalised value for a plain value of a linear parameter.
inline float Normalised(double plain, double minimum, double maximum)
{
    return static_cast<float>((plain - minimum) / (maximum - minimum));
}

} // namespace JuceHost
