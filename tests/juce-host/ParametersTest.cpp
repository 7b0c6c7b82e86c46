// The parameters as JUCE's host lists them, and "Tuning" set through the
// host's parameter interface and read back as value, as text and from the
// saved state.
#include "tests/juce-host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

class Parameters : public testing::Test {
protected:
    void SetUp() override
    {
        juce::String error;
        description = JuceHost::ScanOne(error);
        ASSERT_NE(description, nullptr) << error;
        instance = JuceHost::Create(*description, 48000.0, 512);
        ASSERT_NE(instance.plugin, nullptr) << instance.error;
        ASSERT_TRUE(JuceHost::SetLayout(*instance.plugin, 2));
        instance.plugin->prepareToPlay(48000.0, 512);
        // The plug-in rebuilds its "Channel" list on its first idle tick.
        JuceHost::PumpMessages(200);
    }

    void TearDown() override
    {
        if (instance.plugin != nullptr)
            instance.plugin->releaseResources();
    }

    // One block: JUCE hands pending parameter changes to the processor here.
    void ProcessOneBlock()
    {
        juce::AudioBuffer<float> buffer(2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.plugin->processBlock(buffer, midi);
    }

    std::unique_ptr<juce::PluginDescription> description;
    JuceHost::Instance instance;
};

TEST_F(Parameters, ListsNamesUnitsDefaultsAndDefaultTexts)
{
    auto& plugin = *instance.plugin;
    const auto& params = plugin.getParameters();
    for (auto* p : params)
        std::printf("parameter %d: name \"%s\", unit \"%s\", default %.6f, default text \"%s\", steps %d, "
                    "discrete %s, automatable %s%s\n",
                    p->getParameterIndex(), p->getName(128).toRawUTF8(), p->getLabel().toRawUTF8(),
                    static_cast<double>(p->getDefaultValue()), p->getText(p->getDefaultValue(), 128).toRawUTF8(),
                    p->getNumSteps(), p->isDiscrete() ? "yes" : "no", p->isAutomatable() ? "yes" : "no",
                    p == plugin.getBypassParameter() ? ", the bypass" : "");

    struct Expected {
        const char* name;
        const char* unit;
        double defaultNormalised; // plain default mapped linearly onto 0..1
        const char* defaultText;
    };
    const Expected expected[] = {
        {"Tuning", "Hz", (440.0 - 415.0) / 50.0, "440.00"},
        {"Channel", "", 0.0, "0"},
        {"MagMin", "dB", (-50.0 + 120.0) / 140.0, "-50"},
        {"MagMax", "dB", (10.0 + 120.0) / 160.0, "10"},
    };
    ASSERT_GE(params.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        auto* p = params[i];
        EXPECT_EQ(p->getName(128), expected[i].name);
        EXPECT_EQ(p->getLabel(), expected[i].unit);
        // JUCE keeps normalised values as float: half an ulp of 1.
        EXPECT_NEAR(p->getDefaultValue(), expected[i].defaultNormalised, 6e-8);
        EXPECT_EQ(p->getText(p->getDefaultValue(), 128), expected[i].defaultText);
        EXPECT_NEAR(p->getValue(), expected[i].defaultNormalised, 6e-8);
    }
    // "Channel" is a list: JUCE shows it stepped.
    EXPECT_TRUE(params[1]->isDiscrete());
    // Beyond the four there is at most the host's bypass.
    for (int i = 4; i < params.size(); ++i)
        EXPECT_EQ(params[i], plugin.getBypassParameter()) << params[i]->getName(128);
}

TEST_F(Parameters, TuningSetAndReadBackAsValueTextAndState)
{
    auto* tuning = JuceHost::FindParameter(*instance.plugin, "Tuning");
    ASSERT_NE(tuning, nullptr);

    struct Case {
        double plain;
        const char* text;
    };
    // 442.123 lies between two hundredths: shown rounded, kept as it is.
    for (const Case c : {Case{442.5, "442.50"}, Case{442.123, "442.12"}, Case{415.0, "415.00"},
                         Case{465.0, "465.00"}}) {
        SCOPED_TRACE(c.text);
        const float n = JuceHost::Normalised(c.plain, 415.0, 465.0);
        tuning->beginChangeGesture();
        tuning->setValueNotifyingHost(n);
        tuning->endChangeGesture();
        JuceHost::PumpMessages(30);
        ProcessOneBlock();

        EXPECT_EQ(tuning->getValue(), n);
        EXPECT_EQ(tuning->getCurrentValueAsText(), c.text);
        std::printf("Tuning set to %.3f Hz (normalised %.9f): reads %.9f, \"%s\"\n", c.plain,
                    static_cast<double>(n), static_cast<double>(tuning->getValue()),
                    tuning->getCurrentValueAsText().toRawUTF8());

        juce::MemoryBlock state;
        instance.plugin->getStateInformation(state);
        JuceHost::SavedValues saved;
        ASSERT_TRUE(JuceHost::ReadSavedValues(JuceHost::ComponentState(state), saved));
        // The host's float normalised value times the 50 Hz range: within
        // 50 * 2^-24 of the plain value, and not rounded to the display.
        EXPECT_NEAR(saved.values[0], c.plain, 50.0 * std::ldexp(1.0, -24));
    }
}

} // namespace
