/*
 * Checks how ProcessBuffers carries host audio to the plug-in and back, for float and double host
 * samples. A test fills HostBuffers, sends them through a TestPlugin and compares outputs with
 * inputs, while the plug-in's own records, such as blockCount and lengths, tell what reached it.
 * Blocks reach the plug-in only after SetupProcessing and then SetActive(true), which Prepare
 * calls in that order. The last tests cover setup, parameter changes from the host and the parsing
 * of channel configurations, without audio.
 */
#include "tests/framework/TestPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using testplugin::TestPlugin;

namespace {

// Host-side channel buffers of one sample type, with distinct contents per
// channel and outputs pre-filled with garbage.
template <typename Sample>
struct HostBuffers {
    // Outputs start at -777, so a channel nobody wrote can be told from one filled with silence.
    HostBuffers(int nIn, int nOut, int frames)
        : in(static_cast<size_t>(nIn), std::vector<Sample>(static_cast<size_t>(frames)))
        , out(static_cast<size_t>(nOut), std::vector<Sample>(static_cast<size_t>(frames), Sample(-777)))
    {
        for (int c = 0; c < nIn; ++c)
            for (int k = 0; k < frames; ++k)
                in[static_cast<size_t>(c)][static_cast<size_t>(k)] = Value(c, k);
        // Taken once the channel vectors have their final size: resizing one later, or copying the
        // struct, would leave these pointers on other storage.
        for (auto& ch : in)
            inPtrs.push_back(ch.data());
        for (auto& ch : out)
            outPtrs.push_back(ch.data());
    }

    // Values that exercise the conversion: tiny, huge, negative, inexact in
    // decimal; all exactly representable as float.
    static Sample Value(int c, int k)
    {
        // The sum is computed from floats and only then widened, so a double buffer holds nothing
        // that a trip through float would change. Frame 6 takes the first entry again: 0.1 * 1 +
        // 0.006 = 0.106 in channel 0 and 0.206 in channel 1.
        const float specials[] = {0.1f, -1e-30f, 3.4e38f, -0.0f, 1.0f / 3.0f, 1e-45f};
        return static_cast<Sample>(specials[static_cast<size_t>(k) % 6] * static_cast<float>(c + 1) +
                                   static_cast<float>(k) * 1e-3f);
    }

    // The channel counts come from the pointer lists, so an entry set to null still counts as a
    // channel offered by the host. A positive frame count must not exceed the length the buffers
    // were made with.
    void Process(TestPlugin& p, int frames)
    {
        p.ProcessBuffers(inPtrs.data(), static_cast<int>(inPtrs.size()), outPtrs.data(),
                         static_cast<int>(outPtrs.size()), frames);
    }

    bool OutputEqualsInput(int c) const
    {
        return out[static_cast<size_t>(c)] == in[static_cast<size_t>(c)];
    }

