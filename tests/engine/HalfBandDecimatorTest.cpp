#include "engine/HalfBandDecimator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Cqt::AllpassSection;
using Cqt::HalfBandDecimator;

constexpr double width = 0.02;  // the engine's transition width

// Deterministic test signal in [-1, 1).
std::vector<double> noise(std::size_t count, uint32_t seed) {
    std::vector<double> v(count);
    for (double& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<double>(seed) / 2147483648.0 - 1.0;
    }
    return v;
}

HalfBandDecimator blockStage(int32_t length) {
    HalfBandDecimator d;
    d.configure(length, false, width);
    return d;
}

// Reference chains with the stage's coefficients, stepped one sample at a time.
struct Reference {
    AllpassSection a[3];
    AllpassSection b[3];
    explicit Reference(const HalfBandDecimator& d) {
        for (int k = 0; k < 3; ++k) {
            a[k].coefficient = d.memory().pathA[k].coefficient;
            b[k].coefficient = d.memory().pathB[k].coefficient;
        }
    }
    // 0.5 (A(newer) + B(older)).
    double pair(double older, double newer) {
        const double u = a[2].step(a[1].step(a[0].step(newer)));
        const double v = b[2].step(b[1].step(b[0].step(older)));
        return (u + v) * 0.5;
    }
};

TEST(HalfBandDecimator, DesignGivesTheEllipticCoefficients) {
    // Reference figures are quoted to 10 significant digits; 1e-9 covers
    // their rounding with room for the last bits of the series.
    const Cqt::EllipticModulus modulus = Cqt::ellipticModulus(2 * std::numbers::pi * width);
    EXPECT_NEAR(modulus.k, 0.8818383898, 1e-9);
    EXPECT_NEAR(modulus.q, 0.09288880199, 1e-9);

    const HalfBandDecimator d = blockStage(8);
    const double expected[6] = {0.09573313958, 0.3195316087, 0.5567198658,
                                0.7420532759,  0.8694883657, 0.9599745150};
    ASSERT_EQ(d.coefficients().size(), 6u);
    for (int c = 0; c < 6; ++c) EXPECT_NEAR(d.coefficients()[c], expected[c], 1e-9) << c;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(d.memory().pathA[k].coefficient, d.coefficients()[2 * k]) << k;
        EXPECT_EQ(d.memory().pathB[k].coefficient, d.coefficients()[2 * k + 1]) << k;
    }
    EXPECT_EQ(d.transitionRadians(), 2 * std::numbers::pi * width);
}

TEST(HalfBandDecimator, DesignSizeFollowsOrder) {
    struct Case { uint64_t order; std::size_t count; };
    for (const Case c : {Case{0, 0}, {1, 0}, {2, 0}, {3, 1}, {5, 2}, {13, 6}, {14, 6}}) {
        const std::vector<double> a = HalfBandDecimator::designCoefficients(2 * std::numbers::pi * width, c.order);
        EXPECT_EQ(a.size(), c.count) << "order " << c.order;
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_GT(a[i], 0.0);
            EXPECT_LT(a[i], 1.0);
            if (i > 0) {
                EXPECT_GT(a[i], a[i - 1]);
            }
        }
    }
}

TEST(HalfBandDecimator, NonsensicalTransitionWidthStillReturns) {
    // The theta series would not converge here; set-up must still finish.
    for (double t : {std::numeric_limits<double>::quiet_NaN(), 0.6, -1.0, 1e300}) {
        HalfBandDecimator d;
        d.configure(16, false, t);
        EXPECT_EQ(d.coefficients().size(), 6u) << t;
    }
}

// |H(f)| of a fresh stage, measured per output sample from a quadrature pair:
// cos and sin through two identical stages form the response to exp(i 2 pi f n),
// whose magnitude after decimation is |H(f)| at every output sample, so no
// window or fit is needed. Returns the smallest and largest magnitude over the
// last 1024 of 2048 outputs.
struct GainRange { double low, high; };
GainRange measuredGain(double f) {
    constexpr int32_t inputs = 4096;
    HalfBandDecimator c = blockStage(inputs);
    HalfBandDecimator s = blockStage(inputs);
    std::vector<double> cosine(inputs), sine(inputs);
    for (int32_t n = 0; n < inputs; ++n) {
        cosine[n] = std::cos(2 * std::numbers::pi * f * n);
        sine[n] = std::sin(2 * std::numbers::pi * f * n);
    }
    const double* yc = c.processBlock(cosine.data(), inputs);
    const double* ys = s.processBlock(sine.data(), inputs);
    GainRange range{std::numeric_limits<double>::infinity(), 0.0};
    for (int32_t m = 1024; m < inputs / 2; ++m) {
        const double g = std::abs(std::complex<double>(yc[m], ys[m]));
        range.low = std::min(range.low, g);
        range.high = std::max(range.high, g);
    }
    return range;
}

