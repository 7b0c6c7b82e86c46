#include "analysis/NoteDecomposition.h"

namespace Analysis {

namespace {

// Partials 1..8 of a note: distance in semitones and level relative to the
// fundamental as the kernels see it. The fifth and seventh harmonics lie 14
// and 31 cents below their equal-tempered notes, where the narrow kernels
// see little of them. The levels lie below what most instruments' partials
// reach: a pattern that claims too much of an octave or a twelfth above
// takes a chord's own fifth or seventh, which sits there, for a partial.
struct Partial {
    int semitones;
    double level;
};
constexpr Partial partials[] = {
    {0, 1.0}, {12, 0.5}, {19, 0.3}, {24, 0.4}, {28, 0.15}, {31, 0.25}, {34, 0.05}, {36, 0.2},
};
// More change little once the strong notes have taken their partials.
constexpr int iterations = 12;
constexpr double belowPeak = 1e-3;  // bins more than 60 dB down count as silent
constexpr double tiny = 1e-12;
constexpr double dropped = 3e-3;

} // namespace

void NoteDecomposition::analyse(const double (&m)[noteCount], const double* weights) noexcept {
    double peak = 0.0;
    for (double x : m)
        if (x > peak) peak = x;  // NaN never wins
    largest = 0.0;
    for (double& a : activation) a = 0.0;
    if (!(peak > 0.0)) return;

    // The frame scaled to its peak, the silent bins (and NaN) at zero.
    double y[noteCount];
    double w[noteCount];
    for (int n = 0; n < noteCount; ++n) {
        y[n] = m[n] > peak * belowPeak ? m[n] / peak : 0.0;
        w[n] = weights ? weights[n] : 1.0;
    }
    // Each candidate's weight over its partials (the update's denominator),
    // and its start: how much of its pattern the frame holds.
    double norm[candidateCount];
    for (int c = 0; c < candidateCount; ++c) {
        double total = 0.0, held = 0.0;
        for (const Partial& p : partials) {
            const int k = c + p.semitones;
            if (k >= noteCount) break;
            total += p.level * w[k];
            held += p.level * w[k] * y[k];
        }
        norm[c] = total > tiny ? total : tiny;
        activation[c] = held / norm[c];
    }

    double model[noteCount];
    double ratio[noteCount];
    for (int it = 0; it < iterations; ++it) {
        for (double& x : model) x = tiny;
        for (int c = 0; c < candidateCount; ++c) {
            const double a = activation[c];
            if (!(a > 0.0)) continue;
            for (const Partial& p : partials) {
                const int k = c + p.semitones;
                if (k >= noteCount) break;
                model[k] += p.level * a;
            }
        }
        for (int n = 0; n < noteCount; ++n) ratio[n] = w[n] * y[n] / model[n];
        for (int c = 0; c < candidateCount; ++c) {
            if (!(activation[c] > 0.0)) continue;
            double s = 0.0;
            for (const Partial& p : partials) {
                const int k = c + p.semitones;
                if (k >= noteCount) break;
                s += p.level * ratio[k];
            }
            const double a = activation[c] * s / norm[c];
            // A note this far below the peak stays out: it no longer costs
            // the updates anything.
            activation[c] = a >= dropped ? a : 0.0;
        }
    }
    for (double& a : activation) {
        a *= peak;
        if (a > largest) largest = a;
    }
}

} // namespace Analysis
