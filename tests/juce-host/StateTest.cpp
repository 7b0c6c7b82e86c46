// Save, destroy, create anew, restore, compare: the whole path a host takes
// when it reopens a session.
#include "tests/juce-host/HostedPlugin.h"
#include "tests/juce-host/SinePlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>

namespace {

struct Made {
    JuceHost::Instance instance;
    bool ok = false;
};

// Brings a new instance to the point where parameters and state can be used: stereo, prepared for
// blocks of 441, and with message-loop time for its first idle work.
void Prepare(juce::AudioPluginInstance& plugin)
{
    ASSERT_TRUE(JuceHost::SetLayout(plugin, 2));
    plugin.prepareToPlay(44100.0, 441);
    JuceHost::PumpMessages(150);
}

// Sends one silent block of the prepared size. The audio is ignored; the call is made so that
// pending parameter changes reach the processor.
void ProcessOneBlock(juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer(2, 441);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock(buffer, midi);
}

TEST(State, SaveDestroyCreateRestoreCompare)
{
    juce::String error;
    const auto description = JuceHost::ScanOne(error);
    ASSERT_NE(description, nullptr) << error;

    // Away from every default, and "MagMin" above "MagMax".
    struct Setting {
        const char* name;
        double plain, minimum, maximum;
    };
    // The ranges must match the plug-in's own, since they turn each plain value into the 0..1
    // value the host sets: "MagMax" at -30 becomes (-30 + 120) / 160 = 0.5625.
    const Setting settings[] = {
        {"Tuning", 451.37, 415.0, 465.0},
        {"Channel", 1.0, 0.0, 1.0},
        {"MagMin", 5.0, -120.0, 20.0},
        {"MagMax", -30.0, -120.0, 40.0},
    };

    // These outlive the first instance, so the later comparisons rest on copies and not on
    // anything the destroyed plug-in held.
    juce::MemoryBlock saved;
    float values[4] = {};
    juce::String texts[4];
    {
        auto first = JuceHost::Create(*description, 44100.0, 441);
        ASSERT_NE(first.plugin, nullptr) << first.error;
        Prepare(*first.plugin);
        for (int i = 0; i < 4; ++i) {
            auto* p = JuceHost::FindParameter(*first.plugin, settings[i].name);
            ASSERT_NE(p, nullptr) << settings[i].name;
            p->setValueNotifyingHost(JuceHost::Normalised(settings[i].plain, settings[i].minimum, settings[i].maximum));
        }
        // Message loop first, then a block, so the new values have passed through both before they
        // are read back and saved.
        JuceHost::PumpMessages(50);
        ProcessOneBlock(*first.plugin);
        for (int i = 0; i < 4; ++i) {
            auto* p = JuceHost::FindParameter(*first.plugin, settings[i].name);
            values[i] = p->getValue();
            texts[i] = p->getCurrentValueAsText();
        }
        first.plugin->getStateInformation(saved);
        first.plugin->releaseResources();
    } // destroyed

    // Only the plug-in's own part of the blob is examined here; the restore below is given the
    // whole blob, as JUCE expects.
    const juce::MemoryBlock component = JuceHost::ComponentState(saved);
    std::printf("saved component state, %d bytes: %s\n", static_cast<int>(component.getSize()),
                juce::String::toHexString(component.getData(), static_cast<int>(component.getSize())).toRawUTF8());
    JuceHost::SavedValues written;
    ASSERT_TRUE(JuceHost::ReadSavedValues(component, written)) << "component state is not 36 bytes";
    // The allowed error grows with the range: about 3e-6 for the 50 Hz of "Tuning", about 9.5e-6
    // for the 160 dB of "MagMax".
    for (int i = 0; i < 4; ++i)
        // Float normalised values times each range: within range * 2^-24.
        EXPECT_NEAR(written.values[i], settings[i].plain,
                    (settings[i].maximum - settings[i].minimum) * std::ldexp(1.0, -24))
            << settings[i].name;
    // Nothing in this test touches the bypass, so it must be saved as off.
    EXPECT_EQ(written.bypass, 0);

    // A new instance from the same description; as every setting above differs from its default,
    // matching values can only come from the restore.
    auto second = JuceHost::Create(*description, 44100.0, 441);
    ASSERT_NE(second.plugin, nullptr) << second.error;
    Prepare(*second.plugin);
    second.plugin->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    // Any deferred host work after the restore (restarts, idle rebuilds).
    JuceHost::PumpMessages(150);
    ProcessOneBlock(*second.plugin);

    for (int i = 0; i < 4; ++i) {
        auto* p = JuceHost::FindParameter(*second.plugin, settings[i].name);
        ASSERT_NE(p, nullptr);
        // The double inside the plug-in maps back to the same float.
        EXPECT_NEAR(p->getValue(), values[i], 6e-8) << settings[i].name;
        EXPECT_EQ(p->getCurrentValueAsText(), texts[i]) << settings[i].name;
    }
    juce::MemoryBlock again;
    second.plugin->getStateInformation(again);
    // Stricter than the float comparison above: the stored doubles must come back with identical
    // bytes, so saving and restoring again cannot make them drift.
    EXPECT_EQ(JuceHost::ComponentState(again), component) << "the restored instance saves other bytes";
    second.plugin->releaseResources();
}

// The host's bypass is part of the state: on in the saved instance, on
// again after the restore, and audio still passes unchanged while it is.
TEST(State, BypassTravelsWithTheState)
{
    juce::String error;
    const auto description = JuceHost::ScanOne(error);
    ASSERT_NE(description, nullptr) << error;
    juce::MemoryBlock saved;
    {
        auto first = JuceHost::Create(*description, 44100.0, 441);
        ASSERT_NE(first.plugin, nullptr) << first.error;
        Prepare(*first.plugin);
        auto* bypass = first.plugin->getBypassParameter();
        ASSERT_NE(bypass, nullptr) << "no parameter flagged as the bypass";
        // The bypass is set through the host's parameter interface, like any other parameter, and
        // gets message-loop time before the block is processed.
        bypass->setValueNotifyingHost(1.0f);
        JuceHost::PumpMessages(30);

        juce::AudioBuffer<float> input(2, 441), buffer(2, 441);
        // The channels carry different sines and k + 1 keeps the first sample away from zero, so
        // silenced, swapped or shifted channels would show up in the comparison.
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 441; ++k)
                input.setSample(ch, k, static_cast<float>(std::sin(0.01 * (k + 1) * (ch + 1))));
        buffer.makeCopyOf(input);
        juce::MidiBuffer midi;
        first.plugin->processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ(std::memcmp(buffer.getReadPointer(ch), input.getReadPointer(ch), sizeof(float) * 441), 0)
                << "bypassed channel " << ch;

        first.plugin->getStateInformation(saved);
        first.plugin->releaseResources();
    }
    JuceHost::SavedValues written;
    ASSERT_TRUE(JuceHost::ReadSavedValues(JuceHost::ComponentState(saved), written));
    // The normalised 1.0 set above is stored as the integer 1 in the last four bytes of the
    // component state.
    EXPECT_EQ(written.bypass, 1);