double decibels(double gain) { return 20 * std::log10(gain); }

// A measured figure for the test report, to 6 significant digits.
std::string figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Tolerances: the slowest pole of the sections is -0.96 at the output rate,
// so after 1024 outputs the start transient is below 0.96^1024 < 1e-18, and
// the quadrature magnitude is exact to rounding (about 1e-15 relative, 1e-14
// dB). The bounds are therefore the design's own figures, with no margin added.
TEST(HalfBandDecimator, PassbandIsFlatToOneHundredThousandthDecibel) {
    double ripple = 0.0;
    for (int i = 0; i <= 480; ++i) {  // 0 to 0.24 of the input rate, step 0.0005
        const GainRange g = measuredGain(0.0005 * i);
        ripple = std::max({ripple, std::fabs(decibels(g.low)), std::fabs(decibels(g.high))});
    }
    RecordProperty("passbandRippleDb", figure(ripple));
    EXPECT_LT(ripple, 1e-5);
}

TEST(HalfBandDecimator, StopbandAttenuatesAtLeast61Decibels) {
    double attenuation = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= 480; ++i) {  // 0.26 to 0.5 of the input rate, step 0.0005
        attenuation = std::min(attenuation, -decibels(measuredGain(0.26 + 0.0005 * i).high));
    }
    RecordProperty("stopbandAttenuationDb", figure(attenuation));
    EXPECT_GE(attenuation, 61.0);
}

TEST(HalfBandDecimator, QuarterRateIsHalfPower) {
    // The two paths are in quadrature at a quarter of the input rate, so the
    // gain there is exactly 1/sqrt(2): -3.0103 dB, to rounding.
    const GainRange g = measuredGain(0.25);
    EXPECT_NEAR(decibels(g.low), 10 * std::log10(0.5), 1e-9);
    EXPECT_NEAR(decibels(g.high), 10 * std::log10(0.5), 1e-9);
}

TEST(HalfBandDecimator, ConstantInputSettlesToTheSameConstantInBothModes) {
    // Allpass sections have gain 1 at DC; the transient decays as 0.96^m, so
    // after 1024 outputs it is far below the 1e-12 tolerance.
    HalfBandDecimator block = blockStage(4096);
    const std::vector<double> ones(4096, 0.75);
    const double* y = block.processBlock(ones.data(), 4096);
    for (int32_t m = 1024; m < 2048; ++m) EXPECT_NEAR(y[m], 0.75, 1e-12) << m;

    HalfBandDecimator single = blockStage(0);
    double last = 0;
    for (int n = 0; n < 4096; ++n) {
        const HalfBandDecimator::SampleOutput out = single.processSample(0.75);
        if (out.produced) last = out.y;
    }
    EXPECT_NEAR(last, 0.75, 1e-12);
}

TEST(HalfBandDecimator, BlockModeEqualsPerSampleModeBitForBit) {
    // Block output m pairs input[2m - 1] with input[2m]; a per-sample stage
    // fed one leading zero forms the same pairs, so the results must agree
    // exactly, for any block length and across blocks.
    for (const int32_t length : {2, 6, 64, 480, 4096}) {
        HalfBandDecimator block = blockStage(length);
        HalfBandDecimator single = blockStage(0);
        (void)single.processSample(0.0);
        const std::vector<double> x = noise(static_cast<std::size_t>(length) * 7, 12345u + length);
        for (int32_t b = 0; b < 7; ++b) {
            const double* y = block.processBlock(x.data() + b * length, length);
            for (int32_t m = 0; m < length / 2; ++m) {
                const HalfBandDecimator::SampleOutput out = single.processSample(x[b * length + 2 * m]);
                ASSERT_TRUE(out.produced);
                ASSERT_EQ(y[m], out.y) << "length " << length << " block " << b << " output " << m;
                ASSERT_FALSE(single.processSample(x[b * length + 2 * m + 1]).produced);
            }
        }
    }
}

TEST(HalfBandDecimator, BlockOfTwoPairsWithTheCarry) {
    HalfBandDecimator d = blockStage(2);
    EXPECT_EQ(d.inputLength(), 2);
    EXPECT_EQ(d.phaseLength(), 1);
    EXPECT_EQ(d.outputLength(), 1);
    Reference ref(d);
    const double first[2] = {0.5, -0.25};
    const double second[2] = {0.125, 1.0};
    EXPECT_DOUBLE_EQ(d.processBlock(first, 2)[0], ref.pair(0.0, 0.5));
    EXPECT_EQ(d.memory().blockCarry, -0.25);
    EXPECT_DOUBLE_EQ(d.processBlock(second, 2)[0], ref.pair(-0.25, 0.125));
    EXPECT_EQ(d.memory().blockCarry, 1.0);
}

