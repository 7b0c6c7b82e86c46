#include "engine/OctaveLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace Cqt {
// So that a failing comparison prints the whole layout.
void PrintTo(const DecimationLayout& l, std::ostream* os) {
    *os << "{" << l.baseRate << ", " << l.initialStageCount << ", " << l.baseBlockLength << ", "
        << l.blockStageCount << ", " << l.perSampleCount << ", " << l.perSampleStageCount << ", " << l.octaveShift
        << "}";
}
} // namespace Cqt

namespace {

using Cqt::DecimationLayout;

TEST(OctaveLayout, DecimationLayoutFollowsRateAndBlockLength) {
    struct Case { double rate; int32_t L; DecimationLayout expected; };
    const Case cases[] = {
        // Rate families and initial stage counts, L = 512.
        {44100, 512, {44100, 0, 512, 8, 0, 0}},
        {48000, 512, {48000, 0, 512, 8, 0, 0}},
        {88200, 512, {44100, 1, 256, 8, 0, 0}},
        {96000, 512, {48000, 1, 256, 8, 0, 0}},
        {176400, 512, {44100, 2, 128, 7, 1, 1}},
        {192000, 512, {48000, 2, 128, 7, 1, 1}},
        {352800, 512, {44100, 3, 64, 6, 1, 2}},
        {384000, 512, {48000, 3, 64, 6, 1, 2}},
        {768000, 512, {48000, 4, 32, 5, 1, 3}},
        // Other rates: ring 0 at the true rate, 35 kHz up to 70 kHz; below
        // 35 kHz the notes move down the rings instead.
        {132300, 512, {66150, 1, 256, 8, 0, 0, 0}},
        {44100.9, 512, {44100.9, 0, 512, 8, 0, 0, 0}},
        {44099.9, 512, {44099.9, 0, 512, 8, 0, 0, 0}},
        {50000, 512, {50000, 0, 512, 8, 0, 0, 0}},
        {64000, 512, {64000, 0, 512, 8, 0, 0, 0}},
        {69999, 512, {69999, 0, 512, 8, 0, 0, 0}},
        {70000, 512, {35000, 1, 256, 8, 0, 0, 0}},
        {100000, 512, {50000, 1, 256, 8, 0, 0, 0}},
        {35000, 512, {35000, 0, 512, 8, 0, 0, 0}},
        {34999, 512, {34999, 0, 512, 8, 0, 0, 1}},
        {32000, 512, {32000, 0, 512, 8, 0, 0, 1}},
        {24000, 512, {24000, 0, 512, 8, 0, 0, 1}},
        {22050, 512, {22050, 0, 512, 8, 0, 0, 1}},
        {16000, 512, {16000, 0, 512, 8, 0, 0, 2}},
        {11025, 512, {11025, 0, 512, 8, 0, 0, 2}},
        {8000, 512, {8000, 0, 512, 8, 0, 0, 3}},
        // Block and per-sample split.
        {48000, 480, {48000, 0, 480, 5, 15, 3}},
        {44100, 441, {44100, 0, 441, 0, 441, 8}},
        {44100, 1, {44100, 0, 1, 0, 1, 8}},
        {44100, 2, {44100, 0, 2, 1, 1, 7}},
        {44100, 65536, {44100, 0, 65536, 8, 0, 0}},
        // A block the initial stages cannot halve evenly: the values describe
        // the gathered block, L rounded down to a multiple of 2^stages, or
        // 2^stages itself for a shorter L.
        {88200, 441, {44100, 1, 220, 2, 55, 6}},
        {192000, 441, {48000, 2, 110, 1, 55, 7}},
        {96000, 97, {48000, 1, 48, 4, 3, 4}},
        {96000, 1, {48000, 1, 1, 0, 1, 8}},
        {384000, 3, {48000, 3, 1, 0, 1, 8}},
        {384000, 511, {48000, 3, 63, 0, 63, 8}},
        // Hostile set-ups: defined, with no initial stage or a bounded count;
        // a rate that is no rate analyses nothing.
        {44100, 0, {44100, 0, 0, 0, 0, 8}},
        {44100, -5, {44100, 0, 0, 0, 0, 8}},
        {1, 512, {1, 0, 512, 8, 0, 0, 9}},
        {0.5, 512, {0, 0, 512, 8, 0, 0, 9}},
        {-96000, 512, {0, 0, 512, 8, 0, 0, 9}},
        {std::numeric_limits<double>::quiet_NaN(), 512, {0, 0, 512, 8, 0, 0, 9}},
        {std::numeric_limits<double>::infinity(), 512, {2147483647.0 / 32768, 15, 1, 0, 1, 8, 0}},
        {1e12, 65536, {2147483647.0 / 32768, 15, 2, 1, 1, 7, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cqt::computeDecimationLayout(c.rate, c.L), c.expected) << c.rate << " Hz, L " << c.L;
    }
}

TEST(OctaveLayout, BufferRequestsAndClamping) {
    struct Case { int32_t L, clamped; uint64_t input, octave; };
    const Case cases[] = {
        {512, 512, 1024, 1024},
        {1024, 1024, 2048, 1536},
        {1, 1, 2, 513},
        {0, 0, 1, 512},
        {-7, 0, 1, 512},
        {65536, 65536, 131072, 66048},
        {std::numeric_limits<int32_t>::max(), 65536, 131072, 66048},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cqt::clampBlockLength(c.L), c.clamped) << c.L;
        EXPECT_EQ(Cqt::inputBufferRequest(c.L), c.input) << c.L;
        EXPECT_EQ(Cqt::octaveBufferRequest(c.L), c.octave) << c.L;
    }
}

TEST(OctaveLayout, GatherLengthHalvesEvenlyThroughTheInitialStages) {
    struct Case { int32_t L, stages, G; uint64_t input; };
    const Case cases[] = {
        // 2^stages divides L: the host block itself, input ring 2L.
        {512, 0, 512, 1024}, {441, 0, 441, 882}, {1, 0, 1, 2}, {512, 2, 512, 1024}, {480, 3, 480, 960},
        // Rounded down to a multiple of 2^stages; input ring still 2L.
        {441, 1, 440, 882}, {97, 1, 96, 194}, {511, 3, 504, 1022}, {4097, 4, 4096, 8194},
        // Shorter than 2^stages: one block of 2^stages, input ring L + 2^stages.
        {1, 1, 2, 3}, {1, 2, 4, 5}, {3, 3, 8, 11}, {1, 15, 32768, 32769},
        // Nothing to gather; the largest L at the most stages a 32-bit rate gives.
        {0, 2, 0, 1}, {-4, 2, 0, 1}, {65536, 15, 65536, 131072},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cqt::gatherLength(c.L, c.stages), c.G) << c.L << " " << c.stages;
        EXPECT_EQ(Cqt::inputBufferRequest(c.L, c.stages), c.input) << c.L << " " << c.stages;
    }
    // A stage count no rate gives still yields a defined length.
    EXPECT_EQ(Cqt::gatherLength(5, 99), 1 << 30);
    EXPECT_EQ(Cqt::gatherLength(5, -3), 5);
}

