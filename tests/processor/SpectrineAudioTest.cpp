// The audio path of a real instance: the tuning hand-off and kernel
// rebuilds, the analysed channel, hostile samples, and the real-time rules.
#include "engine/DenormalFlush.h"
#include "tests/framework/AudioThreadCounters.h"
#include "tests/processor/SpectrineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

using namespace spectrine_test;

void SetPlain(Spectrine& s, int idx, double value)
{
    s.SetParameterFromHost(idx, s.GetParam(idx)->ToNormalized(value));
}

// Set up and activated, workers stopped so that no computation holds a
// kernel set and every rebuild installs at once.
void StartQuiet(Spectrine& s, double rate, int block)
{
    s.OnParamReset();
    ASSERT_TRUE(s.SetupProcessing(rate, block));
    s.SetActive(true);
    StopAllWorkers(s);
}

// Each successful installation publishes the other of a unit's two kernel
// sets, so the published index counts rebuilds modulo two.
std::array<int32_t, 9> PublishedSets(const Spectrine& s)
{
    std::array<int32_t, 9> sets{};
    for (int o = 0; o < 9; ++o)
        sets[o] = Access::Engine(s).octaves()[o].publishedSetIndex();
    return sets;
}

std::array<int32_t, 9> Flipped(std::array<int32_t, 9> sets)
{
    for (int32_t& v : sets)
        v = 1 - v;
    return sets;
}

TEST(AudioPath, SeveralTuningChangesCauseOneRebuildAtTheNextBlock)
{
    Spectrine s;
    StartQuiet(s, 48000, 256);
    Blocks b(256);
    b.Process(s, 2, 256); // the reset's rebuild
    const Cqt::ConstantQTransform& engine = Access::Engine(s);
    ASSERT_FALSE(engine.kernelsDirty());
    const auto before = PublishedSets(s);

    for (double hz : {430.0, 450.0, 452.25})
        SetPlain(s, kTuning, hz);
    // Nothing is rewritten off the audio thread: the engine still works with
    // the old tuning and table until the block.
    EXPECT_TRUE(engine.kernelsDirty());
    EXPECT_EQ(engine.tuning(), 440.0);
    EXPECT_NEAR(engine.binFrequencies()[5][9], 440.0, 1e-9);

    b.Process(s, 2, 256);
    EXPECT_FALSE(engine.kernelsDirty());
    EXPECT_EQ(engine.tuning(), s.Tuning()); // the last value
    EXPECT_NEAR(engine.binFrequencies()[5][9], 452.25, 1e-9);
    EXPECT_EQ(PublishedSets(s), Flipped(before)); // exactly one rebuild

    b.Process(s, 2, 256); // no change: no rebuild
    EXPECT_EQ(PublishedSets(s), Flipped(before));

    // A block of no frames still takes a pending rebuild.
    SetPlain(s, kTuning, 415);
    b.Process(s, 2, 0);
    EXPECT_FALSE(engine.kernelsDirty());
    EXPECT_EQ(PublishedSets(s), before);
    EXPECT_NEAR(engine.binFrequencies()[5][9], 415.0, 1e-9);
}

// Hosts resend the automation value in force before every block; only a
// value that differs may cost a rebuild. Mono and stereo, 64 and 32 bits.
TEST(AudioPath, ATuningResentEveryBlockRebuildsOnlyWhenItChanges)
{
    Spectrine s;
    StartQuiet(s, 48000, 256);
    Blocks b(256);
    std::vector<float> f(256, 0.25f);
    float* fp[2] = {f.data(), f.data()};
    const Cqt::ConstantQTransform& engine = Access::Engine(s);
    const uint64_t start = engine.kernelRebuildCount();
    auto blocksWith = [&](double hz) {
        for (int i = 0; i < 20; ++i) {
            SetPlain(s, kTuning, hz);
            if (i % 2 == 0)
                b.Process(s, 1 + i % 4 / 2, 256);
            else
                s.ProcessBuffers(fp, 2, fp, 2, 256);
        }
    };
    blocksWith(440.0); // the value in force since the reset
    EXPECT_EQ(engine.kernelRebuildCount() - start, 1u); // the reset's own rebuild
    blocksWith(452.5);
    EXPECT_EQ(engine.kernelRebuildCount() - start, 2u);
    EXPECT_NEAR(engine.binFrequencies()[5][9], 452.5, 1e-9);
    blocksWith(440.0);
    EXPECT_EQ(engine.kernelRebuildCount() - start, 3u);
}

