#include "analysis/ChordEstimator.h"

#include <cmath>

namespace Analysis {

namespace {

constexpr double profileFloor = 0.05;
constexpr double rootOnBass = 0.02;
constexpr double bassOutside = 0.03;
// Notes below this share of the loudest are left out of the profile.
constexpr double noteShare = 0.05;
constexpr double bassShare = 0.2;

} // namespace

Chord ChordEstimator::classify(const double (&chroma)[pitchClassCount], int bassPitchClass, double* score) noexcept {
    double largest = 0.0;
    for (double c : chroma)
        if (c > largest) largest = c;
    Chord best;
    double bestScore = 0.0;
    if (largest > 0.0) {
        double x[pitchClassCount];
        double norm = 0.0;
        for (int k = 0; k < pitchClassCount; ++k) {
            const double v = chroma[k] / largest - profileFloor;
            x[k] = v > 0.0 ? v : 0.0;
            norm += x[k] * x[k];
        }
        norm = std::sqrt(norm);
        for (int q = 0; q < chordQualityCount && norm > 0.0; ++q) {
            const ChordShape shape = chordShape(static_cast<ChordQuality>(q));
            const double templateNorm = std::sqrt(static_cast<double>(shape.count));
            for (int root = 0; root < pitchClassCount; ++root) {
                double s = 0.0;
                bool bassInChord = false;
                for (int i = 0; i < shape.count; ++i) {
                    const int pc = (root + shape.intervals[i]) % pitchClassCount;
                    s += x[pc];
                    bassInChord = bassInChord || pc == bassPitchClass;
                }
                s /= norm * templateNorm;
                if (bassPitchClass == root) s += rootOnBass;
                else if (bassPitchClass >= 0 && !bassInChord) s -= bassOutside;
                if (s > bestScore) {
                    bestScore = s;
                    best.root = root;
                    best.quality = static_cast<ChordQuality>(q);
                    best.bass = bassInChord ? bassPitchClass : root;
                }
            }
        }
    }
    if (score) *score = bestScore;
    if (bestScore < minimumScore) return Chord{};
    return best;
}

void ChordEstimator::reset() noexcept {
    mCurrent = Chord{};
    mCandidate = Chord{};
}

void ChordEstimator::update(const NoteSpectrum& spectrum) noexcept {
    Chord found;
    double score = 0.0;
    if (spectrum.peak >= silenceLevel) {
        mNotes.analyse(spectrum.magnitudes);
        // The profile: each note's activation, compressed by a square root
        // so that one loud note does not outweigh the others of a chord;
        // the bass: the lowest note of a fifth of the loudest or more.
        double chroma[pitchClassCount] = {};
        int bass = -1;
        const double* a = mNotes.activation;
        for (int n = 0; n < NoteDecomposition::candidateCount; ++n) {
            if (!(a[n] >= noteShare * mNotes.largest)) continue;
            if (bass < 0 && a[n] >= bassShare * mNotes.largest) bass = n;
            chroma[n % pitchClassCount] += std::sqrt(a[n]);
        }
        found = classify(chroma, bass >= 0 ? bass % pitchClassCount : -1, &score);
    }
    if (found == mCurrent) {
        mCandidate = found;
        return;
    }
    if (found == mCandidate || (!found.none() && score >= clearScore)) mCurrent = found;
    mCandidate = found;
}

} // namespace Analysis
