#pragma once
// A bin's frequency from the phase advance of its complex constant-Q value
// between two frames `lag` samples apart (both read at once from the same
// octave history, so the distance is exact).
//
// For a steady partial at f cycles per sample, the value of the frame that
// ends lag samples earlier is the newer one turned back by 2 pi f lag, so
//     newer x conj(older) = |.| e^{i 2 pi f lag}.
// The advance expected at the bin's nominal frequency f0 is subtracted and
// the rest wrapped into (-pi, pi]; f = f0 + rest / (2 pi lag). The result is
// unambiguous while |f - f0| < 1 / (2 lag): with lag 16 that covers more
// than half a semitone up to 0.39 cycles per sample, above every bin's
// nominal frequency over its octave's rate at the supported rates and
// tunings (0.16 to 0.38).
//
// A measurement counts only where it can be trusted: the bin well above the
// other bins of its octave (a partial, not noise), the best placed of the
// bins that see the partial (not a kernel's skirt), and the two frames'
// magnitudes alike (a steady partial, not an onset or a beat between two
// partials).
// Pure functions; allocation-free; any thread.

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>

namespace Analysis {

// Samples between the two frames, in the octave's own samples.
inline constexpr int phaseLag = 16;

// Deviation in cents of the frequency measured from the pair, relative to
// nominalCycles (the bin's equal-tempered frequency over its octave's rate).
inline double centsFromPhaseAdvance(double newerRe, double newerIm, double olderRe, double olderIm, int lag,
                                    double nominalCycles) noexcept {
    if (!(nominalCycles > 0.0) || lag <= 0) return std::numeric_limits<double>::quiet_NaN();
    const double advanceRe = newerRe * olderRe + newerIm * olderIm;
    const double advanceIm = newerIm * olderRe - newerRe * olderIm;
    const double measured = std::atan2(advanceIm, advanceRe);
    const double expected = 2.0 * std::numbers::pi * nominalCycles * lag;
    const double rest = std::remainder(measured - expected, 2.0 * std::numbers::pi);
    const double cycles = nominalCycles + rest / (2.0 * std::numbers::pi * lag);
    if (!(cycles > 0.0)) return std::numeric_limits<double>::quiet_NaN();
    return 1200.0 * std::log2(cycles / nominalCycles);
}

// One octave's frame pair, as the analyser's twelve bins and the twelve of
// the set a quarter tone above them (OffsetBins): both frames' values
// (re, im pairs) and each set's nominal cycles per sample.
struct OctavePair {
    double newer[12][2];
    double older[12][2];
    double newerUp[12][2];
    double olderUp[12][2];
    double nominalCycles[12];
    double nominalCyclesUp[12];
};

// |re + i im| of a bin's value, as the analyser's own magnitudes (no
// hypot: the values lie far from overflow, and it costs several times as
// much).
inline double magnitudeOf(const double (&value)[2]) noexcept {
    return std::sqrt(value[0] * value[0] + value[1] * value[1]);
}

// The bins of the 24 (analyser and quarter-tone bins interleaved: grid bin
// g is analyser bin g / 2, or the quarter-tone bin above it when g is odd)
// that octaveDeviations measures, from the newer frame alone: bit g set
// where grid bin g stands 20 dB over the median of the octave's analyser
// bins and is a local maximum of the grid. The older frame counts only at
// these bins, so a pair may analyse it for them alone, and not at all
// where none is set. magnitude: each grid bin's newer magnitude.
inline uint32_t measurableBins(const OctavePair& p, double (&magnitude)[24]) noexcept {
    double sorted[12];
    for (int b = 0; b < 12; ++b) {
        magnitude[2 * b] = magnitudeOf(p.newer[b]);
        magnitude[2 * b + 1] = magnitudeOf(p.newerUp[b]);
        sorted[b] = magnitude[2 * b];
    }
    // The median of the analyser's bins by insertion (no allocation).
    for (int i = 1; i < 12; ++i)
        for (int j = i; j > 0 && sorted[j - 1] > sorted[j]; --j) std::swap(sorted[j - 1], sorted[j]);
    const double median = 0.5 * (sorted[5] + sorted[6]);
    // 20 dB over the octave's median; far below any audible partial's level
    // in absolute terms (a sine of amplitude 1 gives 4.23).
    constexpr double overMedian = 10.0;
    constexpr double absoluteFloor = 1e-7;
    uint32_t measurable = 0;
    for (int g = 0; g < 24; ++g) {
        const double m = magnitude[g];
        if (!(m > absoluteFloor) || !(m >= overMedian * median)) continue;
        if ((g > 0 && magnitude[g - 1] > m) || (g < 23 && magnitude[g + 1] > m)) continue;
        measurable |= uint32_t{1} << g;
    }
    return measurable;
}

// Each analyser bin's deviation in cents from its nominal frequency, or NaN
// where nothing is measured there, and the magnitude of the bin of the grid
// that measured it (0 where nothing is): wherever the analyser's bins sit,
// that bin lies within a quarter of a semitone of the partial and sees it
// well. The 24 bins (analyser and quarter-tone bins interleaved) are read
// as one grid: a partial is measured only by the bin that sees it best, a
// local maximum of that grid within a quarter tone or so of its centre, and
// its deviation goes to the analyser bin nearest to the frequency measured.
// A bin near a null of its kernel therefore never reports what its skirt
// happens to hold, and a partial a quarter tone off is seen at full
// strength by a bin centred on it.
// magnitude and measurable: from measurableBins(p); the older values are
// read only where measurable has a bit set.
inline void octaveDeviations(const OctavePair& p, int lag, const double (&magnitude)[24], uint32_t measurable,
                             double (&cents)[12], double (&levels)[12]) noexcept {
    constexpr double steadyRatio = 0.8;
    // A partial nearer another bin of the grid than its own centre is that
    // bin's to measure; a little slack for a partial midway.
    constexpr double widestCents = 35.0;
    double(&strength)[12] = levels;
    for (int b = 0; b < 12; ++b) {
        cents[b] = std::numeric_limits<double>::quiet_NaN();
        strength[b] = 0.0;
    }
    for (int g = 0; g < 24; ++g) {
        if (!(measurable >> g & 1u)) continue;
        const double m = magnitude[g];
        const int b = g / 2;
        const bool up = (g & 1) != 0;
        const double(&newer)[2] = up ? p.newerUp[b] : p.newer[b];
        const double(&older)[2] = up ? p.olderUp[b] : p.older[b];
        const double mOld = magnitudeOf(older);
        if (!(mOld >= steadyRatio * m) || !(m >= steadyRatio * mOld)) continue;
        const double nominal = up ? p.nominalCyclesUp[b] : p.nominalCycles[b];
        const double c = centsFromPhaseAdvance(newer[0], newer[1], older[0], older[1], lag, nominal);
        if (!(std::fabs(c) <= widestCents) || !(p.nominalCycles[b] > 0.0)) continue;
        // Relative to analyser bin b, then to the nearest analyser bin (the
        // top bin keeps what lies above it: the next octave is another row).
        double d = 1200.0 * std::log2(nominal / p.nominalCycles[b]) + c;
        int target = b;
        if (d > 50.0 && b + 1 < 12) {
            target = b + 1;
            d -= 100.0;
        }
        if (m > strength[target]) {
            strength[target] = m;
            cents[target] = d;
        }
    }
}

// The cents alone, every value of the pair read.
inline void octaveDeviations(const OctavePair& p, int lag, double (&cents)[12]) noexcept {
    double magnitude[24];
    double levels[12];
    const uint32_t measurable = measurableBins(p, magnitude);
    octaveDeviations(p, lag, magnitude, measurable, cents, levels);
}

// How strongly a bin's kernel sees a steady partial `cents` away from the
// bin's centre (1 at the centre): the transform of the frame is weighted by
// the Hann window twice (frame and kernel), so the response is that of a
// cos^4 window of the frame's 512 samples, Delta = 512 nominalCycles
// (2^(cents/1200) - 1) transform bins off its peak. Kept above 0.005 so
// that a partial near the response's first null is not blown up beyond its
// true level.
inline double kernelResponse(double cents, double nominalCycles) noexcept {
    const auto sinc = [](double x) { return std::fabs(x) < 1e-9 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x); };
    const double delta = 512.0 * nominalCycles * (std::exp2(cents / 1200.0) - 1.0);
    const double w = (0.375 * sinc(delta) + 0.25 * (sinc(delta - 1.0) + sinc(delta + 1.0)) +
                      0.0625 * (sinc(delta - 2.0) + sinc(delta + 2.0))) /
                     0.375;
    const double r = std::fabs(w);
    return r > 0.005 ? (r < 1.0 ? r : 1.0) : 0.005;
}

} // namespace Analysis
