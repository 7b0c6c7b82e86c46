// The three jobs and the idle drain of a real instance: what each packet
// carries, queue order, a full queue, and packets that outlive a reset. The
// workers are stopped, so each job runs exactly when the test calls it.
#include "tests/processor/SpectrineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace spectrine_test;

// Set up at 48 kHz with the workers stopped and their first packets drained.
class Jobs : public testing::Test {
protected:
    void SetUp() override
    {
        s.OnParamReset();
        ASSERT_TRUE(s.SetupProcessing(48000, 480));
        s.SetActive(true);
        StopAllWorkers(s);
        s.OnIdle();
        s.AttachControlMessageReceiver(&receiver);
    }

    void SetPlain(int idx, double value) { s.SetParameterFromHost(idx, s.GetParam(idx)->ToNormalized(value)); }

    // Mono blocks of a sine into the analysed channel.
    void Feed(double frequency, double seconds)
    {
        Blocks b(480);
        Sine sine{frequency, 48000};
        for (int i = 0; i < static_cast<int>(seconds * 100); ++i) {
            sine.Fill(b.in0.data(), 480);
            b.Process(s, 1, 480);
        }
    }

    Spectrine s;
    Receiver receiver;
};

TEST_F(Jobs, OctavePacketsCarryOctaveRangeTuningInForceAndMagnitudes)
{
    SetPlain(kMagMin, -70);
    SetPlain(kMagMax, 5);
    SetPlain(kTuning, 442.5);
    const double tuningFed = s.Tuning();
    // Bin 9 of octave 5 at this tuning, for one second: octave 5 (1500 Hz)
    // fills its 512-sample frame in a third of that.
    Feed(tuningFed, 1.0);
    for (int o = 0; o < 9; ++o)
        s.ProcessOctave({0, o, 0});
    // The tuning in force when a packet is filled travels with it, even
    // before the audio thread has rebuilt anything for it.
    SetPlain(kTuning, 430);
    s.ProcessOctave({0, 8, 0});
    s.OnIdle();

    const std::vector<Message> messages = receiver.Take();
    ASSERT_EQ(messages.size(), 10u);
    for (size_t i = 0; i < messages.size(); ++i) {
        const int o = i < 9 ? static_cast<int>(i) : 8; // queues drained in octave order
        SCOPED_TRACE(testing::Message() << "packet " << i);
        EXPECT_EQ(messages[i].ctrlTag, cqtDisplayTag);
        EXPECT_EQ(messages[i].msgTag, 0);
        const OctavePacket p = messages[i].As<OctavePacket>();
        EXPECT_EQ(p.controlTag, 0);
        EXPECT_EQ(p.channelCount, 1);
        EXPECT_EQ(p.channelOffset, 0);
        EXPECT_EQ(p.values[0], static_cast<double>(o));
        EXPECT_EQ(p.values[1], -70.0);
        EXPECT_EQ(p.values[2], 5.0);
        EXPECT_EQ(p.values[3], i < 9 ? tuningFed : s.Tuning());
        // No new audio came in between, so the row is what every packet of
        // that octave carries.
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(p.values[4 + k], Access::BinMagnitudes(s)[o][k].load()) << k;
    }
    EXPECT_NEAR(tuningFed, 442.5, 1e-9);
    EXPECT_NEAR(messages[9].As<OctavePacket>().values[3], 430.0, 1e-9);

    // Magnitudes are sqrt(im^2 + re^2) of the unit's results, exactly (not
    // hypot, which rounds differently), and the tone shows where it is.
    const Cqt::OctaveTransform& unit = Access::Engine(s).octaves()[8];
    for (int k = 0; k < 12; ++k) {
        const Cqt::Complex r = unit.results()[k];
        EXPECT_EQ(Access::BinMagnitudes(s)[8][k].load(), std::sqrt(r.im * r.im + r.re * r.re)) << k;
    }
    const OctavePacket five = messages[5].As<OctavePacket>();
    EXPECT_EQ(std::max_element(five.values + 4, five.values + 16) - (five.values + 4), 9);
    EXPECT_GT(five.values[4 + 9], 1.0); // 4.23 x 0.5 for a centred tone
}

