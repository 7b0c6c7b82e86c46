#include "analysis/NoteDecomposition.h"

#include <array>
#include <cstddef>
#include <iterator>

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
// From the last frame's activations a few steps follow the sound's change.
constexpr int warmIterations = 4;
// A note the last frame left out starts this far below its cold start, so
// that a note that came in without an onset still grows, while an upper
// partial the last frame gave to its note is not handed back to it.
constexpr double reseed = 0.1;
constexpr double belowPeak = 1e-3;  // bins more than 60 dB down count as silent
constexpr double tiny = 1e-12;
constexpr double dropped = 3e-3;
// A bin's fill below this is taken as this much, so that no note's pattern
// vanishes from a bin altogether.
constexpr double leastFill = 1e-3;

constexpr int reach = 36;  // the highest partial's distance
static_assert(partials[std::size(partials) - 1].semitones == reach, "partials in rising order");
static_assert(std::size(partials) == 8, "the unrolled sums below name each partial");
constexpr Partial p0 = partials[0], p1 = partials[1], p2 = partials[2], p3 = partials[3];
constexpr Partial p4 = partials[4], p5 = partials[5], p6 = partials[6], p7 = partials[7];

// Sums over the eight partials, lowest first (the order the results keep):
// over: a note's pattern read from the bins above it, v[semitones];
// under: what the notes below add to the bin at v through their partials,
// v[-semitones].
inline double overPartials(const double* v) noexcept {
    return 0.0 + p0.level * v[p0.semitones] + p1.level * v[p1.semitones] + p2.level * v[p2.semitones] +
           p3.level * v[p3.semitones] + p4.level * v[p4.semitones] + p5.level * v[p5.semitones] +
           p6.level * v[p6.semitones] + p7.level * v[p7.semitones];
}
inline double underPartials(const double* v) noexcept {
    return 0.0 + p0.level * v[-p0.semitones] + p1.level * v[-p1.semitones] + p2.level * v[-p2.semitones] +
           p3.level * v[-p3.semitones] + p4.level * v[-p4.semitones] + p5.level * v[-p5.semitones] +
           p6.level * v[-p6.semitones] + p7.level * v[-p7.semitones];
}

// Each candidate's weight over its partials while every bin counts alike
// (every job outside an onset): the sum the general loop in analyse()
// makes with weights of 1, the same to the bit, made once by the compiler.
constexpr std::array<double, NoteDecomposition::candidateCount> evenNorms = [] {
    std::array<double, NoteDecomposition::candidateCount> norms{};
    for (int c = 0; c < NoteDecomposition::candidateCount; ++c) {
        double total = 0.0;
        for (const Partial& p : partials) {
            if (c + p.semitones >= noteCount) break;
            total += p.level * 1.0;
        }
        norms[static_cast<std::size_t>(c)] = total > tiny ? total : tiny;
    }
    return norms;
}();

} // namespace

