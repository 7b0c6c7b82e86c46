#pragma once
// Twelve more constant-Q bins per octave, read from the same frame spectrum
// as the analyser's own twelve but centred a quarter tone above them.
//
// The analyser's kernels are narrow in the upper part of each octave (a
// 512-sample frame: at 0.38 cycles per sample the main lobe reaches only
// about 26 cents either way), so a partial near a quarter tone off the
// tuning in force falls close to the nulls of both neighbouring kernels.
// Those bins then hold mostly other things (the skirts of other partials,
// onsets, reverberation) and their phase advance names their own centres,
// which reads as an input tuned exactly to the tuning in force. With a
// second set of kernels half a semitone up, every partial lies within a
// quarter tone of some kernel's centre, where that kernel sees it well.
//
// Kernel design as the analyser's own: the lower half of the 512-point
// transform of (w[k] / 512) e^{+2 pi i k f / r}, w the Hann window of period
// 511, evaluated in closed form at the positions within 12 of the centre;
// the value is the sum of the frame spectrum times the kernel over those
// positions, so a bin of this set centred on an analyser bin's frequency
// gives that bin's value. design() on set-up or when the grid moves (75
// complex exponentials per bin); apply() and applyBin() allocation-free, 25
// complex multiply-adds per bin. One object per octave worker.

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace Analysis {

class OffsetBins {
public:
    static constexpr int bins = 12;
    static constexpr int taps = 25;

    // cycles[b]: each bin's centre over the octave's rate (0: no bin).
    void design(const double (&cycles)[bins]) noexcept {
        for (int b = 0; b < bins; ++b) {
            mCycles[b] = cycles[b];
            const double centre = 512.0 * cycles[b];
            mFirst[b] = static_cast<int>(std::ceil(centre)) - taps / 2;
            // The taps whose positions lie within 1..255, the ones apply() reads.
            mBegin[b] = std::clamp(1 - mFirst[b], 0, taps);
            mEnd[b] = std::clamp(256 - mFirst[b], mBegin[b], taps);
            for (int t = 0; t < taps; ++t) {
                const int j = mFirst[b] + t;
                mKernel[b][t] = (cycles[b] > 0.0 && j >= 1 && j <= 255) ? windowTransform(j - centre) / 512.0
                                                                        : std::complex<double>{};
            }
        }
    }

    // spectrum: the frame's 256 scaled spectrum values as (re, im) pairs,
    // value 0 carrying X[0] and X[256] (never read). out[b]: (re, im).
    void apply(const double* spectrum, double (&out)[bins][2]) const noexcept {
        for (int b = 0; b < bins; ++b) applyBin(b, spectrum, out[b]);
    }
    // Bin b (0..11) alone, the same sums.
    void applyBin(int b, const double* spectrum, double (&out)[2]) const noexcept {
        double re = 0.0, im = 0.0;
        for (int t = mBegin[b]; t < mEnd[b]; ++t) {
            const int j = mFirst[b] + t;
            const double sr = spectrum[2 * j], si = spectrum[2 * j + 1];
            const double kr = mKernel[b][t].real(), ki = mKernel[b][t].imag();
            re += sr * kr - si * ki;
            im += sr * ki + si * kr;
        }
        out[0] = re;
        out[1] = im;
    }

    const double (&cycles() const noexcept)[bins] { return mCycles; }

private:
    // sum over k = 0..511 of w[k] e^{-2 pi i k x / 512}.
    static std::complex<double> windowTransform(double x) noexcept {
        const double step = 2.0 * std::numbers::pi / 511.0;
        const double theta = 2.0 * std::numbers::pi * x / 512.0;
        return 0.5 * geometric(theta) - 0.25 * geometric(theta - step) - 0.25 * geometric(theta + step);
    }
    // sum over k = 0..511 of e^{-i k theta}.
    static std::complex<double> geometric(double theta) noexcept {
        const std::complex<double> z = std::polar(1.0, -theta);
        if (std::abs(1.0 - z) < 1e-12) return 512.0;
        return (1.0 - std::polar(1.0, -512.0 * theta)) / (1.0 - z);
    }

    double mCycles[bins] = {};
    int mFirst[bins] = {};
    int mBegin[bins] = {};
    int mEnd[bins] = {};
    std::complex<double> mKernel[bins][taps] = {};
};

} // namespace Analysis
