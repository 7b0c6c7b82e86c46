// The built-in demo: two struck chords, synthesised sample by sample.
//
// Each note is a sum of six slightly stretched partials (a string's
// inharmonicity, f_k = k f sqrt(1 + B k^2)), with a 4 ms attack and an
// exponential decay that is faster for higher partials, as a piano's is.
// C major (C3 C4 E4 G4) sounds from 0 s, A minor (A2 A3 C4 E4) from 3 s;
// a chord is damped over its last 30 ms when another follows, so the change
// makes no click. Pitches are equal-tempered at
// A = 440 Hz whatever --tuning says, so a different tuning shows the chords
// between the bins.

#include "tools/render/AudioSource.h"

#include <array>
#include <cmath>
#include <numbers>

namespace Render {

namespace {

constexpr int kRate = 44100;
constexpr double kChordSeconds = 3.0;
constexpr int kChords = 2;
constexpr int kPartials = 6;
constexpr double kInharmonicity = 0.0004;
constexpr double kAttackSeconds = 0.004;
constexpr double kDecaySeconds = 3.0;
constexpr double kReleaseSeconds = 0.03;
// Four notes of six partials stay below 0.8 at their loudest.
constexpr double kNoteLevel = 0.1;

// Semitones from A4 (440 Hz).
constexpr std::array<std::array<int, 4>, kChords> kChordNotes{{
    {-21, -9, -5, -2},  // C3 C4 E4 G4
    {-24, -12, -9, -5}, // A2 A3 C4 E4
}};

class DemoSignal final : public AudioSource {
public:
    DemoSignal()
    {
        for (int chord = 0; chord < kChords; ++chord)
            for (size_t n = 0; n < 4; ++n) {
                const double f = 440.0 * std::pow(2.0, kChordNotes[chord][n] / 12.0);
                for (int k = 1; k <= kPartials; ++k) {
                    Partial& p = mPartials[chord][n][static_cast<size_t>(k - 1)];
                    const double fk = k * f * std::sqrt(1.0 + kInharmonicity * k * k);
                    p.omega = 2.0 * std::numbers::pi * fk / kRate;
                    p.amplitude = kNoteLevel / std::pow(k, 1.5);
                    p.decayPerSample = 1.0 / (kDecaySeconds / k * kRate);
                }
            }
    }

    int SampleRate() const override { return kRate; }
    int Channels() const override { return 1; }
    std::optional<int64_t> Frames() const override { return kTotal; }
    std::string Name() const override { return "the demo signal"; }

    int ReadFrames(double* const* channels, int nChannels, int count) override
    {
        int done = 0;
        for (; done < count && mPosition < kTotal; ++done, ++mPosition) {
            const int chord = static_cast<int>(mPosition / kChordFrames);
            const double t = static_cast<double>(mPosition - chord * kChordFrames);
            double envelope = std::min(1.0, t / (kAttackSeconds * kRate));
            const double release = static_cast<double>(kChordFrames) - kReleaseSeconds * kRate;
            if (chord + 1 < kChords && t > release)
                envelope *= 0.5 * (1.0 + std::cos(std::numbers::pi * (t - release) / (kReleaseSeconds * kRate)));
            double x = 0.0;
            for (const auto& note : mPartials[chord])
                for (const Partial& p : note)
                    x += p.amplitude * std::exp(-p.decayPerSample * t) * std::sin(p.omega * t);
            for (int c = 0; c < nChannels; ++c)
                channels[c][done] = envelope * x;
        }
        return done;
    }

private:
    struct Partial {
        double omega = 0.0;
        double amplitude = 0.0;
        double decayPerSample = 0.0;
    };
    static constexpr int64_t kChordFrames = static_cast<int64_t>(kChordSeconds * kRate);
    static constexpr int64_t kTotal = kChordFrames * kChords;

    std::array<std::array<std::array<Partial, kPartials>, 4>, kChords> mPartials{};
    int64_t mPosition = 0;
};

} // namespace

std::unique_ptr<AudioSource> MakeDemoSignal()
{
    return std::make_unique<DemoSignal>();
}

} // namespace Render