    std::vector<std::vector<Sample>> in;
    std::vector<std::vector<Sample>> out;
    std::vector<Sample*> inPtrs;
    std::vector<Sample*> outPtrs;
};

// A failed ASSERT returns from this helper only; the calling test goes on, with the plug-in not
// activated.
void Prepare(TestPlugin& p, int blockSize)
{
    ASSERT_TRUE(p.SetupProcessing(48000, blockSize));
    p.SetActive(true);
}

template <typename Sample>
class BlockDriver : public testing::Test {};
using SampleTypes = testing::Types<float, double>;
// Every TYPED_TEST below runs once per listed type, with TypeParam as the host's sample type.
TYPED_TEST_SUITE(BlockDriver, SampleTypes);

TYPED_TEST(BlockDriver, ConvertsExactlyBothWays)
{
    TestPlugin p;
    Prepare(p, 64);
    p.seenIn0.assign(64, 0.0);
    HostBuffers<TypeParam> host(2, 2, 64);
    host.Process(p, 64);
    ASSERT_EQ(p.blockCount, 1);
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(p.seenIn0[static_cast<size_t>(k)], static_cast<double>(host.in[0][static_cast<size_t>(k)])) << k;
    EXPECT_TRUE(host.OutputEqualsInput(0));
    EXPECT_TRUE(host.OutputEqualsInput(1));
    EXPECT_EQ(p.connectedIn, 2);
    EXPECT_EQ(p.connectedOut, 2);
}

TYPED_TEST(BlockDriver, UnconnectedChannelsReadZeroedScratch)
{
    TestPlugin p;
    Prepare(p, 32);
    // With the inputs dirtied in each block, scratch that was zeroed only once would fail from the
    // second block on; hence three blocks.
    p.dirtyInputs = true;
    HostBuffers<TypeParam> host(1, 1, 32);
    for (int block = 0; block < 3; ++block) {
        host.Process(p, 32);
        EXPECT_TRUE(p.inputZero[1]) << block; // zero again although dirtied
        EXPECT_FALSE(p.inputZero[0]);
    }
    EXPECT_EQ(p.connectedIn, 1);
    EXPECT_EQ(p.NInChansConnected(), 1);
    EXPECT_EQ(p.NOutChansConnected(), 1);
    EXPECT_TRUE(host.OutputEqualsInput(0));
}

// The pieces are the block lengths the plug-in should see, in order; they add up to frames, as in
// 256 + 256 + 256 + 232 = 1000.
struct SplitCase {
    int blockSize;
    int frames;
    std::vector<int> pieces;
};

TYPED_TEST(BlockDriver, LongBlocksAreSplitAndPassThroughStaysExact)
{
    const SplitCase cases[] = {
        {256, 1000, {256, 256, 256, 232}}, {256, 256, {256}}, {256, 1, {1}}, {1, 5, {1, 1, 1, 1, 1}},
        {7, 20, {7, 7, 6}},
    };
    for (const SplitCase& c : cases) {
        TestPlugin p;
        Prepare(p, c.blockSize);
        HostBuffers<TypeParam> host(2, 2, c.frames);
        host.Process(p, c.frames);
        // Must stop the test on a mismatch, since the loop below indexes lengths by the expected
        // number of pieces.
        ASSERT_EQ(p.blockCount, static_cast<int>(c.pieces.size())) << c.frames;
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(p.lengths[i], c.pieces[i]) << c.frames;
        EXPECT_TRUE(host.OutputEqualsInput(0)) << c.frames;
        EXPECT_TRUE(host.OutputEqualsInput(1)) << c.frames;
    }
}

// One plug-in goes through its whole life here. blockCount stays 0 while it is not set up,
// inactive or bypassed, becomes 1 with the single live block, and stays 1 after the stop.
TYPED_TEST(BlockDriver, PassThroughOnlyBeforeActivationWhileBypassedAndAfterStop)
{
    TestPlugin p;
    HostBuffers<TypeParam> host(2, 2, 16);
    host.Process(p, 16); // never set up
    EXPECT_EQ(p.blockCount, 0);
    EXPECT_TRUE(host.OutputEqualsInput(1));

    ASSERT_TRUE(p.SetupProcessing(44100, 16));
    HostBuffers<TypeParam> inactive(2, 2, 16);
    inactive.Process(p, 16); // set up, not active
    EXPECT_EQ(p.blockCount, 0);
    EXPECT_TRUE(inactive.OutputEqualsInput(0));

    p.SetActive(true);
    p.SetBypassed(true);
    HostBuffers<TypeParam> bypassed(2, 2, 16);
    bypassed.Process(p, 16);
    EXPECT_EQ(p.blockCount, 0);
    EXPECT_TRUE(bypassed.OutputEqualsInput(0));
    EXPECT_TRUE(bypassed.OutputEqualsInput(1));

    p.SetBypassed(false);
    // These buffers already hold passed-through output from the first call, so only the count
    // shows that the plug-in ran.
    host.Process(p, 16);
    EXPECT_EQ(p.blockCount, 1);

    p.SetActive(false);
    // One input against two outputs: the second output has nothing to pass through and must be
    // overwritten with zeros, not left at -777.
    HostBuffers<TypeParam> stopped(1, 2, 16);
    stopped.Process(p, 16);
    EXPECT_EQ(p.blockCount, 1);
    EXPECT_TRUE(stopped.OutputEqualsInput(0));
    EXPECT_EQ(stopped.out[1], std::vector<TypeParam>(16, TypeParam(0))); // no input: silence
}

TYPED_TEST(BlockDriver, ZeroFramesAndMissingBuffers)
{
    TestPlugin p;
    Prepare(p, 16);
    HostBuffers<TypeParam> host(1, 1, 16);
    host.Process(p, 16);
    EXPECT_EQ(p.connectedIn, 1);

    // A flush: no frames, no buffers. The block still reaches the plug-in
    // and the channel counts stay those of the last block with audio.
    p.ProcessBuffers(static_cast<TypeParam**>(nullptr), 0, static_cast<TypeParam**>(nullptr), 0, 0);
    EXPECT_EQ(p.blockCount, 2);
    EXPECT_EQ(p.lengths[1], 0);
    EXPECT_EQ(p.NInChansConnected(), 1);

    // Frames but no buffers at all: nothing to read or write.
    p.ProcessBuffers(static_cast<TypeParam**>(nullptr), 2, static_cast<TypeParam**>(nullptr), 2, 16);
    // Two channels were announced each way, but null pointer lists make none of them connected.
    EXPECT_EQ(p.NInChansConnected(), 0);
    EXPECT_EQ(p.NOutChansConnected(), 0);

    // A missing channel reads zeros; the others still pass through.
    HostBuffers<TypeParam> holes(2, 2, 16);
    // The holes are crossed: output 0 exists but its input is missing, so it gets zeros; input 1
    // has data but no output to go to. One channel each way is left connected.
    holes.inPtrs[0] = nullptr;
    holes.outPtrs[1] = nullptr;
    holes.Process(p, 16);
    EXPECT_EQ(p.NInChansConnected(), 1);
    EXPECT_EQ(p.NOutChansConnected(), 1);
    EXPECT_TRUE(p.inputZero[0]);
    EXPECT_FALSE(p.inputZero[1]);
    EXPECT_EQ(holes.out[0], std::vector<TypeParam>(16, TypeParam(0)));
    EXPECT_EQ(holes.out[1], std::vector<TypeParam>(16, TypeParam(-777))); // no pointer: untouched

    // Negative frame counts are ignored.
    const int before = p.blockCount;
    host.Process(p, -5);
    EXPECT_EQ(p.blockCount, before);
}

TYPED_TEST(BlockDriver, HostChannelsBeyondTheWidestAreSilent)
{
    TestPlugin p;
    Prepare(p, 16);
    HostBuffers<TypeParam> host(3, 3, 16);
    host.Process(p, 16);
    EXPECT_TRUE(host.OutputEqualsInput(0));
    EXPECT_TRUE(host.OutputEqualsInput(1));
    // The third output is cleared, not skipped: it would otherwise still hold -777.
    EXPECT_EQ(host.out[2], std::vector<TypeParam>(16, TypeParam(0)));
    EXPECT_EQ(p.NInChansConnected(), 2);
}

TEST(BlockDriverSetup, ResetOnSetupAndStopOnly)
{
    TestPlugin p;
    // A refused setup, whether for a zero rate, a NaN rate or an empty block, must not reset the
    // plug-in.
    EXPECT_FALSE(p.SetupProcessing(0, 512));
    EXPECT_FALSE(p.SetupProcessing(std::numeric_limits<double>::quiet_NaN(), 512));
    EXPECT_FALSE(p.SetupProcessing(48000, 0));
    EXPECT_EQ(p.resets, 0);

    EXPECT_TRUE(p.SetupProcessing(96000, 300));
    EXPECT_EQ(p.resets, 1);
    EXPECT_EQ(p.resetRate, 96000); // stored before the reset
    EXPECT_EQ(p.resetBlockSize, 300);
    EXPECT_TRUE(p.SetupProcessing(44100, 1 << 30)); // set up twice
    EXPECT_EQ(p.resets, 2);
    // An oversized block length is accepted and cut to the maximum, not refused.
    EXPECT_EQ(p.GetBlockSize(), iplug::IPlugBase::kMaxBlockSize);

    p.SetActive(true);
    EXPECT_EQ(p.resets, 2);
    EXPECT_FALSE(p.SetupProcessing(48000, 256)); // not while active
    EXPECT_EQ(p.GetSampleRate(), 44100);
    // Activating twice changes nothing; the first stop adds one reset, and stopping again adds
    // none.
    p.SetActive(true);
    p.SetActive(false);
    EXPECT_EQ(p.resets, 3);
    p.SetActive(false);
    EXPECT_EQ(p.resets, 3);
}

TEST(BlockDriverParams, HostChangesSetTheValueThenNotify)
{
    TestPlugin p;
    p.SetParameterFromHost(0, 0.5);
    EXPECT_DOUBLE_EQ(p.GetParam(0)->Value(), 440);
    EXPECT_EQ(p.paramChanges[0], 1);
    p.SetParameterFromHost(1, 0.8); // stepped: 1.6 rounds to 2
    EXPECT_EQ(p.GetParam(1)->Value(), 2);
    p.SetParameterFromHost(7, 0.5); // unknown: ignored
    p.SetParameterFromHost(-1, 0.5);
    // One notification for each of the two valid calls; the indices 7 and -1 add none.
    EXPECT_EQ(p.paramChanges[0] + p.paramChanges[1] + p.paramChanges[2] + p.paramChanges[3], 2);
    p.OnParamReset();
    // The host never set parameters 2 and 3 here, so these counts come from OnParamReset alone.
    EXPECT_EQ(p.paramChanges[2], 1);
    EXPECT_EQ(p.paramChanges[3], 1);
}

TEST(ChannelIO, ParsedFromTheConfiguration)
{
    TestPlugin p;
    EXPECT_TRUE(p.LegalIO(1, 1));
    EXPECT_TRUE(p.LegalIO(2, 2));
    EXPECT_FALSE(p.LegalIO(1, 2));
    EXPECT_FALSE(p.LegalIO(0, 0));
    EXPECT_EQ(p.MaxNChannels(true), 2);
    EXPECT_EQ(p.MaxNChannels(false), 2);
    for (const char* bad : {"", "2", "1-", "-1", "a-b", "1-1-1"}) {
        // A fresh copy for each string keeps the shared kConfig unchanged; the constructor itself
        // must throw.
        iplug::Config config = testplugin::kConfig;
        config.channelIOStr = bad;
        EXPECT_THROW(iplug::IPlugBase{config}, std::invalid_argument) << bad;
    }
}

} // namespace
