// The measurement grid a quarter tone above the analyser's bins: its
// kernels are the analyser's own design, and with it a partial anywhere
// between two bins is measured by the bin that sees it best, also where the
// analyser's kernels hardly see it and a noise floor fills their nulls.
#include "analysis/BinFrequency.h"
#include "analysis/OffsetBins.h"
#include "engine/ConstantQTransform.h"
#include "engine/OctaveLayout.h"
#include "tests/analysis/EstimateRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using TestSupport::EstimateRun;
using TestSupport::noteHz;
using TestSupport::Tone;

// Centred on the analyser's own frequencies, the offset design gives the
// analyser's values: same window, same kernel design, same spectrum.
TEST(QuarterToneBins, CentredOnTheAnalysersBinsGiveItsValues)
{
    for (double tuning : {415.0, 440.0, 465.0}) {
        Cqt::ConstantQTransform engine;
        engine.initialise(48000.0, 512);
        engine.setTuning(tuning);
        std::vector<double> block(512);
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, 0.1);
        for (int b = 0; b < 200; ++b) {
            for (double& x : block) x = noise(random);
            engine.processBlock(block.data(), 512);
        }
        const int o = 4;
        Cqt::OctaveTransform& unit = engine.octaves()[o];
        Cqt::ScheduleElement element;
        element.octave = o;
        unit.compute(element);
        double cycles[12];
        for (int k = 0; k < 12; ++k) cycles[k] = Cqt::binFrequency(tuning, o, k) / engine.octaveRates()[o];
        Analysis::OffsetBins bins;
        bins.design(cycles);
        double values[12][2];
        bins.apply(&unit.lastSpectrum()[0].re, values);
        for (int k = 0; k < 12; ++k) {
            const Cqt::Complex r = unit.result(k);
            const double scale = std::hypot(r.re, r.im);
            if (scale == 0.0) continue;  // a bin the analyser leaves out
            EXPECT_NEAR(values[k][0], r.re, 5e-3 * scale) << "tuning " << tuning << " bin " << k;
            EXPECT_NEAR(values[k][1], r.im, 5e-3 * scale) << "tuning " << tuning << " bin " << k;
        }
    }
}

// A pair's older frame counts only at the grid bins measurableBins marks in
// the newer one (the octave jobs analyse it for those alone, and not at all
// where none is marked): spoiling the older values everywhere else leaves
// every deviation as it was. Two tones a quarter tone apart over a noise
// floor mark some bins of each set, not all; an octave of noise alone
// marks none and measures nothing.
TEST(QuarterToneBins, TheOlderFrameCountsOnlyWhereTheNewerStandsOut)
{
    const int o = 3;
    struct Case {
        const char* what;
        std::vector<double> hz;  // tones in octave o
    };
    const Case cases[] = {
        {"two tones", {Cqt::binFrequency(440.0, o, 9), Cqt::binFrequency(440.0, o, 4) * std::exp2(50.0 / 1200.0)}},
        {"noise alone", {}},
    };
    for (const Case& c : cases) {
        Cqt::ConstantQTransform engine;
        engine.initialise(48000.0, 512);
        std::vector<double> block(512);
        std::mt19937 random(11);
        std::normal_distribution<double> noise(0.0, 1e-3);
        long n = 0;
        for (int b = 0; b < 200; ++b) {
            for (double& x : block) {
                x = noise(random);
                for (double hz : c.hz) x += 0.3 * std::sin(2.0 * 3.141592653589793 * hz * static_cast<double>(n) / 48000.0);
                ++n;
            }
            engine.processBlock(block.data(), 512);
        }
        Cqt::OctaveTransform& unit = engine.octaves()[o];
        Analysis::OctavePair pair{};
        for (int k = 0; k < 12; ++k) {
            pair.nominalCycles[k] = Cqt::binFrequency(440.0, o, k) / engine.octaveRates()[o];
            pair.nominalCyclesUp[k] = pair.nominalCycles[k] * std::exp2(50.0 / 1200.0);
        }
        Analysis::OffsetBins bins, up;
        bins.design(pair.nominalCycles);
        up.design(pair.nominalCyclesUp);
        Cqt::ScheduleElement element;
        element.octave = o;
        Cqt::ScheduleElement back = element;
        back.delay = Analysis::phaseLag;
        unit.computeSpectrum(back);
        bins.apply(&unit.lastSpectrum()[0].re, pair.older);
        up.apply(&unit.lastSpectrum()[0].re, pair.olderUp);
        unit.compute(element);
        bins.apply(&unit.lastSpectrum()[0].re, pair.newer);
        up.apply(&unit.lastSpectrum()[0].re, pair.newerUp);

        double full[12];
        Analysis::octaveDeviations(pair, Analysis::phaseLag, full);
        double magnitude[24];
        const uint32_t measurable = Analysis::measurableBins(pair, magnitude);
        Analysis::OctavePair spoilt = pair;
        for (int g = 0; g < 24; ++g)
            if (!(measurable >> g & 1u)) {
                double (&older)[2] = g & 1 ? spoilt.olderUp[g / 2] : spoilt.older[g / 2];
                older[0] = pair.newer[0][0] * 3.0 + 1.0;  // anything but the truth
                older[1] = -older[0];
            }
        double partial[12];
        Analysis::octaveDeviations(spoilt, Analysis::phaseLag, partial);
        int measured = 0;
        for (int k = 0; k < 12; ++k) {
            if (std::isnan(full[k])) {
                EXPECT_TRUE(std::isnan(partial[k])) << c.what << " bin " << k;
                continue;
            }
            ++measured;
            EXPECT_EQ(partial[k], full[k]) << c.what << " bin " << k;
        }
        if (c.hz.empty()) {
            EXPECT_EQ(measurable, 0u) << c.what;
            EXPECT_EQ(measured, 0) << c.what;
        } else {
            // A bin of each set, and neither set whole.
            EXPECT_NE(measurable & 0x555555u, 0u) << c.what;
            EXPECT_NE(measurable & 0xaaaaaau, 0u) << c.what;
            EXPECT_LT(__builtin_popcount(measurable), 12) << c.what;
            EXPECT_EQ(measured, 2) << c.what;
        }
    }
}

