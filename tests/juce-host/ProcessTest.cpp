// Instances at every rate, block size and width a host may choose, each fed
// five seconds of white noise: the output must be the input, bit for bit,
// in both sample precisions the plug-in offers.
#include "tests/juce-host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <tuple>

namespace {

struct Case {
    double rate;
    int block;
    int channels;
};

class Process : public testing::TestWithParam<std::tuple<int, int, int>> {
protected:
    Case Get() const
    {
        return {static_cast<double>(std::get<0>(GetParam())), std::get<1>(GetParam()), std::get<2>(GetParam())};
    }
};

template <typename Sample>
void RunNoise(juce::AudioPluginInstance& plugin, const Case& c, uint32_t seed)
{
    const int total = static_cast<int>(c.rate * 5.0); // five seconds
    std::mt19937 random(seed);
    std::uniform_real_distribution<Sample> noise(Sample(-1), Sample(1));

    juce::AudioBuffer<Sample> input(c.channels, c.block);
    juce::AudioBuffer<Sample> buffer(c.channels, c.block);
    juce::MidiBuffer midi;
    int mismatchedBlocks = 0;
    int firstBad = -1;
    for (int done = 0; done < total; done += c.block) {
        // A short last block, as hosts send at the end of a render.
        const int n = std::min(c.block, total - done);
        input.setSize(c.channels, n, false, false, true);
        buffer.setSize(c.channels, n, false, false, true);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int k = 0; k < n; ++k)
                input.setSample(ch, k, noise(random));
        buffer.makeCopyOf(input, true);
        plugin.processBlock(buffer, midi);
        bool same = true;
        for (int ch = 0; ch < c.channels; ++ch)
            same = same && std::memcmp(buffer.getReadPointer(ch), input.getReadPointer(ch),
                                       sizeof(Sample) * static_cast<size_t>(n)) == 0;
        if (!same) {
            ++mismatchedBlocks;
            if (firstBad < 0)
                firstBad = done;
        }
    }
    EXPECT_EQ(mismatchedBlocks, 0) << "first differing block starts at sample " << firstBad;
}

TEST_P(Process, WhiteNoisePassesBitForBit)
{
    const Case c = Get();
    juce::String error;
    const auto description = JuceHost::ScanOne(error);
    ASSERT_NE(description, nullptr) << error;

    for (const bool doubles : {false, true}) {
        SCOPED_TRACE(doubles ? "64-bit samples" : "32-bit samples");
        auto instance = JuceHost::Create(*description, c.rate, c.block);
        ASSERT_NE(instance.plugin, nullptr) << instance.error;
        juce::AudioPluginInstance& plugin = *instance.plugin;
        ASSERT_TRUE(JuceHost::SetLayout(plugin, c.channels));
        if (doubles) {
            ASSERT_TRUE(plugin.supportsDoublePrecisionProcessing());
            plugin.setProcessingPrecision(juce::AudioProcessor::doublePrecision);
        }
        plugin.prepareToPlay(c.rate, c.block);
        EXPECT_EQ(plugin.getTotalNumInputChannels(), c.channels);
        EXPECT_EQ(plugin.getTotalNumOutputChannels(), c.channels);
        EXPECT_EQ(plugin.getLatencySamples(), 0);
        // Let the plug-in's first idle work reach the host.
        JuceHost::PumpMessages(60);

        const uint32_t seed = static_cast<uint32_t>(c.rate) * 31u + static_cast<uint32_t>(c.block) * 7u +
                              static_cast<uint32_t>(c.channels);
        if (doubles)
            RunNoise<double>(plugin, c, seed);
        else
            RunNoise<float>(plugin, c, seed);

        JuceHost::PumpMessages(40);
        EXPECT_EQ(plugin.getLatencySamples(), 0);
        plugin.releaseResources();
        instance.plugin.reset();
    }
}

std::string CaseName(const testing::TestParamInfo<std::tuple<int, int, int>>& info)
{
    return std::to_string(std::get<0>(info.param)) + "Hz_block" + std::to_string(std::get<1>(info.param)) +
           (std::get<2>(info.param) == 1 ? "_mono" : "_stereo");
}

INSTANTIATE_TEST_SUITE_P(RatesBlocksWidths, Process,
                         testing::Combine(testing::Values(44100, 48000, 96000, 192000),
                                          testing::Values(32, 441, 512, 4096), testing::Values(1, 2)),
                         CaseName);

// One instance taken through every rate and both widths in turn, as a
// host does when the session's sample rate or the track changes: each
// set-up restarts the plug-in's analysis under running audio.
TEST(ProcessRestarts, RateAndWidthChangesOnOneInstance)
{
    juce::String error;
    const auto description = JuceHost::ScanOne(error);
    ASSERT_NE(description, nullptr) << error;
    auto instance = JuceHost::Create(*description, 44100.0, 512);
    ASSERT_NE(instance.plugin, nullptr) << instance.error;
    auto& plugin = *instance.plugin;
    uint32_t seed = 1;
    for (const double rate : {44100.0, 192000.0, 48000.0, 96000.0, 44100.0})
        for (const int channels : {2, 1}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(rate)) + " Hz, " + std::to_string(channels) + " channel(s)");
            plugin.releaseResources();
            ASSERT_TRUE(JuceHost::SetLayout(plugin, channels));
            plugin.prepareToPlay(rate, 512);
            ASSERT_EQ(plugin.getTotalNumInputChannels(), channels);
            // One second is enough here: the long runs are above.
            const Case c{rate / 5.0, 512, channels};
            RunNoise<float>(plugin, c, seed++);
            JuceHost::PumpMessages(40);
        }
    plugin.releaseResources();
}

} // namespace
