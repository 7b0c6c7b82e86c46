// Per-note deviations and the tuning estimate on harmonic tones detuned by
// known amounts, at several tunings in force, octaves and rates.
#include "tests/analysis/EstimateRun.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using TestSupport::EstimateRun;
using TestSupport::noteHz;
using TestSupport::Tone;

struct DetunedCase {
    double rate;
    double tuningInForce;  // "Tuning"
    double inputA4;        // the reference the tones are played at
    int note;              // 45 = A4
};

class DetunedTone : public ::testing::TestWithParam<DetunedCase> {};

TEST_P(DetunedTone, DeviationAndTuningWithinOneCent)
{
    const DetunedCase c = GetParam();
    EstimateRun run(c.rate, c.tuningInForce);
    const auto frames = run.feedTones(4.0, {Tone{noteHz(c.note, c.inputA4)}});
    ASSERT_FALSE(frames.empty());
    const auto& last = frames.back();
    const double expected = 1200.0 * std::log2(c.inputA4 / c.tuningInForce);
    const double cents = last.cents(c.note);
    ASSERT_FALSE(std::isnan(cents)) << "the fundamental is measured";
    EXPECT_NEAR(cents, expected, 1.0);
    // The octave partial sits at the same deviation.
    if (c.note + 12 < 108) {
        ASSERT_FALSE(std::isnan(last.cents(c.note + 12)));
        EXPECT_NEAR(last.cents(c.note + 12), expected, 1.0);
    }
    const double tuning = last.packet.values[0];
    ASSERT_GT(tuning, 0.0);
    EXPECT_NEAR(1200.0 * std::log2(tuning / c.inputA4), 0.0, 1.0) << "estimate " << tuning;
    EXPECT_GT(last.packet.values[1], 0.5) << "confidence";
}

INSTANTIATE_TEST_SUITE_P(
    Tunings, DetunedTone,
    ::testing::Values(DetunedCase{44100, 440, 440, 45}, DetunedCase{44100, 440, 446.5, 45},
                      DetunedCase{44100, 440, 440 * 0.975, 33}, DetunedCase{48000, 440, 452.0, 57},
                      DetunedCase{44100, 440, 440 * std::exp2(-45 / 1200.0), 64},
                      DetunedCase{48000, 415, 421.0, 40}, DetunedCase{44100, 465, 458.3, 52},
                      DetunedCase{44100, 440, 442.0, 21}, DetunedCase{48000, 440, 437.0, 76}));


// A piano in stretched tuning: its bass 10 to 15 cents flat of the
// reference, its treble a few cents sharp, its middle at the reference. The
// estimate names the reference the middle was tuned to, not the average of
// the keyboard.
struct StretchedCase {
    double rate;
    double inputA4;
};

class StretchedPiano : public ::testing::TestWithParam<StretchedCase> {};

TEST_P(StretchedPiano, TuningFollowsTheMiddleRegister)
{
    const StretchedCase c = GetParam();
    EstimateRun run(c.rate, 440.0);
    // note (45 = A4), cents from the reference, amplitude
    struct Key {
        int note;
        double cents;
        double amplitude;
    };
    const Key keys[] = {{9, -15.0, 0.15}, {21, -11.0, 0.15}, {28, -10.0, 0.1}, {33, -1.5, 0.08}, {40, -0.5, 0.08},
                        {45, 0.0, 0.08},  {49, 0.5, 0.08},   {64, 4.0, 0.04},  {69, 6.0, 0.04}};
    std::vector<Tone> tones;
    for (const Key& k : keys) tones.push_back(Tone{noteHz(k.note, c.inputA4) * std::exp2(k.cents / 1200.0), k.amplitude});
    const auto frames = run.feedTones(6.0, tones);
    ASSERT_FALSE(frames.empty());
    const double tuning = frames.back().packet.values[0];
    ASSERT_GT(tuning, 0.0);
    EXPECT_NEAR(1200.0 * std::log2(tuning / c.inputA4), 0.0, 1.5) << "estimate " << tuning;
    EXPECT_GT(frames.back().packet.values[1], 0.5) << "confidence";
}

INSTANTIATE_TEST_SUITE_P(Detunings, StretchedPiano,
                         ::testing::Values(StretchedCase{44100, 440.0}, StretchedCase{44100, 446.0},
                                           StretchedCase{48000, 433.0}, StretchedCase{44100, 440.0 * std::exp2(-42 / 1200.0)}));

} // namespace
