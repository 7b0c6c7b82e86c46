#include "analysis/KeyEstimator.h"

#include <cmath>

namespace Analysis {

namespace {

// Albrecht and Shanahan's pitch-class distributions of major and minor
// pieces (2013), tonic first. Krumhansl and Kessler's probe-tone ratings,
// used before, rate the tonic and the fifth so far above the rest that a
// minor key's third and sixth decide too little: audio's profile also
// holds each note's upper partials that the residual leaves (the tonic's
// fifth harmonic is its major third, the subdominant's the major sixth)
// and the dominant's leading note, and minor pieces read as their
// parallel major. In these distributions the third and the sixth carry
// the weight the music gives them.
constexpr double majorProfile[12] = {0.238, 0.006, 0.111, 0.006, 0.137, 0.094, 0.016, 0.214, 0.009, 0.080, 0.008, 0.081};
constexpr double minorProfile[12] = {0.220, 0.006, 0.104, 0.123, 0.019, 0.103, 0.012, 0.214, 0.062, 0.022, 0.061, 0.052};
// Jobs' worth of weight at which the window counts as full: half a second.
constexpr double fullWindow = 25.0;

} // namespace

KeyEstimator::KeyEstimator(double timeConstantSeconds, double jobSeconds) noexcept
    : mDecay(timeConstantSeconds > 0.0 ? std::exp(-jobSeconds / timeConstantSeconds) : 1.0) {
    // Each profile less its mean, scaled to unit length: a correlation is
    // then one sum of products over the running profile less its mean.
    const double* profiles[2] = {majorProfile, minorProfile};
    for (int mode = 0; mode < 2; ++mode) {
        double mean = 0.0;
        for (int k = 0; k < pitchClassCount; ++k) mean += profiles[mode][k];
        mean /= pitchClassCount;
        double norm = 0.0;
        for (int k = 0; k < pitchClassCount; ++k) {
            mCentred[mode][k] = profiles[mode][k] - mean;
            norm += mCentred[mode][k] * mCentred[mode][k];
        }
        norm = std::sqrt(norm);
        for (double& c : mCentred[mode]) c /= norm;
    }
}

void KeyEstimator::reset() noexcept {
    for (double& p : mProfile) p = 0.0;
    mWeight = 0.0;
    mTonic = -1;
    mMode = 0;
    mStrength = 0.0;
}

void KeyEstimator::update(const double (&chroma)[pitchClassCount]) noexcept {
    double sum = 0.0;
    for (double c : chroma)
        if (c > 0.0) sum += c;
    mWeight *= mDecay;
    for (double& p : mProfile) p *= mDecay;
    if (sum > 0.0) {
        for (int k = 0; k < pitchClassCount; ++k)
            if (chroma[k] > 0.0) mProfile[k] += chroma[k] / sum;
        mWeight += 1.0;
    }
    if (!(mWeight > 1e-6)) {
        mTonic = -1;
        mStrength = 0.0;
        return;
    }
    // The running profile less its mean, twice over, so that every tonic's
    // rotation is a plain run of twelve.
    double mean = 0.0;
    for (double p : mProfile) mean += p;
    mean /= pitchClassCount;
    double x[2 * pitchClassCount];
    double spread = 0.0;
    for (int k = 0; k < pitchClassCount; ++k) {
        x[k] = x[k + pitchClassCount] = mProfile[k] - mean;
        spread += x[k] * x[k];
    }
    spread = std::sqrt(spread);
    double best = -2.0;
    for (int mode = 0; mode < 2; ++mode)
        for (int tonic = 0; tonic < pitchClassCount; ++tonic) {
            double sum = 0.0;
            for (int k = 0; k < pitchClassCount; ++k) sum += x[tonic + k] * mCentred[mode][k];
            const double r = spread > 0.0 ? sum / spread : 0.0;
            if (r > best) {
                best = r;
                mTonic = tonic;
                mMode = mode;
            }
        }
    const double r = best > 0.0 ? best : 0.0;
    mStrength = r * (1.0 - std::exp(-mWeight / fullWindow));
}

} // namespace Analysis