TEST(OctaveLayout, HopSizesAndHopPeriods) {
    const int32_t hops[9] = {512, 256, 128, 64, 32, 16, 8, 4, 2};
    for (int32_t o = 0; o < 9; ++o) {
        EXPECT_EQ(Cqt::hopSize(o), hops[o]) << o;
        // Powers of two scale exactly, so every octave gives the same period
        // to within a couple of rounding steps of the division.
        EXPECT_NEAR(Cqt::hopPeriodMs(44100, o), 512.0 / 44100 * 1000, 1e-12) << o;
        EXPECT_NEAR(Cqt::hopPeriodMs(48000, o), 32.0 / 3, 1e-12) << o;
        EXPECT_DOUBLE_EQ(Cqt::octaveRate(48000, o), 48000.0 / (1 << o)) << o;
    }
    EXPECT_NEAR(Cqt::hopPeriodMs(44100, 3), 11.609977, 1e-6);
    // Outside 0..8 the clamp keeps the hop in 1..512.
    EXPECT_EQ(Cqt::hopSize(9), 1);
    EXPECT_EQ(Cqt::hopSize(1000), 1);
    EXPECT_EQ(Cqt::hopSize(-1), 512);
    EXPECT_EQ(Cqt::hopSize(std::numeric_limits<int32_t>::min()), 512);
}

TEST(OctaveLayout, BinFrequencies) {
    struct Case { double tuning; int32_t octave, bin; double hz, tolerance; };
    const Case cases[] = {
        // Published note frequencies, given to 3 decimals.
        {440, 0, 0, 8372.018, 5e-4},    // C9
        {440, 0, 11, 15804.266, 5e-4},  // B9
        {440, 8, 0, 32.703, 5e-4},      // C1
        {440, 8, 11, 61.735, 5e-4},     // B1
        // The reference pitch itself: the grouped powers of two round a few
        // times, each step within 1.1e-16 relative, so 1e-12 Hz is ample.
        {440, 5, 9, 440, 1e-12},
        {415, 5, 9, 415, 1e-12},
        {465, 5, 9, 465, 1e-12},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Cqt::binFrequency(c.tuning, c.octave, c.bin), c.hz, c.tolerance)
            << c.tuning << " Hz, octave " << c.octave << " bin " << c.bin;
    }
    // Every bin is 51 - 12 o + b semitones above the reference.
    for (int32_t o = 0; o < 9; ++o) {
        for (int32_t b = 0; b < 12; ++b) {
            const double expected = 440 * std::pow(2.0, (51 - 12 * o + b) / 12.0);
            EXPECT_NEAR(Cqt::binFrequency(440, o, b) / expected, 1.0, 1e-14) << o << " " << b;
        }
    }
}

} // namespace
