#include "analysis/KeyEstimator.h"

#include <cmath>

namespace Analysis {

namespace {

// Krumhansl and Kessler's probe-tone ratings, tonic first.
constexpr double majorProfile[12] = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr double minorProfile[12] = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};
// Jobs' worth of weight at which the window counts as full: half a second.
constexpr double fullWindow = 25.0;

double correlation(const double (&x)[12], const double (&profile)[12], int tonic) noexcept {
    double mx = 0.0, mp = 0.0;
    for (int k = 0; k < 12; ++k) {
        mx += x[k];
        mp += profile[k];
    }
    mx /= 12.0;
    mp /= 12.0;
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (int k = 0; k < 12; ++k) {
        const double dx = x[(k + tonic) % 12] - mx;
        const double dy = profile[k] - mp;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    return sxx > 0.0 && syy > 0.0 ? sxy / std::sqrt(sxx * syy) : 0.0;
}

} // namespace

KeyEstimator::KeyEstimator(double timeConstantSeconds, double jobSeconds) noexcept
    : mDecay(timeConstantSeconds > 0.0 ? std::exp(-jobSeconds / timeConstantSeconds) : 1.0) {}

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
    double best = -2.0;
    for (int mode = 0; mode < 2; ++mode)
        for (int tonic = 0; tonic < 12; ++tonic) {
            const double r = correlation(mProfile, mode == 0 ? majorProfile : minorProfile, tonic);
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