    auto second = JuceHost::Create(*description, 44100.0, 441);
    ASSERT_NE(second.plugin, nullptr) << second.error;
    Prepare(*second.plugin);
    ASSERT_NE(second.plugin->getBypassParameter(), nullptr);
    // A new instance starts with the bypass off, which proves that the 1.0 read further down comes
    // from the restored state.
    EXPECT_EQ(second.plugin->getBypassParameter()->getValue(), 0.0f);
    second.plugin->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    JuceHost::PumpMessages(100);
    EXPECT_EQ(second.plugin->getBypassParameter()->getValue(), 1.0f) << "the restore left the bypass off";
    second.plugin->releaseResources();
}

// A host loading presets during playback: states restored on the message
// thread while the audio thread keeps processing. The audio stays
// unchanged and the last restore wins.
TEST(State, RestoresWhileAudioPlays)
{
    juce::String error;
    const auto description = JuceHost::ScanOne(error);
    ASSERT_NE(description, nullptr) << error;
    // Rate and block size come from SinePlayer, because its thread sends blocks of exactly that
    // size to this instance.
    auto instance = JuceHost::Create(*description, JuceHost::SinePlayer::kRate, JuceHost::SinePlayer::kBlock);
    ASSERT_NE(instance.plugin, nullptr) << instance.error;
    auto& plugin = *instance.plugin;
    ASSERT_TRUE(JuceHost::SetLayout(plugin, 2));
    plugin.prepareToPlay(JuceHost::SinePlayer::kRate, JuceHost::SinePlayer::kBlock);
    JuceHost::PumpMessages(100);
    auto* tuning = JuceHost::FindParameter(plugin, "Tuning");
    ASSERT_NE(tuning, nullptr);

    // Two presets that differ in "Tuning".
    juce::MemoryBlock presets[2];
    // Both lie inside 415..465 and normalise to 0.3 and 0.745. The second is the one that must
    // remain at the end.
    const double tunings[2] = {430.0, 452.25};
    for (int i = 0; i < 2; ++i) {
        tuning->setValueNotifyingHost(JuceHost::Normalised(tunings[i], 415.0, 465.0));
        JuceHost::PumpMessages(20);
        plugin.getStateInformation(presets[i]);
    }

    // Declared after the instance, so it is destroyed first and its thread has ended before the
    // plug-in goes away.
    JuceHost::SinePlayer player(plugin);
    player.Start();
    // Even turns restore 430 and odd turns 452.25, so each restore changes the value. The last
    // turn, i = 39, uses presets[1]. With 15 ms per turn the loop spans at least 600 ms, or some
    // fifty audio blocks.
    for (int i = 0; i < 40; ++i) {
        const auto& preset = presets[i % 2];
        plugin.setStateInformation(preset.getData(), static_cast<int>(preset.getSize()));
        JuceHost::PumpMessages(15);
    }
    JuceHost::PumpMessages(100);
    // Joining here makes both counts final and ensures that no block is being processed when
    // releaseResources runs below.
    player.Stop();
    // Without this, a thread that never processed a block would pass the check for changed blocks.
    EXPECT_GT(player.Blocks(), 0);
    EXPECT_EQ(player.ChangedBlocks(), 0);

    // The last restore was presets[1].
    EXPECT_EQ(tuning->getCurrentValueAsText(), "452.25");
    // The text shows two decimals of one parameter; comparing the component bytes covers the full
    // stored precision and the other values too.
    juce::MemoryBlock now;
    plugin.getStateInformation(now);
    EXPECT_EQ(JuceHost::ComponentState(now), JuceHost::ComponentState(presets[1]));
    plugin.releaseResources();
}

} // namespace