void NoteDecomposition::analyse(const double (&m)[noteCount], const double* weights, bool warm,
                                const Onset* onset) noexcept {
    double peak = 0.0;
    for (double x : m)
        if (x > peak) peak = x;  // NaN never wins
    warm = warm && mHasPrevious && !onset;
    mHasPrevious = false;
    largest = 0.0;
    for (double& l : oldLevel) l = 0.0;
    if (!(peak > 0.0)) {
        for (double& a : activation) a = 0.0;
        return;
    }

    // The frame scaled to its peak, the silent bins (and NaN) at zero, and
    // zero beyond the last bin.
    double y[noteCount + reach] = {};
    double w[noteCount];
    // With an onset, each bin's fill, and the frame before it on y's scale.
    double fill[noteCount];
    double old[noteCount];
    for (int n = 0; n < noteCount; ++n) {
        y[n] = m[n] > peak * belowPeak ? m[n] / peak : 0.0;
        w[n] = weights ? weights[n] : 1.0;
        if (onset) {
            const double f = onset->fill[n];
            fill[n] = f > leastFill ? (f < 1.0 ? f : 1.0) : leastFill;  // NaN: least
            const double b = onset->before[n];
            old[n] = b > peak * belowPeak ? b / peak : 0.0;
        }
    }
    // The old sound of each octave starts at the most it may be, the share
    // of the octave's frame that does not hold the new sound.
    double oldMost[octaveCount] = {};
    double oldNorm[octaveCount] = {};
    if (onset)
        for (int o = 0; o < octaveCount; ++o) {
            double total = 0.0;
            for (int b = 0; b < binsPerOctave; ++b) total += old[noteOf(o, b)] * w[noteOf(o, b)];
            oldNorm[o] = total;
            double most = 0.0;
            for (int b = 0; b < binsPerOctave; ++b) most += 1.0 - fill[noteOf(o, b)];
            oldMost[o] = total > tiny ? most / binsPerOctave : 0.0;
            oldLevel[o] = oldMost[o];
        }
    // Each candidate's weight over its partials (the update's denominator),
    // and its start: how much of its pattern the frame holds.
    double norm[candidateCount];
    if (!weights && !onset)
        // Every bin alike: the weights over the partials are fixed, and the
        // frame's share of each pattern is a sum over the padded frame, as in
        // the updates below (a partial beyond the last bin adds an exact zero
        // where the general loop stops), so the compiler vectorises it.
        for (int c = 0; c < candidateCount; ++c) {
            const double* yc = y + c;
            const double held = overPartials(yc);
            norm[c] = evenNorms[static_cast<std::size_t>(c)];
            const double cold = held / norm[c];
            const double last = activation[c] / peak;
            activation[c] = !warm ? cold : last > 0.0 ? last : reseed * cold;
        }
    else
        for (int c = 0; c < candidateCount; ++c) {
            double total = 0.0, held = 0.0, shown = 0.0;
            for (const Partial& p : partials) {
                const int k = c + p.semitones;
                if (k >= noteCount) break;
                total += p.level * w[k];
                held += p.level * w[k] * y[k];
                if (onset) shown += p.level * w[k] * fill[k];
            }
            norm[c] = total > tiny ? total : tiny;
            const double cold = held / norm[c];
            // With an onset the update weighs each bin by the note's share in it.
            if (onset) norm[c] = shown > tiny ? shown : tiny;
            const double last = activation[c] / peak;
            activation[c] = !warm ? cold : last > 0.0 ? last : reseed * cold;
        }

    // The updates read dense arrays padded with zeros, so each loop runs
    // over all bins without bounds or activity tests and the compiler
    // vectorises it. The sums keep the order of adding one note at a time,
    // lowest first, and a silent note or bin adds an exact zero, so the
    // results are the same to the bit as the loops over sounding notes only.
    double padded[reach + noteCount] = {};  // padded[reach + c]: activation of note c
    double model[noteCount];
    double ratio[noteCount + reach] = {};   // zero beyond the last bin
    const int steps = warm ? warmIterations : iterations;
    for (int it = 0; it < steps; ++it) {
        for (int c = 0; c < candidateCount; ++c) padded[reach + c] = activation[c];
        // Highest partial first: the order in which the notes' shares
        // arrive when they are added note by note, lowest note first.
        const double* a = padded + reach;
        if (onset) {
            // The new notes at their share of each frame, beside the old
            // sound; each octave's old level follows its own update, capped.
            // Octave by octave (the octave numbers fall as the notes rise),
            // each note's pattern summed lowest partial first, unrolled so
            // that the compiler vectorises it like the loops below.
            for (int i = 0; i < octaveCount; ++i) {
                const double oldShare = oldLevel[octaveCount - 1 - i];
                for (int k = i * binsPerOctave; k < (i + 1) * binsPerOctave; ++k) {
                    const double pattern = underPartials(a + k);
                    model[k] = tiny + fill[k] * pattern + oldShare * old[k];
                }
            }
            for (int o = 0; o < octaveCount; ++o) {
                if (!(oldMost[o] > 0.0)) continue;
                double s = 0.0;
                for (int b = 0; b < binsPerOctave; ++b) {
                    const int k = noteOf(o, b);
                    s += old[k] * w[k] * y[k] / model[k];
                }
                const double next = oldLevel[o] * s / oldNorm[o];
                oldLevel[o] = next < oldMost[o] ? next : oldMost[o];
            }
            for (int n = 0; n < noteCount; ++n) ratio[n] = fill[n] * w[n] * y[n] / model[n];
        } else {
            for (int k = 0; k < noteCount; ++k)
                model[k] = tiny + p7.level * a[k - p7.semitones] + p6.level * a[k - p6.semitones] +
                           p5.level * a[k - p5.semitones] + p4.level * a[k - p4.semitones] +
                           p3.level * a[k - p3.semitones] + p2.level * a[k - p2.semitones] +
                           p1.level * a[k - p1.semitones] + p0.level * a[k - p0.semitones];
            for (int n = 0; n < noteCount; ++n) ratio[n] = w[n] * y[n] / model[n];
        }
        for (int c = 0; c < candidateCount; ++c) {
            const double* r = ratio + c;
            const double s = overPartials(r);
            const double next = activation[c] * s / norm[c];
            // A note this far below the peak stays out (a dropped note's
            // update multiplies zero).
            activation[c] = next >= dropped ? next : 0.0;
        }
    }
    for (double& a : activation) {
        a *= peak;
        if (a > largest) largest = a;
    }
    mHasPrevious = true;
}

} // namespace Analysis