TEST(AudioPath, AnalysesTheSelectedChannelOnly)
{
    // Channel 0 silent, channel 1 a tone; each instance analyses one of them.
    for (int selected : {0, 1}) {
        SCOPED_TRACE(selected);
        Spectrine s;
        StartQuiet(s, 48000, 480);
        s.SetParameterFromHost(kChannel, selected);
        Blocks b(480);
        Sine sine{440.0, 48000};
        for (int i = 0; i < 100; ++i) {
            sine.Fill(b.in1.data(), 480);
            b.Process(s, 2, 480);
            ASSERT_TRUE(b.PassedThrough(2, 480));
        }
        s.ProcessOctave({0, 5, 0});
        if (selected == 1) {
            EXPECT_GT(Access::BinMagnitudes(s)[5][9].load(), 1.0);
        } else {
            EXPECT_EQ(Access::BinMagnitudes(s)[5][9].load(), 0.0);
        }
    }
}

TEST(AudioPath, NonFiniteSamplesAreAnalysedAsSilenceAndPassedThroughUnchanged)
{
    // Instance `hostile` gets NaN and infinities in the analysed channel;
    // instance `clean` gets zeros in their place. A NaN reaching a decimator
    // would stay in its recursive memory and blank every later frame.
    Spectrine hostile, clean;
    StartQuiet(hostile, 48000, 256);
    StartQuiet(clean, 48000, 256);
    Blocks h(256), c(256);
    Sine sine{440.0, 48000};
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::quiet_NaN()};
    for (int i = 0; i < 200; ++i) {
        sine.Fill(h.in0.data(), 256);
        c.in0 = h.in0;
        for (int j = 0; j < 4; ++j) {
            const int k = (i * 37 + j * 61) % 256;
            h.in0[k] = bad[(i + j) % 4];
            c.in0[k] = 0.0;
        }
        h.Process(hostile, 1, 256);
        c.Process(clean, 1, 256);
        ASSERT_TRUE(h.PassedThrough(1, 256)); // bit for bit, NaN payloads too
    }
    bool anyLarge = false;
    for (int o = 0; o < 9; ++o) {
        hostile.ProcessOctave({0, o, 0});
        clean.ProcessOctave({0, o, 0});
        for (int k = 0; k < 12; ++k) {
            const double m = Access::BinMagnitudes(hostile)[o][k].load();
            EXPECT_TRUE(std::isfinite(m)) << o << " " << k;
            EXPECT_EQ(m, Access::BinMagnitudes(clean)[o][k].load()) << o << " " << k;
            anyLarge = anyLarge || m > 1.0;
        }
    }
    EXPECT_TRUE(anyLarge);
}

// 32-bit hosts get their own floats back, bit for bit, while they run with
// flush-to-zero and denormals-are-zero set: subnormals, signalling and quiet
// NaNs with payloads, infinities and both zeros; mono and stereo, in place
// and out of place. The host's mode is the same after the block.
TEST(AudioPath, FloatBlocksPassTheHostsOwnBitsThrough)
{
    const uint32_t specials[] = {
        0x00000001u, 0x807fffffu, 0x00400000u, // subnormals
        0x7f800001u, 0xffa00005u, 0x7fbfffffu, // signalling NaNs with payloads
        0x7fc12345u, 0xffc00001u,              // quiet NaNs with payloads
        0x7f800000u, 0xff800000u,              // infinities
        0x00000000u, 0x80000000u,              // +0, -0
        0x3f000000u, 0xbe800000u,              // 0.5, -0.25
    };
    constexpr int kFrames = 256;
    for (const int channels : {1, 2}) {
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(testing::Message() << channels << " channels" << (inPlace ? ", in place" : ""));
            Spectrine s;
            StartQuiet(s, 48000, kFrames);
            std::vector<uint32_t> bits[2];
            std::vector<float> in[2], out[2];
            float* ins[2];
            float* outs[2];
            for (int c = 0; c < 2; ++c) {
                bits[c].resize(kFrames);
                for (int k = 0; k < kFrames; ++k)
                    bits[c][k] = specials[(k * (c + 3)) % std::size(specials)];
                in[c].resize(kFrames);
                std::memcpy(in[c].data(), bits[c].data(), kFrames * sizeof(float));
                out[c].assign(kFrames, -777.0f);
                ins[c] = in[c].data();
                outs[c] = inPlace ? in[c].data() : out[c].data();
            }
            const uint32_t hostMode = Cqt::flushDenormals();
            const uint32_t modeSet = Cqt::floatingPointMode();
            for (int block = 0; block < 3; ++block)
                s.ProcessBuffers(ins, channels, outs, channels, kFrames);
            const uint32_t modeAfter = Cqt::floatingPointMode();
            Cqt::setFloatingPointMode(hostMode);
            EXPECT_EQ(modeAfter, modeSet);
            for (int c = 0; c < channels; ++c)
                EXPECT_EQ(std::memcmp(outs[c], bits[c].data(), kFrames * sizeof(float)), 0) << "channel " << c;
        }
    }
}

