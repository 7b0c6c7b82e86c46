// The key over a sliding window, through a modulation; and what silence and
// noise give: no chord, a low key strength, a low tuning confidence.
#include "tests/analysis/EstimateRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

using TestSupport::EstimateRun;
using TestSupport::noteHz;
using TestSupport::Tone;

// Chords given as semitones above the tonic (pitch class), voiced in the
// octave from C4.
std::vector<std::vector<int>> OnTonic(int tonic, const std::vector<std::vector<int>>& degrees) {
    std::vector<std::vector<int>> chords;
    for (const auto& d : degrees) {
        std::vector<int> notes;
        for (int i : d) notes.push_back(36 + tonic + i);
        chords.push_back(notes);
    }
    return chords;
}

// I - IV - V7 - I - vi - ii - V - I of the major key on tonic, half a second
// a chord.
std::vector<std::vector<int>> Cadences(int tonic) {
    return OnTonic(tonic, {{0, 4, 7}, {5, 9, 12}, {7, 11, 14, 17}, {0, 4, 7},
                           {9, 12, 16}, {2, 5, 9}, {7, 11, 14}, {0, 4, 7}});
}

// i - iv - V7 - i - VI - iio - V - i in the minor key on tonic.
std::vector<std::vector<int>> MinorCadences(int tonic) {
    return OnTonic(tonic, {{0, 3, 7}, {5, 8, 12}, {7, 11, 14, 17}, {0, 3, 7},
                           {8, 12, 15}, {2, 5, 8}, {7, 11, 14}, {0, 3, 7}});
}

// Plays the progression for `seconds`; returns the frames.
std::vector<TestSupport::EstimateFrame> Play(EstimateRun& run, const std::vector<std::vector<int>>& chords,
                                             double seconds) {
    std::vector<TestSupport::EstimateFrame> all;
    for (double t = 0.0; t < seconds; t += 0.5) {
        std::vector<Tone> tones;
        for (int n : chords[static_cast<size_t>(t / 0.5) % chords.size()]) tones.push_back(Tone{noteHz(n, 440.0)});
        const auto frames = run.feedTones(0.5, tones);
        all.insert(all.end(), frames.begin(), frames.end());
    }
    return all;
}

int Tonic(const TestSupport::EstimateFrame& f) { return static_cast<int>(f.packet.values[5]); }
int Mode(const TestSupport::EstimateFrame& f) { return static_cast<int>(f.packet.values[6]); }

TEST(KeyEstimate, FollowsAModulationWithinTenSeconds)
{
    EstimateRun run;
    auto first = Play(run, Cadences(0), 16.0);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(Tonic(first.back()), 0);
    EXPECT_EQ(Mode(first.back()), 0);
    EXPECT_GT(first.back().packet.values[7], 0.5) << "strength";

    // To E minor: settled (and staying) within 10 s.
    const double change = run.seconds();
    auto second = Play(run, MinorCadences(4), 14.0);
    double settledAt = -1.0;
    for (const auto& f : second) {
        const bool right = Tonic(f) == 4 && Mode(f) == 1;
        if (right && settledAt < 0.0) settledAt = f.seconds;
        if (!right) settledAt = -1.0;
    }
    ASSERT_GE(settledAt, 0.0) << "never settled on E minor";
    EXPECT_LE(settledAt - change, 10.0);
}

TEST(KeyEstimate, MinorKeysAtSeveralTonics)
{
    for (int tonic : {9, 2, 7}) {
        EstimateRun run;
        const auto frames = Play(run, MinorCadences(tonic), 12.0);
        EXPECT_EQ(Tonic(frames.back()), tonic);
        EXPECT_EQ(Mode(frames.back()), 1) << "tonic " << tonic;
    }
}

// A reed's tone: the odd partials strong (the third at 0.6, the fifth at
// 0.3 of the fundamental), the even ones weak. Its fifth harmonic, two
// octaves and a major third up, sounds a minor tonic's parallel major third.
double ReedSample(double hz, double seconds) {
    constexpr double partials[] = {1.0, 0.1, 0.6, 0.1, 0.3, 0.1, 0.3};
    double s = 0.0;
    for (int k = 1; k <= 7; ++k)
        s += partials[k - 1] * std::sin(2.0 * std::numbers::pi * k * hz * seconds + 0.7 * k * k);
    return s;
}

