// Set-ups no sane host makes but the interface allows: sample rates of 1 Hz
// and 768 kHz, a maximum block size of 0 or 65536, blocks of 0 frames and of
// twice the maximum. Whatever the set-up, the plug-in passes the audio
// through bit for bit; the analysis either runs, sending only finite,
// well-formed packets, or stays quiet; the number of threads stays at the
// eleven workers; and memory stays within what the largest set-up needs.
//
// The defined behaviours:
// - A maximum block size below 1 is refused (the set-up call fails) and the
//   set-up in force before stays in force; with none, blocks pass through
//   unanalysed.
// - A maximum block size above 65536 is taken as 65536; longer blocks are
//   processed in pieces of that size.
// - Rates far from 44100 or 48000 times a power of two are analysed as if
//   they were (the octave rates are then nominal); at 1 Hz no initial stage
//   runs, at 768 kHz four do.
// - A maximum block size below 2^n, or not a multiple of it, for n initial
//   stages (16 at 768 kHz) is gathered into whole pieces first; the few
//   frames this test feeds such a set-up do not fill one analysis frame, so
//   it reports silence here.

#include "tests/processor/SpectrineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

namespace {

using namespace spectrine_test;

// Resident memory of this process in kB.
long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        long value = 0;
        if (key == "VmRSS:" && status >> value)
            return value;
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

struct Hostile {
    double rate;
    int block;
};

struct Seen {
    int packets = 0;
    double largestMagnitude = 0.0;
};

// Every packet names a display, carries a whole packet, and holds finite
// values: the octave index 0..8 and magnitudes that are not negative.
void ExpectWellFormed(const std::vector<Message>& messages, Seen& seen)
{
    for (const Message& m : messages) {
        ++seen.packets;
        ASSERT_TRUE(m.ctrlTag >= 0 && m.ctrlTag <= 3) << m.ctrlTag;
        if (m.ctrlTag == cqtDisplayTag) {
            const auto p = m.As<OctavePacket>();
            EXPECT_TRUE(p.values[0] >= 0 && p.values[0] <= 8) << p.values[0];
            for (int k = 4; k < 16; ++k)
                seen.largestMagnitude = std::max(seen.largestMagnitude, p.values[k]);
            for (int k = 4; k < 16; ++k)
                EXPECT_TRUE(std::isfinite(p.values[k]) && p.values[k] >= 0.0) << k << " " << p.values[k];
        } else if (m.ctrlTag == noteDistributionTag) {
            const auto p = m.As<PitchClassPacket>();
            for (double v : p.values)
                EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0 + 1e-12) << v;
        } else if (m.ctrlTag == octaveMagnitudesTag) {
            const auto p = m.As<OctaveMeanPacket>();
            for (double v : p.values)
                EXPECT_TRUE(std::isfinite(v) && v >= 0.0) << v;
        } else {
            // The estimates: finite summary values in their ranges; the
            // cents finite within a semitone's reach, or NaN (not measured);
            // the levels finite and not negative, the offset within a
            // quarter tone.
            const auto p = m.As<EstimatePacket>();
            for (int k = 0; k < estimateCentsOffset; ++k)
                EXPECT_TRUE(std::isfinite(p.values[k])) << k << " " << p.values[k];
            EXPECT_TRUE(p.values[0] == 0.0 || (p.values[0] >= 415.0 && p.values[0] <= 465.0)) << p.values[0];
            EXPECT_TRUE(p.values[7] >= 0.0 && p.values[7] <= 1.0) << p.values[7];
            for (int k = estimateCentsOffset; k < estimateLevelsOffset; ++k)
                EXPECT_TRUE(std::isnan(p.values[k]) || std::fabs(p.values[k]) <= 60.0) << k << " " << p.values[k];
            for (int k = estimateLevelsOffset; k < estimateInputOffsetIndex; ++k)
                EXPECT_TRUE(std::isfinite(p.values[k]) && p.values[k] >= 0.0) << k << " " << p.values[k];
            EXPECT_TRUE(std::fabs(p.values[estimateInputOffsetIndex]) <= 50.0) << p.values[estimateInputOffsetIndex];
        }
    }
}

class HostileSetup : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileSetup, PassesThroughAndAnalysesOrStaysQuiet)
{
    const Hostile h = GetParam();
    std::thread([] {}).join(); // runtimes' own helper threads exist from here
    const int threadsBefore = ThreadCount();
    const long residentBefore = ResidentKb();

    Spectrine s;
    Receiver receiver;
    s.AttachControlMessageReceiver(&receiver);
    s.EditorOpened(); // the workers run only for an open editor
    const bool accepted = s.SetupProcessing(h.rate, h.block);
    EXPECT_EQ(accepted, h.block >= 1);
    s.SetActive(true);
    EXPECT_LE(ThreadCount(), threadsBefore + 11);

