#pragma once
// The shapes shared by kernel design and the octave units: one spectral
// kernel per semitone of an octave, and for each the ascending list of
// spectrum positions where it is significant. Both are sized completely at
// construction (every list reserves room for all 256 positions), so a
// rebuild or a copy never allocates on the audio thread.

#include "engine/AlignedArray.h"
#include "engine/Complex.h"
#include "engine/Constants.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace Cqt {

// spectralKernels[b][j], j = 0..255: kernel of bin b at spectrum position j.
using SpectralKernels = std::array<AlignedArray<Complex>, binsPerOctave>;
// kernelBins[b]: positions j with |spectralKernels[b][j]| above kernelThreshold.
using KernelBins = std::array<std::vector<int32_t>, binsPerOctave>;

// Absolute, not relative to a kernel's peak (about 0.5).
inline constexpr double kernelThreshold = 0.0001;

// Set-up: twelve zero kernels of spectrumLength values each.
inline SpectralKernels makeSpectralKernels() {
    SpectralKernels kernels;
    for (AlignedArray<Complex>& k : kernels) k.resize(spectrumLength);
    return kernels;
}

// Set-up: twelve empty lists with room for every position.
inline KernelBins makeKernelBins() {
    KernelBins bins;
    for (std::vector<int32_t>& list : bins) list.reserve(spectrumLength);
    return bins;
}

// Set-up: the analysis window, a Hann window whose cosine has a period of
// 511 samples, so w[0] = w[511] = 0, w[n] = w[511 - n] and the sum is 255.5.
inline void fillAnalysisWindow(double* window) noexcept {
    for (int32_t n = 0; n < frameLength; ++n)
        window[n] = (1.0 - std::cos(n * (2.0 * std::numbers::pi) / 511.0)) * 0.5;
}

} // namespace Cqt
