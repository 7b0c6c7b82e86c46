// Which thread the plug-in calls the host's component handler on. VST 3
// wants restartComponent and setDirty on the host's UI thread (JUCE's
// message thread); JUCE asserts when restartComponent comes from elsewhere
// and defers the restart to the message thread. The "Channel" list is
// rebuilt when the connected input count changes, with no editor open.
#include "tests/juce-host/AssertionLog.h"
#include "tests/juce-host/EditorWindow.h"
#include "tests/juce-host/HostGlobals.h"
#include "tests/juce-host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What JUCE tells its own listeners after the plug-in called the handler.
class ChangeRecorder : public juce::AudioProcessorListener {
public:
    struct Change {
        bool onMessageThread;
        bool parameterInfo, program, nonParameterState, latency;
    };

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        std::lock_guard lock(mutex);
        changes.push_back({juce::MessageManager::getInstance()->isThisTheMessageThread(),
                           details.parameterInfoChanged, details.programChanged,
                           details.nonParameterStateChanged, details.latencyChanged});
    }

    std::vector<Change> Take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(changes, {});
    }

private:
    std::mutex mutex;
    std::vector<Change> changes;
};

void ProcessBlocks(juce::AudioPluginInstance& plugin, int channels, int blocks)
{
    juce::AudioBuffer<float> buffer(channels, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i) {
        buffer.clear();
        plugin.processBlock(buffer, midi);
    }
}

// The message thread waits without dispatching, as a busy host UI would:
// whatever the plug-in's own threads do meanwhile is theirs alone.
void WaitWithoutDispatch(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

class HostThread : public testing::Test {
protected:
    void SetUp() override
    {
        juce::String error;
        description = JuceHost::ScanOne(error);
        ASSERT_NE(description, nullptr) << error;
        AssertionLog::Instance().Clear();
        instance = JuceHost::Create(*description, 48000.0, 512);
        ASSERT_NE(instance.plugin, nullptr) << instance.error;
        instance.plugin->addListener(&recorder);
    }
    void TearDown() override
    {
        if (instance.plugin != nullptr) {
            instance.plugin->releaseResources();
            instance.plugin->removeListener(&recorder);
        }
    }

    // Stereo first, then mono: two changes of the connected input count,
    // two rebuilds of the "Channel" list on the plug-in's idle thread.
    void RunBothWidths()
    {
        auto& plugin = *instance.plugin;
        ASSERT_TRUE(JuceHost::SetLayout(plugin, 2));
        plugin.prepareToPlay(48000.0, 512);
        ProcessBlocks(plugin, 2, 4);
        WaitWithoutDispatch(150);
        JuceHost::PumpMessages(150);

        plugin.releaseResources();
        ASSERT_TRUE(JuceHost::SetLayout(plugin, 1));
        plugin.prepareToPlay(48000.0, 512);
        ProcessBlocks(plugin, 1, 4);
        WaitWithoutDispatch(150);
        JuceHost::PumpMessages(150);
    }

    std::unique_ptr<juce::PluginDescription> description;
    JuceHost::Instance instance;
    ChangeRecorder recorder;
};

// What a host gets out of it, however the calls arrive: the restart is
// carried out and the list matches the connected inputs.
TEST_F(HostThread, ChannelListRebuildReachesTheHost)
{
    RunBothWidths();
    const auto changes = recorder.Take();
    int infoChanges = 0;
    for (const auto& c : changes) {
        std::printf("host listener: %s%s%s%s on %s\n", c.parameterInfo ? "parameter info " : "",
                    c.program ? "program " : "", c.nonParameterState ? "non-parameter state " : "",
                    c.latency ? "latency " : "", c.onMessageThread ? "the message thread" : "ANOTHER thread");
        infoChanges += c.parameterInfo ? 1 : 0;
    }
    EXPECT_GE(infoChanges, 1) << "no parameter-info change reached the host";

    auto* channel = JuceHost::FindParameter(*instance.plugin, "Channel");
    ASSERT_NE(channel, nullptr);
    // One input: the list still spans 0 to 1, entry 0 reads "0".
    EXPECT_EQ(channel->getText(0.0f, 16), "0");
    EXPECT_EQ(instance.plugin->getLatencySamples(), 0);
}

// The thread rule itself.
TEST_F(HostThread, HandlerCallsComeOnTheHostUiThread)
{
    RunBothWidths();
    const auto changes = recorder.Take();
    const auto assertions = AssertionLog::Instance().Entries();
    std::printf("JUCE assertions while the \"Channel\" list was rebuilt twice: %d\n%s",
                static_cast<int>(assertions.size()), AssertionLog::Instance().Describe().c_str());

    int offThreadListenerCalls = 0;
    for (const auto& c : changes)
        offThreadListenerCalls += c.onMessageThread ? 0 : 1;
    EXPECT_EQ(offThreadListenerCalls, 0) << "JUCE called its listeners from the plug-in's thread";

    int restartAssertions = 0, others = 0;
    for (const auto& a : assertions) {
        (JuceHost::IsKnownRestartAssertion(a) ? restartAssertions : others) += 1;
    }
    EXPECT_EQ(others, 0) << AssertionLog::Instance().Describe();
    // JUCE asserts (juce_VST3PluginFormat.cpp:3635) when restartComponent
    // comes from another thread than its message thread.
    EXPECT_EQ(restartAssertions, 0) << AssertionLog::Instance().Describe();
}

// With the editor open the host offers its run loop to the view; the same
// rebuild then has a way onto the host's UI thread.
TEST_F(HostThread, HandlerCallsWithTheEditorOpen)
{
    std::string displayError;
    ASSERT_TRUE(JuceHost::EnsureDisplay(displayError)) << "no virtual display: " << displayError;
    auto& plugin = *instance.plugin;
    ASSERT_TRUE(JuceHost::SetLayout(plugin, 2));
    plugin.prepareToPlay(48000.0, 512);
    ProcessBlocks(plugin, 2, 4);
    JuceHost::PumpMessages(150);
    ASSERT_TRUE(JuceHost::EditorOffered(plugin));
    JuceHost::Opened editor = JuceHost::Open(plugin);
    ASSERT_NE(editor.editor, nullptr);
    JuceHost::PumpMessages(300);
    AssertionLog::Instance().Clear();
    recorder.Take();

    // One input now: the list is rebuilt while the editor is open.
    plugin.releaseResources();
    ASSERT_TRUE(JuceHost::SetLayout(plugin, 1));
    plugin.prepareToPlay(48000.0, 512);
    ProcessBlocks(plugin, 1, 4);
    JuceHost::PumpMessages(300);
    const auto changes = recorder.Take();
    const auto assertions = AssertionLog::Instance().Entries();
    JuceHost::Close(editor);
    JuceHost::PumpMessages(100);

    int infoChanges = 0, offThread = 0;
    for (const auto& c : changes) {
        infoChanges += c.parameterInfo ? 1 : 0;
        offThread += c.onMessageThread ? 0 : 1;
    }
    std::printf("editor open: %d parameter-info change(s), %d JUCE assertion(s)\n%s", infoChanges,
                static_cast<int>(assertions.size()), AssertionLog::Instance().Describe().c_str());
    EXPECT_GE(infoChanges, 1) << "the rebuilt list did not reach the host";
    EXPECT_EQ(offThread, 0);
    EXPECT_TRUE(assertions.empty()) << AssertionLog::Instance().Describe();
}

} // namespace
