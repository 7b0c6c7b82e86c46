// The engine at host rates of every kind, families or not: each bar means
// its note. A sine at the centre of an analysed bin peaks in exactly that
// bin at the full 4.2342 A; a bin the rate cannot carry is exactly 0.

#include "EngineTestSupport.h"

#include "engine/OctaveLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

using TestSupport::magnitude;

struct RateCase {
    double rate;
    int octaveShift;     // octaves 0 .. shift - 1 are not analysed
    double ringRate;     // true rate of ring 0
};

// The listed rates with what the layout makes of them: 35 kHz <= ring 0 < 70 kHz.
const RateCase kRates[] = {
    {8000, 3, 8000},       {11025, 2, 11025},     {12000, 2, 12000},     {16000, 2, 16000},
    {22050, 1, 22050},     {24000, 1, 24000},     {32000, 1, 32000},     {34999, 1, 34999},
    {35000, 0, 35000},     {44100, 0, 44100},     {48000, 0, 48000},     {50000, 0, 50000},
    {64000, 0, 64000},     {69999, 0, 69999},     {88200, 0, 44100},     {96000, 0, 48000},
    {100000, 0, 50000},    {132300, 0, 66150},    {176400, 0, 44100},    {384000, 0, 48000},
    {768000, 0, 48000},
};

std::string RateName(const testing::TestParamInfo<RateCase>& info) {
    return "Rate" + std::to_string(static_cast<int>(info.param.rate));
}

class EngineTrueRate : public testing::TestWithParam<RateCase> {};

TEST_P(EngineTrueRate, LayoutAndWhichNotesAreAnalysed) {
    const RateCase c = GetParam();
    for (const double tuning : {415.0, 440.0, 465.0}) {
        SCOPED_TRACE(testing::Message() << "tuning " << tuning);
        auto engine = TestSupport::makeEngine(c.rate, tuning);
        EXPECT_EQ(engine->octaveShift(), c.octaveShift);
        EXPECT_EQ(engine->baseRate(), c.ringRate);
        // Whole octaves only: within an analysed octave every kernel fits
        // below Nyquist at every tuning of the parameter's range.
        for (int o = 0; o < 9; ++o)
            for (int b = 0; b < 12; ++b) EXPECT_EQ(engine->analyses(o, b), o >= c.octaveShift) << o << " " << b;
        for (int o = c.octaveShift; o < 9; ++o) {
            EXPECT_EQ(engine->octaveRates()[o], c.ringRate / std::pow(2.0, o - c.octaveShift));
            // 512 samples of ring 0, whichever ring carries the octave.
            EXPECT_NEAR(engine->hopPeriodsMs()[o], 512.0 / c.ringRate * 1000.0, 1e-9) << o;
        }
    }
}

// The largest of the 108 bins, each octave analysing its newest frame.
struct Peak {
    int octave = -1, bin = -1;
    double value = -1;
};

TEST_P(EngineTrueRate, SineAtABinCentrePeaksInThatBinAndDarkBinsAreZero) {
    const RateCase c = GetParam();
    const double amplitude = 0.5;
    const double gain = TestSupport::sineAtCentreGain();
    // A low, a middle (A4 at 440 Hz) and the highest analysed octave, at
    // its F# and at its B, the bin nearest the ring's Nyquist frequency.
    struct Target { int octave, bin; };
    const int high = c.octaveShift;
    const Target targets[] = {{7, 3}, {5, 9}, {high, 6}, {high, 11}};
    double worst = 0;
    for (const double tuning : {440.0, 465.0}) {
        for (const Target t : targets) {
            SCOPED_TRACE(testing::Message() << "tuning " << tuning << ", octave " << t.octave << ", bin " << t.bin);
            auto engine = TestSupport::makeEngine(c.rate, tuning, 512);
            ASSERT_TRUE(engine->analyses(t.octave, t.bin));
            const double f = engine->binFrequencies()[t.octave][t.bin];
            // Octave 7's frame needs 512 samples at ring 0's rate / 128 or
            // more (1.9 s at 35 kHz), then the cascade's settling.
            const long total = static_cast<long>(3.5 * c.rate);
            std::vector<double> block(512);
            for (long n = 0; n < total;) {
                const int32_t count = static_cast<int32_t>(std::min<long>(512, total - n));
                for (int32_t k = 0; k < count; ++k, ++n)
                    block[k] = amplitude * std::sin(2 * std::numbers::pi * f * static_cast<double>(n) / c.rate);
                engine->processBlock(block.data(), count);
            }
            Peak p;
            for (int o = 0; o < 9; ++o) {
                engine->octaves()[o].compute({0, o, 0});
                for (int b = 0; b < 12; ++b) {
                    const double m = magnitude(engine->octaves()[o].results()[b]);
                    if (!engine->analyses(o, b)) {
                        EXPECT_EQ(m, 0.0) << "dark bin " << o << " " << b;
                    }
                    if (m > p.value) p = {o, b, m};
                }
            }
            const double peak = p.value / (gain * amplitude);
            EXPECT_EQ(p.octave, t.octave);
            EXPECT_EQ(p.bin, t.bin);
            // As at the family rates: the half-band stages' passband ripple
            // and start-up residue stay far inside 1e-4.
            EXPECT_NEAR(peak, 1.0, 1e-4);
            worst = std::max(worst, std::abs(peak - 1.0));
        }
    }
    std::printf("[ measured ] %.0f Hz: largest peak deviation from 4.2342 A: %.3g\n", c.rate, worst);
}

INSTANTIATE_TEST_SUITE_P(HostRates, EngineTrueRate, testing::ValuesIn(kRates), RateName);

// The rate window's lower end holds every note of an octave at the highest
// tuning; its upper end (twice the lower, so every rate has one ring-0 rate
// in the window) needs no more than that.
TEST(EngineTrueRate, EveryKernelFitsAcrossTheWindowAndTheTuningRange) {
    for (const double rate : {Cqt::lowestBaseRate, 36000.0, 40000.0, 44100.0, 48000.0, 56000.0, 64000.0,
                              2 * Cqt::lowestBaseRate - 1}) {
        for (const double tuning : {415.0, 440.0, 452.5, 465.0}) {
            auto engine = TestSupport::makeEngine(rate, tuning);
            ASSERT_EQ(engine->octaveShift(), 0);
            for (int b = 0; b < 12; ++b) EXPECT_TRUE(engine->analyses(0, b)) << rate << " Hz, tuning " << tuning << ", bin " << b;
        }
    }
}

// A kernel that would reach beyond Nyquist leaves its bin dark rather than
// reading an alias: with a tuning far above the parameter's range at the
// bottom of the window, the top bins of every octave go dark, and a tone
// above them lights nothing there.
TEST(EngineTrueRate, AKernelBeyondNyquistLeavesItsBinDark) {
    auto engine = TestSupport::makeEngine(35000, 520.0);
    int dark = 0;
    for (int b = 0; b < 12; ++b) {
        const bool fits = engine->analyses(0, b);
        dark += fits ? 0 : 1;
        EXPECT_TRUE(engine->kernelBins()[b].empty() != fits) << b;
        for (int o = 1; o < 9; ++o) EXPECT_EQ(engine->analyses(o, b), fits);
    }
    EXPECT_GT(dark, 0);
    EXPECT_FALSE(engine->analyses(0, 11));
    EXPECT_TRUE(engine->analyses(0, 0));
}

} // namespace
