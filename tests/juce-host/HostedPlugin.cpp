/*
 * Turns a VST 3 bundle into the pieces the checks work with, through JUCE's own plug-in format. A
 * scan yields descriptions, a description yields an instance, and the instance then gets its
 * layout and its message-loop time from the helpers here. Saved state is unpacked in two steps:
 * the component bytes out of JUCE's blob, then the numbers out of those bytes. Failures come back
 * as error text, null, false or an empty block, so callers test the result before using it.
 */
#include "tests/juce-host/HostedPlugin.h"

#include <cstdlib>
#include <cstring>

namespace JuceHost {

const char* BundlePath()
{
    const char* other = std::getenv("SPECTRINE_JUCE_HOST_BUNDLE");
    return other != nullptr && *other != '\0' ? other : SPECTRINE_BUNDLE_PATH;
}

std::vector<juce::PluginDescription> Scan(juce::String& error)
{
    juce::VST3PluginFormat format;
    std::vector<juce::PluginDescription> found;
    if (!format.fileMightContainThisPluginType(BundlePath())) {
        error = juce::String("not taken for a VST 3 bundle: ") + BundlePath();
        return found;
    }
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, BundlePath());
    for (const auto* type : types)
        found.push_back(*type);
    if (found.empty())
        error = juce::String("no plug-in found in ") + BundlePath();
    return found;
}

std::unique_ptr<juce::PluginDescription> ScanOne(juce::String& error)
{
    auto found = Scan(error);
    // A message already in error is kept; with two plug-ins found and error still empty, the text
    // becomes "expected one plug-in, found 2".
    if (found.size() != 1) {
        if (error.isEmpty())
            error = "expected one plug-in, found " + juce::String(static_cast<int>(found.size()));
        return nullptr;
    }
    return std::make_unique<juce::PluginDescription>(found.front());
}

Instance Create(const juce::PluginDescription& description, double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    Instance instance;
    instance.plugin = format.createInstanceFromDescription(description, sampleRate, blockSize, instance.error);
    return instance;
}

bool SetLayout(juce::AudioPluginInstance& plugin, int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    return plugin.setBusesLayout(layout);
}

void PumpMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

::testing::AssertionResult EditorOffered(juce::AudioPluginInstance& plugin)
{
    // The editor is asked for before each 10 ms turn, so one that is ready at once costs no wait.
    for (int turn = 0; turn < 50 && !plugin.hasEditor(); ++turn)
        PumpMessages(10);
    if (plugin.hasEditor())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no editor after 500 ms of the message loop: the plug-in's "
                                            "IEditController::createView(\"editor\") returns no view";
}

juce::AudioProcessorParameter* FindParameter(juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName(128) == name)
            return parameter;
    return nullptr;
}

juce::MemoryBlock ComponentState(const juce::MemoryBlock& juceState)
{
    juce::MemoryBlock bytes;
    // A blob that does not parse, or has no IComponent child, leaves the block empty, and
    // ReadSavedValues then rejects it by its size.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(juceState.getData(), static_cast<int>(juceState.getSize())))
        if (auto* component = xml->getChildByName("IComponent"))
            bytes.fromBase64Encoding(component->getAllSubText());
    return bytes;
}

bool ReadSavedValues(const juce::MemoryBlock& componentState, SavedValues& out)
{
    // Four 8-byte doubles and one 4-byte word make 36 bytes; any other size leaves out untouched.
    if (componentState.getSize() != 36)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(componentState.getData());
    // The bytes are stored lowest first, so each value is built from its top byte down, whatever
    // the machine's own byte order: value 1 sits in bytes 8 to 15, and byte 15 is shifted in
    // first.
    for (int i = 0; i < 4; ++i) {
        uint64_t bits = 0;
        for (int b = 7; b >= 0; --b)
            bits = (bits << 8) | bytes[i * 8 + b];
        std::memcpy(&out.values[i], &bits, sizeof(double));
    }
    uint32_t word = 0;
    for (int b = 3; b >= 0; --b)
        word = (word << 8) | bytes[32 + b];
    out.bypass = static_cast<int32_t>(word);
    return true;
}

} // namespace JuceHost
