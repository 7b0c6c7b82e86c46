#pragma once
// The arithmetic of the two feature jobs, kept apart from the threads so that
// it can be checked exactly. Both read a snapshot of the 9 x 12 magnitude
// table (row = octave, 0 the highest; column = semitone above C).
//
// The sums run in a fixed order and the mean is a product with the double
// nearest 1/12 rather than a division, so every build gives the same bits.

#include <cmath>

namespace FeatureMath {

inline constexpr int octaves = 9;
inline constexpr int pitchClasses = 12;
inline constexpr double oneTwelfth = 0.08333333333333333;

// Pitch-class profile: the magnitudes of each class summed over all octaves,
// minus their mean, divided by the largest absolute value unless every value
// lies within 1e-8 of the mean. Zero mean; peak +-1 otherwise.
inline void pitchClassProfile(const double (&magnitudes)[octaves][pitchClasses],
                              double (&profile)[pitchClasses]) noexcept {
    for (double& c : profile) c = 0.0;
    for (int o = 0; o < octaves; ++o)
        for (int k = 0; k < pitchClasses; ++k) profile[k] = magnitudes[o][k] + profile[k];
    double sum = 0.0;
    for (double c : profile) sum = sum + c;
    const double mean = sum * oneTwelfth;
    for (double& c : profile) c = c - mean;
    double peak = -1.0;
    for (double c : profile)
        if (std::fabs(c) > peak) peak = std::fabs(c);
    const double scale = peak > 1e-8 ? 1.0 / peak : 1.0;
    for (double& c : profile) c = c * scale;
}

// Mean magnitude of each octave's twelve bins.
inline void octaveMeans(const double (&magnitudes)[octaves][pitchClasses], double (&means)[octaves]) noexcept {
    for (int o = 0; o < octaves; ++o) {
        double s = magnitudes[o][0] + 0.0;
        for (int k = 1; k < pitchClasses; ++k) s = s + magnitudes[o][k];
        means[o] = s * oneTwelfth;
    }
}

} // namespace FeatureMath