    const int block = std::min(std::max(h.block, 1), iplug::IPlugBase::kMaxBlockSize);
    const int longest = 2 * block;
    Blocks blocks(longest);
    Sine left{440.0, h.rate}, right{1000.0, h.rate};
    Seen seen;
    for (int frames : {0, 1, block, longest, block / 2 + 1}) {
        left.Fill(blocks.in0.data(), frames);
        right.Fill(blocks.in1.data(), frames);
        for (int channels : {1, 2}) {
            blocks.Process(s, channels, frames);
            EXPECT_TRUE(blocks.PassedThrough(channels, frames)) << frames << " frames, " << channels << " channels";
        }
        s.OnIdle();
        ExpectWellFormed(receiver.Take(), seen);
    }
    // Let every worker run a few times, then drain what they sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    s.OnIdle();
    ExpectWellFormed(receiver.Take(), seen);
    // Which of the two it did, for the record.
    std::printf("rate %g Hz, block %d: %d packets, largest magnitude %g\n", h.rate, h.block, seen.packets,
                seen.largestMagnitude);

#if !defined(SPECTRINE_SANITIZED)
    // The largest set-up needs about 13 MB (rings of 2 x 65536 and nine of
    // 65536 + 512 rounded up to 131072 doubles, plus the block copies);
    // 64 MB is far from both that and anything unbounded.
    if (residentBefore > 0) {
        EXPECT_LT(ResidentKb() - residentBefore, 64 * 1024);
    }
#endif
    s.SetActive(false);
    s.EditorClosed();
    s.DetachControlMessageReceiver(&receiver);
    (void)residentBefore;
}

INSTANTIATE_TEST_SUITE_P(RatesAndSizes, HostileSetup,
                         ::testing::Values(Hostile{1.0, 0}, Hostile{1.0, 1}, Hostile{1.0, 3}, Hostile{1.0, 65536},
                                           Hostile{768000.0, 0}, Hostile{768000.0, 1}, Hostile{768000.0, 3},
                                           Hostile{768000.0, 65536}, Hostile{768000.0, 1 << 20},
                                           Hostile{1.5, 441}, Hostile{767999.9, 4095}),
                         [](const ::testing::TestParamInfo<Hostile>& info) {
                             return "Rate" + std::to_string(static_cast<long>(info.param.rate)) + "Block" +
                                    std::to_string(info.param.block);
                         });

// A refused set-up changes nothing: the one before stays in force.
TEST(HostileSetupRefused, BlockSizeZeroKeepsThePreviousSetUp)
{
    Spectrine s;
    ASSERT_TRUE(s.SetupProcessing(48000.0, 256));
    EXPECT_FALSE(s.SetupProcessing(768000.0, 0));
    EXPECT_EQ(s.GetSampleRate(), 48000.0);
    EXPECT_EQ(s.GetBlockSize(), 256);
    s.SetActive(true);
    Blocks blocks(256);
    Sine{440.0, 48000.0}.Fill(blocks.in0.data(), 256);
    blocks.Process(s, 1, 256);
    EXPECT_TRUE(blocks.PassedThrough(1, 256));
    s.SetActive(false);
}

} // namespace

namespace {

// Samples no audio holds (NaN, infinities, and finite values beyond the
// largest 32-bit float) pass through unchanged but must not end the
// analysis: in the decimators' recursive memories one of them would turn
// into NaN for good. Afterwards a tone gives finite magnitudes again.
TEST(HostileAudio, SamplesBeyondAnyAudioDoNotEndTheAnalysis)
{
    for (double hostile : {std::numeric_limits<double>::max(), 1e300, -1e200,
                           std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        Spectrine s;
        Receiver receiver;
        s.AttachControlMessageReceiver(&receiver);
        s.EditorOpened(); // the workers run only for an open editor
        ASSERT_TRUE(s.SetupProcessing(48000.0, 512));
        s.SetActive(true);
        Blocks blocks(512);
        for (int k = 0; k < 512; ++k)
            blocks.in0[static_cast<size_t>(k)] = k % 2 == 0 ? hostile : -hostile;
        blocks.Process(s, 1, 512);
        EXPECT_EQ(std::memcmp(blocks.in0.data(), blocks.out0.data(), 512 * sizeof(double)), 0);
        // Half a second of A4: enough for every octave's frame to hold it.
        Sine tone{440.0, 48000.0};
        for (int b = 0; b < 50; ++b) {
            tone.Fill(blocks.in0.data(), 512);
            blocks.Process(s, 1, 512);
        }
        s.OnIdle();
        receiver.Take();
        // Packets made from here on see only the hostile block's aftermath.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        s.OnIdle();
        int octavePackets = 0;
        for (const Message& m : receiver.Take()) {
            if (m.ctrlTag != cqtDisplayTag)
                continue;
            ++octavePackets;
            const auto p = m.As<OctavePacket>();
            for (int k = 4; k < 16; ++k)
                EXPECT_TRUE(std::isfinite(p.values[k])) << hostile << ": octave " << p.values[0] << " bin " << k - 4;
        }
        EXPECT_GT(octavePackets, 0);
        s.SetActive(false);
        s.EditorClosed();
        s.DetachControlMessageReceiver(&receiver);
    }
}

} // namespace