// I - IV - V - I (third 4) or i - iv - V - i (third 3) on reeds from C4, the
// root doubled one and two octaves below, half a second a chord.
std::vector<TestSupport::EstimateFrame> PlayReedCadence(EstimateRun& run, int tonic, int third, double seconds) {
    const std::vector<std::vector<int>> degrees = {{0, third, 7}, {5, 5 + third, 12}, {7, 11, 14}, {0, third, 7}};
    std::vector<TestSupport::EstimateFrame> all;
    for (double t = 0.0; t < seconds; t += 0.5) {
        std::vector<std::pair<double, double>> tones;  // hz, amplitude
        const auto& chord = degrees[static_cast<size_t>(t / 0.5) % degrees.size()];
        for (int d : chord) tones.push_back({noteHz(36 + tonic + d, 440.0), 0.05});
        for (int octaves : {1, 2}) tones.push_back({noteHz(36 + tonic + chord[0] - 12 * octaves, 440.0), 0.1});
        const auto frames = run.feed(0.5, [tones](double at) {
            double s = 0.0;
            for (const auto& [hz, amplitude] : tones) s += amplitude * ReedSample(hz, at);
            return s;
        });
        all.insert(all.end(), frames.begin(), frames.end());
    }
    return all;
}

// The roots' fifth harmonics (the tonic's major third, the subdominant's
// major sixth) lean towards the parallel major; the minor cadence must
// still read minor, and the major one on the same reeds major.
TEST(KeyEstimate, MinorCadenceOnReedsIsNotReadAsTheParallelMajor)
{
    for (int tonic : {0, 5, 9, 11}) {
        for (const auto& [third, mode] : {std::pair{3, 1}, std::pair{4, 0}}) {
            EstimateRun run;
            const auto frames = PlayReedCadence(run, tonic, third, 12.0);
            EXPECT_EQ(Tonic(frames.back()), tonic) << "tonic " << tonic << ", third " << third;
            EXPECT_EQ(Mode(frames.back()), mode) << "tonic " << tonic << ", third " << third;
        }
    }
}

TEST(QuietInput, SilenceGivesNoChordNoKeyNoTuning)
{
    EstimateRun run;
    const auto frames = run.feed(3.0, [](double) { return 0.0; });
    for (const auto& f : frames) {
        EXPECT_TRUE(f.chord().none());
        EXPECT_EQ(f.packet.values[0], 0.0) << "no tuning estimate";
        EXPECT_EQ(f.packet.values[1], 0.0);
        EXPECT_EQ(f.packet.values[5], -1.0) << "no key";
        EXPECT_EQ(f.packet.values[7], 0.0);
    }
}

TEST(QuietInput, NoiseGivesNoChordLowKeyStrengthLowTuningConfidence)
{
    EstimateRun run;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.1);
    const auto frames = run.feed(6.0, [&](double) { return noise(random); });
    int chords = 0;
    for (const auto& f : frames) chords += f.chord().none() ? 0 : 1;
    EXPECT_LE(chords, static_cast<int>(frames.size()) / 20) << "chords named in noise";
    EXPECT_LT(frames.back().packet.values[7], 0.3) << "key strength";
    EXPECT_LT(frames.back().packet.values[1], 0.3) << "tuning confidence";
}

} // namespace

#include "tests/framework/AudioThreadCounters.h"

namespace {

// The octave jobs (with their frame pairs) and the estimates job take no
// heap memory and no lock once the instance is set up, on a held chord and
// through a change to another (the onset's own decomposition).
TEST(EstimateJobs, AllocateNothingAndNeverLock)
{
    if (!testing_rt::CountersAvailable())
        GTEST_SKIP() << "sanitizer build";
    EstimateRun run;
    run.feedTones(1.0, {Tone{noteHz(45, 440.0)}, Tone{noteHz(49, 440.0)}, Tone{noteHz(52, 440.0)}});
    std::vector<double> change(static_cast<size_t>(EstimateRun::kBlock) * 30), out(EstimateRun::kBlock);
    for (size_t i = 0; i < change.size(); ++i) {
        const double t = run.seconds() + static_cast<double>(i) / 44100.0;
        for (int note : {38, 42, 45}) change[i] += TestSupport::toneSample(Tone{noteHz(note, 440.0)}, t);
    }
    testing_rt::CountOnThisThread guard;
    for (int round = 0; round < 50; ++round)
        for (int j = 0; j <= Spectrine::kOctaves; ++j) run.plugin().RunWorkerJob(j);
    double* outPtr = out.data();
    for (size_t block = 0; block < change.size(); block += EstimateRun::kBlock) {
        double* inPtr = change.data() + block;
        run.plugin().ProcessBuffers(&inPtr, 1, &outPtr, 1, EstimateRun::kBlock);
        for (int j = 0; j <= Spectrine::kOctaves; ++j) run.plugin().RunWorkerJob(j);
    }
    EXPECT_EQ(guard.Counted().allocations, 0u);
    EXPECT_EQ(guard.Counted().locks, 0u);
}

} // namespace