// The notes' levels in the estimate packet: within a cent of the tuning in
// force the analyser's own magnitudes (its bins are the input's), and on a
// detuned input those of the bins moved to it, which see its partials better
// than the analyser's bins a sixth of a semitone and more away.
TEST(NoteLevels, TheAnalysersMagnitudesInTuneAndTheMovedBinsWhenDetuned)
{
    struct Case {
        double cents;
        bool analysersOwn;
    };
    for (const Case c : {Case{0.0, true}, Case{0.6, true}, Case{-30.0, false}, Case{20.0, false}}) {
        EstimateRun run(44100.0, 440.0);
        const Tone tone{noteHz(45, 440.0 * std::exp2(c.cents / 1200.0))};
        const auto frames = run.feedTones(2.5, {tone});
        ASSERT_FALSE(frames.empty());
        const EstimatePacket& last = frames.back().packet;
        const double offset = last.values[estimateInputOffsetIndex];
        EXPECT_NEAR(offset, c.cents, 1.0) << "input " << c.cents << " ct";
        const auto& magnitudes = SpectrineTestAccess::BinMagnitudes(run.plugin());
        const auto level = [&](int o, int k) { return last.values[estimateLevelsOffset + o * Spectrine::kBins + k]; };
        if (c.analysersOwn) {
            for (int o = 0; o < Spectrine::kOctaves; ++o)
                for (int k = 0; k < Spectrine::kBins; ++k)
                    EXPECT_EQ(level(o, k), magnitudes[o][k].load())
                        << "input " << c.cents << " ct, octave " << o << " bin " << k;
        } else {
            // A4: octave 5 of the line counted from the top, bin 9.
            EXPECT_GT(level(5, 9), 1.05 * magnitudes[5][9].load()) << "input " << c.cents << " ct";
        }
    }
}

struct Detuning {
    double rate;
    double tuningInForce;
    int note;  // 45 = A4
};

// Offsets of the input from the tuning in force, cents: both sides, the
// quarter tone and the nulls of the upper bins' kernels between.
constexpr double kDetunings[] = {-50, -45, -40, -35, -25, -15, -5, 0, 5, 15, 25, 35, 40, 45, 50};

class DetunedOverTheSemitone : public ::testing::TestWithParam<Detuning> {};

// A harmonic tone over a noise floor 50 dB down: the cents of its fundamental and octave, and the tuning
// estimate, within 1 cent at every offset (the tuning modulo a semitone: at
// exactly a quarter tone both neighbours name the same sound).
TEST_P(DetunedOverTheSemitone, CentsAndTuningWithinOneCent)
{
    const Detuning d = GetParam();
    for (double offset : kDetunings) {
        const double inputA4 = d.tuningInForce * std::exp2(offset / 1200.0);
        EstimateRun run(d.rate, d.tuningInForce);
        std::mt19937 random(11);
        std::normal_distribution<double> noise(0.0, 0.0003);
        const Tone tone{noteHz(d.note, inputA4)};
        const auto frames = run.feed(2.5, [&](double t) { return TestSupport::toneSample(tone, t) + noise(random); });
        ASSERT_FALSE(frames.empty());
        const auto& last = frames.back();
        // Where a partial's deviation is sent, the analyser bin nearest to
        // it takes it (at a quarter tone, either of the two).
        for (int partial : {d.note, d.note + 12})
            for (int bin = partial - 1; bin <= partial + 1; ++bin) {
                const double cents = last.cents(bin);
                if (std::isnan(cents)) continue;
                EXPECT_LE(std::fabs(cents), 50.0 + 1.0) << "offset " << offset << " bin " << bin;
                EXPECT_NEAR(cents + 100.0 * (bin - partial), offset, 1.0) << "offset " << offset << " bin " << bin;
            }
        const double tuning = last.packet.values[0];
        ASSERT_GT(tuning, 0.0) << "offset " << offset;
        const double error = std::remainder(1200.0 * std::log2(tuning / inputA4), 100.0);
        EXPECT_NEAR(error, 0.0, 1.0) << "offset " << offset << ": estimate " << tuning;
        EXPECT_GT(last.packet.values[1], 0.5) << "confidence at offset " << offset;
    }
}

// Over four octaves, at both family rates and at the ends of the tuning
// range.
INSTANTIATE_TEST_SUITE_P(Tunings, DetunedOverTheSemitone,
                         ::testing::Values(Detuning{44100, 440, 33}, Detuning{44100, 440, 45},
                                           Detuning{44100, 440, 57}, Detuning{44100, 440, 69},
                                           Detuning{48000, 440, 28}, Detuning{44100, 415, 64},
                                           Detuning{48000, 465, 57}));

} // namespace