TEST_F(Jobs, FeaturePacketsFromTheMagnitudeTable)
{
    struct Case {
        const char* name;
        double all;          // every magnitude
        int octave, bin;     // one bin set to `single` (octave -1: none)
        double single;
    };
    const Case cases[] = {
        {"all zero", 0.0, -1, 0, 0.0},
        {"one bin", 0.0, 5, 9, 0.37},
        {"equal magnitudes", 0.7, -1, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int o = 0; o < 9; ++o)
            for (int k = 0; k < 12; ++k)
                Access::BinMagnitudes(s)[o][k] = o == c.octave && k == c.bin ? c.single : c.all;
        s.ComputePitchClasses();
        s.ComputeOctaveMeans();
        s.OnIdle();
        const std::vector<Message> messages = receiver.Take();
        ASSERT_EQ(messages.size(), 2u);
        ASSERT_EQ(messages[0].ctrlTag, noteDistributionTag);
        ASSERT_EQ(messages[1].ctrlTag, octaveMagnitudesTag);
        const PitchClassPacket pc = messages[0].As<PitchClassPacket>();
        const OctaveMeanPacket means = messages[1].As<OctaveMeanPacket>();
        EXPECT_EQ(pc.controlTag, 1);
        EXPECT_EQ(means.controlTag, 2);
        EXPECT_EQ(messages[0].msgTag, 0);
        EXPECT_EQ(messages[1].msgTag, 0);
        for (int k = 0; k < 12; ++k) {
            EXPECT_EQ(pc.values[k], Access::PitchClassValues(s)[k]);
            if (c.octave >= 0) {
                // 0.37 - 0.37/12 at the bin, -0.37/12 elsewhere, divided by
                // the peak: 1 and -1/11 to within a few ulps.
                EXPECT_NEAR(pc.values[k], k == c.bin ? 1.0 : -1.0 / 11.0, 1e-15) << k;
            } else if (c.all == 0.0) {
                EXPECT_EQ(pc.values[k], 0.0) << k; // peak 0: scale 1
            } else {
                // Sums of 6.3 minus their mean: rounding residue only, far
                // below 1e-8, and left unscaled.
                EXPECT_LT(std::fabs(pc.values[k]), 1e-8) << k;
            }
        }
        for (int o = 0; o < 9; ++o) {
            EXPECT_EQ(means.values[o], Access::OctaveMeans(s)[o]);
            // The sum of twelve 0.7s carries at most eleven roundings of half
            // an ulp of 8 (< 1e-14), a twelfth of that after the product:
            // 1e-15 bounds it; m x 0.0833... lies within one ulp of m / 12.
            const double expected = o == c.octave ? c.single / 12 : c.all;
            EXPECT_NEAR(means.values[o], expected, 1e-15) << o;
        }
    }
}

TEST_F(Jobs, AFullQueueDropsTheNewPacketButTheRowStillUpdates)
{
    Feed(440.0, 1.0);
    for (int i = 0; i < 64; ++i)
        s.ProcessOctave({0, 5, 0});
    // The 65th packet is told apart by its floor.
    SetPlain(kMagMin, -99);
    for (int k = 0; k < 12; ++k)
        Access::BinMagnitudes(s)[5][k] = 0.0;
    s.ProcessOctave({0, 5, 0});
    EXPECT_GT(Access::BinMagnitudes(s)[5][9].load(), 1.0); // updated although dropped

    s.OnIdle();
    std::vector<Message> messages = receiver.Take();
    ASSERT_EQ(messages.size(), 64u);
    for (const Message& m : messages)
        EXPECT_EQ(m.As<OctavePacket>().values[1], -50.0); // the queued ones, none newer

    // Drained: the queue accepts again.
    s.ProcessOctave({0, 5, 0});
    s.OnIdle();
    messages = receiver.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].As<OctavePacket>().values[1], -99.0);
}

TEST(JobsAcrossReset, QueuedPacketsOutliveAResetWithTheirTags)
{
    Spectrine s;
    s.OnParamReset();
    // Before the first reset the headers carry tag -1.
    s.ProcessOctave({0, 3, 0});
    s.ComputePitchClasses();
    ASSERT_TRUE(s.SetupProcessing(44100, 256));
    StopAllWorkers(s);
    Receiver receiver;
    s.AttachControlMessageReceiver(&receiver);
    s.OnIdle();

    // The workers may have pushed packets of their own meanwhile (tags
    // 0, 1, 2); the ones from before come first in their queues.
    std::vector<Message> fromOctave3, pitchClasses;
    for (Message& m : receiver.Take()) {
        if (m.bytes.size() == sizeof(OctavePacket) && m.As<OctavePacket>().values[0] == 3.0)
            fromOctave3.push_back(m);
        else if (m.bytes.size() == sizeof(PitchClassPacket))
            pitchClasses.push_back(m);
    }
    ASSERT_FALSE(fromOctave3.empty());
    ASSERT_FALSE(pitchClasses.empty());
    EXPECT_EQ(fromOctave3.front().ctrlTag, -1);
    EXPECT_EQ(fromOctave3.front().HeaderTag(), -1);
    EXPECT_EQ(pitchClasses.front().ctrlTag, -1);
    for (size_t i = 1; i < fromOctave3.size(); ++i)
        EXPECT_EQ(fromOctave3[i].ctrlTag, 0);
    for (size_t i = 1; i < pitchClasses.size(); ++i)
        EXPECT_EQ(pitchClasses[i].ctrlTag, 1);
    // Sent with the tag each packet was pushed with.
    s.ProcessOctave({0, 3, 0});
    s.OnIdle();
    const std::vector<Message> after = receiver.Take();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].ctrlTag, 0);
}

} // namespace
