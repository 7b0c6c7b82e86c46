#pragma once
// The plug-in with its jobs run by hand on a simulated clock, fed with a
// synthetic signal: what the estimates job sends, frame by frame.

#include "analysis/MusicalNames.h"
#include "plugin/Spectrine.h"
#include "protocol/MeterPacket.h"
#include "tests/support/SpectrineTestAccess.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace TestSupport {

// A harmonic tone: partials 1..6 at amplitude a / k^rolloff, each with its
// own phase; a rolloff below 1 makes a bright tone.
struct Tone {
    double hz;
    double amplitude = 0.1;
    double rolloff = 1.0;
};

inline double toneSample(const Tone& t, double seconds) {
    double s = 0.0;
    for (int k = 1; k <= 6; ++k)
        s += t.amplitude / std::pow(k, t.rolloff) *
             std::sin(2.0 * std::numbers::pi * k * t.hz * seconds + 0.7 * k * k);
    return s;
}

// Frequency of note n of the line C1..B9 (45 = A4) at reference a4Hz.
inline double noteHz(int note, double a4Hz) { return a4Hz * std::exp2((note - 45) / 12.0); }

struct EstimateFrame {
    double seconds;  // simulated time of the job
    EstimatePacket packet;
    Analysis::Chord chord() const {
        Analysis::Chord c;
        if (packet.values[2] < 0) return c;
        c.root = static_cast<int>(packet.values[2]);
        c.quality = static_cast<Analysis::ChordQuality>(static_cast<int>(packet.values[3]));
        c.bass = static_cast<int>(packet.values[4]);
        return c;
    }
    double cents(int note) const {
        const int o = 8 - note / 12, b = note % 12;
        return packet.values[estimateCentsOffset + o * 12 + b];
    }
};

class EstimateRun {
public:
    explicit EstimateRun(double rate = 44100.0, double tuningHz = 440.0) : mRate(rate) {
        mPlugin = std::make_unique<Spectrine>();
        mPlugin->SetWorkersEnabled(false);
        mPlugin->OnParamReset();
        const iplug::IParam* tuning = mPlugin->GetParam(kTuning);
        mPlugin->SetParameterFromHost(kTuning, tuning->ToNormalized(tuningHz));
        mPlugin->SetupProcessing(rate, kBlock);
        mPlugin->SetActive(true);
        for (int j = 0; j < Spectrine::kWorkerCount; ++j) mDue.push_back(mPlugin->WorkerInterval(j));
    }

    // Feeds seconds of signal(t), running every job when due; returns the
    // estimate frames of that stretch.
    std::vector<EstimateFrame> feed(double seconds, const std::function<double(double)>& signal) {
        std::vector<EstimateFrame> frames;
        std::vector<double> in(kBlock), out(kBlock);
        double* inPtr = in.data();
        double* outPtr = out.data();
        const int64_t end = mSamples + static_cast<int64_t>(seconds * mRate);
        while (mSamples < end) {
            for (int k = 0; k < kBlock; ++k) in[static_cast<size_t>(k)] = signal((mSamples + k) / mRate);
            mPlugin->ProcessBuffers(&inPtr, 1, &outPtr, 1, kBlock);
            mSamples += kBlock;
            const int64_t nowMs = mSamples * 1000 / static_cast<int64_t>(mRate);
            for (int j = 0; j < Spectrine::kWorkerCount; ++j)
                while (mDue[static_cast<size_t>(j)] <= nowMs) {
                    mPlugin->RunWorkerJob(j);
                    mDue[static_cast<size_t>(j)] += mPlugin->WorkerInterval(j);
                    if (j == Spectrine::kOctaves) {
                        EstimateFrame f{};
                        while (SpectrineTestAccess::EstimateQueue(*mPlugin).pop(f.packet)) {
                        }
                        f.seconds = static_cast<double>(mSamples) / mRate;
                        frames.push_back(f);
                    }
                }
            drainOthers();
        }
        return frames;
    }

    std::vector<EstimateFrame> feedTones(double seconds, const std::vector<Tone>& tones) {
        return feed(seconds, [tones](double t) {
            double s = 0.0;
            for (const Tone& tone : tones) s += toneSample(tone, t);
            return s;
        });
    }

    Spectrine& plugin() { return *mPlugin; }
    // Simulated time: the end of the audio fed so far.
    double seconds() const { return static_cast<double>(mSamples) / mRate; }

    static constexpr int kBlock = 512;

private:
    void drainOthers() {
        OctavePacket o;
        for (int octave = 0; octave < Spectrine::kOctaves; ++octave)
            while (SpectrineTestAccess::OctaveQueue(*mPlugin, octave).pop(o)) {
            }
        PitchClassPacket p;
        while (SpectrineTestAccess::PitchClassQueue(*mPlugin).pop(p)) {
        }
        OctaveMeanPacket m;
        while (SpectrineTestAccess::OctaveMeanQueue(*mPlugin).pop(m)) {
        }
    }

    double mRate;
    std::unique_ptr<Spectrine> mPlugin;
    std::vector<int64_t> mDue;
    int64_t mSamples = 0;
};

} // namespace TestSupport