// Only the analysed channel is converted: the same tone as floats and as
// doubles gives the same magnitudes to the bit.
TEST(AudioPath, FloatAndDoubleBlocksAreAnalysedAlike)
{
    Spectrine viaFloat, viaDouble;
    StartQuiet(viaFloat, 48000, 480);
    StartQuiet(viaDouble, 48000, 480);
    Blocks b(480);
    std::vector<float> f0(480), f1(480);
    float* fin[2] = {f0.data(), f1.data()};
    std::vector<float> o0(480), o1(480);
    float* fout[2] = {o0.data(), o1.data()};
    Sine sine{440.0, 48000};
    for (int i = 0; i < 100; ++i) {
        sine.Fill(b.in0.data(), 480);
        for (int k = 0; k < 480; ++k) {
            f0[k] = static_cast<float>(b.in0[k]);
            b.in0[k] = f0[k];
        }
        viaFloat.ProcessBuffers(fin, 1, fout, 1, 480);
        b.Process(viaDouble, 1, 480);
    }
    for (int o = 0; o < 9; ++o) {
        viaFloat.ProcessOctave({0, o, 0});
        viaDouble.ProcessOctave({0, o, 0});
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(Access::BinMagnitudes(viaFloat)[o][k].load(), Access::BinMagnitudes(viaDouble)[o][k].load())
                << o << " " << k;
    }
    EXPECT_GT(Access::BinMagnitudes(viaFloat)[5][9].load(), 1.0);
}

// No allocation and no lock on the audio thread: blocks right after each
// reset (which rebuild the kernels), tuning and other changes from host
// automation every block, mono and stereo, split and empty blocks, while all
// eleven workers run.
TEST(AudioPath, BlocksNeitherAllocateNorLockWithWorkersLive)
{
    if (!testing_rt::CountersAvailable())
        GTEST_SKIP() << "sanitizer build: allocation and lock counters unavailable";
    Spectrine s;
    s.OnParamReset();
    Blocks b(1000);
    Sine sine{440.0, 48000};
    sine.Fill(b.in0.data(), 1000);
    sine.Fill(b.in1.data(), 1000);
    std::vector<float> f(1000, 0.25f), fo0(1000), fo1(1000);
    for (int k = 0; k < 1000; ++k)
        f[k] = static_cast<float>(b.in0[k]);
    float* fin[2] = {f.data(), f.data()};
    float* fout[2] = {fo0.data(), fo1.data()};
    bool allPassed = true;
    int rebuildsSeen = 0;
    for (int round = 0; round < 4; ++round) {
        // Resets allocate and take locks; they belong to the set-up thread.
        s.SetActive(false);
        ASSERT_TRUE(s.SetupProcessing(round % 2 ? 44100 : 48000, round % 2 ? 300 : 256));
        s.SetActive(true);
        ASSERT_EQ(RunningWorkers(s), 11);

        testing_rt::CountOnThisThread guard;
        for (int i = 0; i < 25; ++i) {
            s.SetParameterFromHost(kTuning, (i % 10) / 10.0);
            s.SetParameterFromHost(kMagMin, (i % 3) / 3.0);
            s.SetParameterFromHost(kChannel, i % 2);
            const bool dirty = Access::Engine(s).kernelsDirty();
            b.Process(s, 2, 256);
            allPassed = allPassed && b.PassedThrough(2, 256);
            b.Process(s, 1, 100);
            allPassed = allPassed && b.PassedThrough(1, 100);
            b.Process(s, 2, 1000); // split by the framework
            allPassed = allPassed && b.PassedThrough(2, 1000);
            b.Process(s, 2, 0);
            s.ProcessBuffers(fin, 2, fout, 2, 256); // 32-bit, out of place
            allPassed = allPassed && std::memcmp(fo1.data(), f.data(), 256 * sizeof(float)) == 0;
            s.ProcessBuffers(fin, 1, fin, 1, 1000); // 32-bit, in place, split
            rebuildsSeen += dirty ? 1 : 0;
        }
        const testing_rt::Counts counts = guard.Counted();
        EXPECT_EQ(counts.allocations, 0u) << "round " << round;
        EXPECT_EQ(counts.locks, 0u) << "round " << round;
    }
    EXPECT_TRUE(allPassed);
    EXPECT_EQ(rebuildsSeen, 4 * 25); // every first block of an iteration rebuilt the kernels
}

} // namespace
