// Chords and keys of an input tuned away from the "Tuning" in force: the
// notes fall between the analyser's bins (a quarter tone off, in the nulls
// of its narrow upper kernels), yet the chord and the key come out as those
// of the same music in tune, because the estimators hear the notes at the
// input's estimated tuning.
#include "tests/analysis/EstimateRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using TestSupport::EstimateRun;
using TestSupport::noteHz;
using TestSupport::Tone;

std::string Label(const Analysis::Chord& chord) {
    char text[32];
    Analysis::harteLabel(chord, text, sizeof text);
    return text;
}

std::vector<Tone> Tones(const std::vector<int>& notes, double a4Hz) {
    std::vector<Tone> tones;
    for (int n : notes) tones.push_back(Tone{noteHz(n, a4Hz)});
    return tones;
}

// Offsets of the input from the tuning in force, cents.
constexpr double kOffsets[] = {-45, -30, 20, 35, 45};

TEST(DetunedInput, ChordsAsInTune)
{
    // C major, A minor over C (first inversion), G7, D minor with its bass an
    // octave below; C4 = 36 in the C1 line.
    const std::vector<std::vector<int>> chords = {
        {36, 40, 43}, {36, 40, 45}, {31, 35, 38, 41}, {14, 26, 29, 33}};
    for (const auto& notes : chords) {
        EstimateRun inTune(44100.0, 440.0);
        const auto reference = inTune.feedTones(2.0, Tones(notes, 440.0));
        const std::string expected = Label(reference.back().chord());
        ASSERT_NE(expected, "N");
        for (double offset : kOffsets) {
            EstimateRun run(44100.0, 440.0);
            const auto frames = run.feedTones(2.0, Tones(notes, 440.0 * std::exp2(offset / 1200.0)));
            EXPECT_EQ(Label(frames.back().chord()), expected) << "offset " << offset << " notes from " << notes[0];
        }
    }
}

// I - IV - V7 - I - vi - ii - V - I in C major and i - iv - V7 - i - VI -
// iio - V - i in E minor, half a second a chord, with a bass note.
std::vector<std::vector<int>> Cadence(int tonic, bool minor) {
    const std::vector<std::vector<int>> major = {{0, 4, 7},  {5, 9, 12}, {7, 11, 14, 17}, {0, 4, 7},
                                                 {9, 12, 16}, {2, 5, 9}, {7, 11, 14},     {0, 4, 7}};
    const std::vector<std::vector<int>> minorDegrees = {{0, 3, 7},  {5, 8, 12}, {7, 11, 14, 17}, {0, 3, 7},
                                                        {8, 12, 15}, {2, 5, 8}, {7, 11, 14},     {0, 3, 7}};
    std::vector<std::vector<int>> chords;
    for (const auto& d : minor ? minorDegrees : major) {
        std::vector<int> notes{24 + tonic + d[0]};
        for (int i : d) notes.push_back(36 + tonic + i);
        chords.push_back(notes);
    }
    return chords;
}

TEST(DetunedInput, KeysAsInTune)
{
    struct Case {
        int tonic;
        bool minor;
        double offset;
    };
    for (const Case c : {Case{0, false, -40}, Case{0, false, 45}, Case{4, true, -45}, Case{4, true, 30}}) {
        EstimateRun run(44100.0, 440.0);
        const double a4 = 440.0 * std::exp2(c.offset / 1200.0);
        const auto chords = Cadence(c.tonic, c.minor);
        TestSupport::EstimateFrame last{};
        for (double t = 0.0; t < 12.0; t += 0.5) {
            const auto frames = run.feedTones(0.5, Tones(chords[static_cast<size_t>(t / 0.5) % chords.size()], a4));
            last = frames.back();
        }
        EXPECT_EQ(static_cast<int>(last.packet.values[5]), c.tonic) << "offset " << c.offset;
        EXPECT_EQ(static_cast<int>(last.packet.values[6]), c.minor ? 1 : 0) << "offset " << c.offset;
        EXPECT_NEAR(std::remainder(1200.0 * std::log2(last.packet.values[0] / a4), 100.0), 0.0, 1.0)
            << "tuning at offset " << c.offset;
    }
}

// A stiff string's tone (a piano's): partials 1..12 stretched sharp,
// f_k = k f sqrt(1 + B k^2), falling as 1/k. A quarter tone off, the
// analyser's bins hardly see its fundamental and low partials, so the first
// estimate rests on little evidence; it must still move the notes' bins to
// the input, where the tone is heard in full.
TEST(DetunedInput, StiffStringAQuarterToneOff)
{
    for (double offset : {-50.0, 50.0})
        for (int note : {44, 56}) {
            EstimateRun run(44100.0, 440.0);
            const double f = noteHz(note, 440.0 * std::exp2(offset / 1200.0));
            constexpr double stiffness = 0.0004;
            const auto frames = run.feed(3.0, [f](double t) {
                double s = 0.0;
                for (int k = 1; k <= 12; ++k)
                    s += 0.1 / k * std::sin(2.0 * std::numbers::pi * k * f * std::sqrt(1.0 + stiffness * k * k) * t + k);
                return s;
            });
            // The fundamental sits sqrt(1 + B) sharp of f.
            const double a4 = 440.0 * std::exp2(offset / 1200.0) * std::sqrt(1.0 + stiffness);
            const double error = std::remainder(1200.0 * std::log2(frames.back().packet.values[0] / a4), 100.0);
            EXPECT_NEAR(error, 0.0, 3.0) << "offset " << offset << " note " << note;
            EXPECT_GT(frames.back().packet.values[1], 0.5) << "offset " << offset << " note " << note;
        }
}

// A quiet steady component on the bins at the tuning in force (a body
// resonance, a hum, a partial of another instrument) that sounds on its own
// over a noise floor before the music starts half a semitone off it. Its
// votes come first and move the notes' bins to it; the music's own notes
// then lie in the nulls between those bins, seen there at a small fraction
// of their level, hardly above the floor, and must still be heard and move
// the bins to the input.
TEST(DetunedInput, AQuarterToneOffAfterAComponentOnTheBins)
{
    struct Case {
        double offset;
        int component;  // note of the steady component, at the tuning in force
    };
    // The component as loud as the notes' fundamentals; the floor's
    // standard deviation 20 dB below their amplitude.
    constexpr double level = 0.1;
    constexpr double floorLevel = 0.01;
    for (const Case c : {Case{48, 10}, Case{-48, 10}, Case{50, 61}}) {
        EstimateRun run(44100.0, 440.0);
        const double a4 = 440.0 * std::exp2(c.offset / 1200.0);
        const double componentHz = noteHz(c.component, 440.0);
        std::mt19937 random(5);
        std::normal_distribution<double> noise(0.0, floorLevel);
        const auto component = [&](double t) {
            return level * std::sin(2.0 * std::numbers::pi * componentHz * t) + noise(random);
        };
        run.feed(1.0, component);
        // D minor over D2, with the component and the floor under it.
        const std::vector<Tone> music = {Tone{noteHz(14, a4)}, Tone{noteHz(38, a4)}, Tone{noteHz(41, a4)},
                                         Tone{noteHz(45, a4)}};
        const auto frames = run.feed(4.0, [&](double t) {
            double s = component(t);
            for (const Tone& tone : music) s += TestSupport::toneSample(tone, t);
            return s;
        });
        const double error = std::remainder(1200.0 * std::log2(frames.back().packet.values[0] / a4), 100.0);
        EXPECT_NEAR(error, 0.0, 1.0) << "offset " << c.offset << " component at note " << c.component;
    }
}

} // namespace
