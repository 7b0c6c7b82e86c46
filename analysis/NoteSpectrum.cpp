#include "analysis/NoteSpectrum.h"

#include "analysis/MedianOfTwelve.h"

#include <cmath>

namespace Analysis {

namespace {

// Upper partials 2..8: distance in semitones and the share of the lower
// note's magnitude taken away there. The shares lie above 1/k, the level of
// a partial falling like a sawtooth's, and below what most instruments'
// strongest partials reach relative to the fundamental.
struct Partial {
    int semitones;
    double share;
    bool inharmonic;  // off equal temperament by more than a cent or so
};
constexpr Partial partials[] = {
    {12, 0.6, false}, {19, 0.45, true}, {24, 0.35, false}, {28, 0.3, true},
    {31, 0.25, true}, {34, 0.2, true},  {36, 0.15, false},
};

constexpr double overMedian = 10.0;
constexpr double belowPeak = 1e-3;  // 60 dB
constexpr double absoluteFloor = 1e-7;
constexpr double skirtShare = 0.25;
constexpr double bassShare = 0.2;

} // namespace

void NoteSpectrum::analyse(const double (&m)[noteCount], const NoteSpectrum* floorsFrom) noexcept {
    for (int n = 0; n < noteCount; ++n) magnitudes[n] = m[n];
    peak = 0.0;
    for (double x : m)
        if (x > peak) peak = x;  // NaN never wins

    double(&median)[octaveCount] = octaveMedian;
    for (int o = 0; o < octaveCount; ++o) {
        if (floorsFrom) {
            median[o] = floorsFrom->octaveMedian[o];
            continue;
        }
        // NaN and negative values count as 0, so the median is exact.
        double levels[binsPerOctave];
        for (int b = 0; b < binsPerOctave; ++b) {
            const double x = m[noteOf(o, b)];
            levels[b] = x > 0.0 ? x : 0.0;
        }
        median[o] = medianOfTwelve(levels);
    }

    const double floor = peak * belowPeak > absoluteFloor ? peak * belowPeak : absoluteFloor;
    for (int n = 0; n < noteCount; ++n) {
        const double x = m[n];
        const double left = n > 0 ? m[n - 1] : 0.0;
        const double right = n + 1 < noteCount ? m[n + 1] : 0.0;
        const double neighbour = left > right ? left : right;
        salient[n] = x > floor && x >= overMedian * median[octaveOf(n)] && !(x < skirtShare * neighbour);
        residual[n] = salient[n] ? x : 0.0;
        inharmonicPartial[n] = false;
    }

    // The flags come from the notes that are no partial of a lower note
    // themselves: every partial taken away, lowest note first.
    double fundamentals[noteCount];
    for (int n = 0; n < noteCount; ++n) fundamentals[n] = residual[n];
    for (int n = 0; n < noteCount; ++n) {
        const double r = fundamentals[n];
        if (!(r > 0.0)) continue;
        for (const Partial& p : partials) {
            const int k = n + p.semitones;
            if (k >= noteCount) break;
            // A semitone either way: the lower note's peak may sit in the
            // neighbouring bin when the input lies near a quarter tone off.
            // Its level says little: the kernels hardly see a partial that
            // far from their centre, so the partial may look the stronger.
            if (p.inharmonic)
                for (int d = -1; d <= 1; ++d)
                    if (k + d < noteCount && salient[k + d]) inharmonicPartial[k + d] = true;
            const double left = fundamentals[k] - p.share * r;
            fundamentals[k] = left > 0.0 ? left : 0.0;
        }
    }

    if (floorsFrom) return;

    // Lowest first: a note's partials are taken from what its own lower
    // notes left of it.
    for (int n = 0; n < noteCount; ++n) {
        const double r = residual[n];
        if (!(r > 0.0)) continue;
        for (const Partial& p : partials) {
            const int k = n + p.semitones;
            if (k >= noteCount) break;
            // Octave partials stay: they add to their note's own pitch class,
            // and in the higher octaves, whose frames are short, they bring a
            // new chord's pitch classes in long before the low octaves'
            // frames have taken in its fundamentals.
            if (!p.inharmonic) continue;
            const double left = residual[k] - p.share * r;
            residual[k] = left > 0.0 ? left : 0.0;
        }
    }

    double largest = 0.0;
    for (double r : residual)
        if (r > largest) largest = r;
    bassNote = -1;
    for (int n = 0; n < noteCount && largest > 0.0; ++n)
        if (residual[n] >= bassShare * largest) {
            bassNote = n;
            break;
        }
}

void NoteSpectrum::chroma(double (&out)[pitchClassCount]) const noexcept {
    for (double& c : out) c = 0.0;
    constexpr int lowest = 12;   // C2
    constexpr int highest = 96;  // up to B8
    // The octaves below C5 weigh 1/sqrt(2) as much per octave down: their
    // frames are twice as long each (0.37 s for C4..B4), so they still hold
    // the last chord well after the higher octaves hold the new one; more
    // would lose a low chord's own notes (its seventh) to the partials of
    // the others.
    for (int n = lowest; n < highest; ++n)
        if (residual[n] > 0.0) {
            const int below = 4 - n / binsPerOctave;  // octaves below C5 (note 48)
            const double weight = below > 0 ? std::exp2(-0.5 * below) : 1.0;
            out[n % pitchClassCount] += weight * std::sqrt(residual[n]);
        }
}

} // namespace Analysis