TEST(HalfBandDecimator, PerSamplePairsCountFromTheFirstSample) {
    HalfBandDecimator d = blockStage(0);
    Reference ref(d);
    const std::vector<double> x = noise(9, 7u);
    for (std::size_t n = 0; n < x.size(); ++n) {
        const HalfBandDecimator::SampleOutput out = d.processSample(x[n]);
        EXPECT_EQ(out.produced, n % 2 == 1) << n;
        if (out.produced) {
            EXPECT_DOUBLE_EQ(out.y, ref.pair(x[n - 1], x[n])) << n;
        } else {
            EXPECT_EQ(out.y, 0.0) << n;
        }
        EXPECT_EQ(d.memory().previousInput, x[n]);
    }
}

// Everything configure() must leave alone.
struct Memory {
    double sections[12];
    bool phase;
    double blockCarry, previousInput;
    explicit Memory(const HalfBandDecimator& d) : phase(d.midPair()), blockCarry(d.memory().blockCarry), previousInput(d.memory().previousInput) {
        for (int k = 0; k < 3; ++k) {
            sections[4 * k] = d.memory().pathA[k].previousInput;
            sections[4 * k + 1] = d.memory().pathA[k].previousOutput;
            sections[4 * k + 2] = d.memory().pathB[k].previousInput;
            sections[4 * k + 3] = d.memory().pathB[k].previousOutput;
        }
    }
    bool operator==(const Memory& o) const {
        return std::equal(sections, sections + 12, o.sections) && phase == o.phase
               && blockCarry == o.blockCarry && previousInput == o.previousInput;
    }
};

TEST(HalfBandDecimator, ReconfiguringKeepsFilterMemory) {
    HalfBandDecimator d = blockStage(64);
    const std::vector<double> x = noise(64, 99u);
    d.processBlock(x.data(), 64);
    (void)d.processSample(0.3);  // leaves phase true and a carried sample
    const Memory before(d);
    ASSERT_TRUE(d.midPair());

    // Coefficients only: lengths kept, work buffers gone, memory untouched,
    // and block mode on the stripped stage computes nothing.
    d.configure(16, true, width);
    EXPECT_EQ(d.inputLength(), 64);
    EXPECT_EQ(d.phaseLength(), 32);
    EXPECT_EQ(d.outputLength(), 32);
    EXPECT_EQ(d.evenWork().size(), 0u);
    EXPECT_EQ(d.oddWork().size(), 0u);
    EXPECT_EQ(d.outputCapacity(), 0);
    EXPECT_EQ(d.coefficients().size(), 6u);
    EXPECT_TRUE(Memory(d) == before);
    d.processBlock(x.data(), 64);
    EXPECT_TRUE(Memory(d) == before);

    // With buffers: new lengths, zeroed buffers, memory still untouched.
    d.configure(10, false, width);
    EXPECT_EQ(d.inputLength(), 10);
    EXPECT_EQ(d.phaseLength(), 5);
    EXPECT_EQ(d.outputLength(), 5);
    EXPECT_EQ(d.outputCapacity(), 5);
    EXPECT_TRUE(std::all_of(d.evenWork().begin(), d.evenWork().end(), [](double v) { return v == 0.0; }));
    EXPECT_TRUE(Memory(d) == before);
}

TEST(HalfBandDecimator, OddAndOversizedBlocksStayInBounds) {
    // An odd block decimates its whole pairs only; its trailing sample is
    // dropped. A block longer than configured is cut to the configured
    // length, a negative count does nothing.
    const std::vector<double> x = noise(100, 3u);
    struct Case { int32_t configured, count, processedLikeEven; };
    for (const Case c : {Case{7, 7, 6}, {1, 1, 0}, {8, 100, 8}, {8, -3, 0}, {0, 100, 0}}) {
        HalfBandDecimator odd = blockStage(c.configured);
        EXPECT_EQ(odd.outputLength(), c.configured / 2);
        const double* y = odd.processBlock(x.data(), c.count);

        HalfBandDecimator even = blockStage(c.processedLikeEven);
        const double* expected = even.processBlock(x.data(), c.processedLikeEven);
        for (int32_t m = 0; m < c.processedLikeEven / 2; ++m) EXPECT_EQ(y[m], expected[m]) << m;
        EXPECT_EQ(odd.memory().blockCarry, even.memory().blockCarry) << c.configured << " " << c.count;
        EXPECT_EQ(odd.outputCapacity(), c.configured / 2);
    }
}

} // namespace
