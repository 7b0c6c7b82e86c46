#include "engine/ConstantQTransform.h"

#include "engine/OctaveLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Cqt {

ConstantQTransform::ConstantQTransform()
    : mKernelSpectrum(frameLength),
      mSpectralKernels(makeSpectralKernels()),
      mKernelBins(makeKernelBins()),
      mWindow(frameLength) {
    for (AlignedArray<Complex>& k : mTemporalKernels) k.resize(frameLength);
    fillAnalysisWindow(mWindow.data());
    for (int32_t o = 0; o < octaveCount; ++o) {
        mHopSizes[o] = hopSize(o);
        mOctaves[o].setSource(&mInputStage.octaveBuffers[o]);
    }
}

void ConstantQTransform::computeBinFrequencies() noexcept {
    for (int32_t o = 0; o < octaveCount; ++o)
        for (int32_t b = 0; b < binsPerOctave; ++b) mBinFrequencies[o][b] = binFrequency(mTuning, o, b);
    tuningInForce.store(mTuning);
}

void ConstantQTransform::initialise(double sampleRate, int32_t blockLength) {
    // The stage clamps L itself; clamping here first keeps L + 512 from
    // overflowing for an absurd host block size.
    mInputStage.initialise(sampleRate, blockLength, clampBlockLength(blockLength) + frameLength);
    mBaseRate = mInputStage.baseRate;
    mOctaveShift = mInputStage.octaveShift;
    for (int32_t o = 0; o < octaveCount; ++o) {
        const int32_t ring = o - mOctaveShift;
        mOctaveRates[o] = mBaseRate / std::pow(2.0, ring);
        mOctaves[o].setSource(ring >= 0 ? &mInputStage.octaveBuffers[ring] : nullptr);
        // A hop spans the same time in every ring: 512 samples of ring 0.
        // An octave with no ring gets the same period (its results are 0).
        const int32_t timed = std::max(ring, int32_t{0});
        mHopPeriodsMs[o] = mHopSizes[timed] / (mBaseRate / std::pow(2.0, timed)) * 1000.0;
    }
    // The next block rebuilds the kernels for the new rate.
    mKernelsDirty.exchange(true);
}

void ConstantQTransform::designKernels() noexcept {
    // The first analysed octave and its ring's rate (ring 0); with no
    // octave analysed every kernel is zero and every list empty.
    const int32_t first = mOctaveShift;
    const bool anyOctave = first >= 0 && first < octaveCount;
    const double r = anyOctave ? mOctaveRates[first] : 0.0;
    // Temporal kernels: (w[k] / 512) e^{+2 pi i k f / r}, the conjugate of
    // (w[k] / 512) e^{i phi} with phi = -2 pi k f / r.
    for (int32_t b = 0; b < binsPerOctave; ++b) {
        const double ratio = anyOctave ? mBinFrequencies[first][b] / r : 0.0;
        // Before the first initialise() the rate is 0: a zero kernel and an
        // empty list rather than NaNs.
        const bool usable = r > 0.0 && std::isfinite(ratio);
        kernelFits[b] = usable;
        Complex* temporal = mTemporalKernels[b].data();
        for (int32_t k = 0; k < frameLength; ++k) {
            const double phi = (k * (-2.0 * std::numbers::pi)) * ratio;
            const double a = mWindow[k] * (1.0 / 512.0);
            temporal[k] = usable ? Complex{a * std::cos(phi), -a * std::sin(phi)} : Complex{};
        }
    }
    // Spectral kernels: the lower half of each temporal kernel's transform.
    // A kernel significant at position 0 or in the upper half reaches
    // beyond the ring's Nyquist frequency (or below zero frequency), where
    // the real spectrum it multiplies holds mirror images: not analysed.
    for (int32_t b = 0; b < binsPerOctave; ++b) {
        mKernelFft.forward(reinterpret_cast<const double*>(mTemporalKernels[b].data()),
                          reinterpret_cast<double*>(mKernelSpectrum.data()));
        for (int32_t j = 0; j < spectrumLength; ++j) mSpectralKernels[b][j] = mKernelSpectrum[j];
        bool fits = kernelFits[b] && std::hypot(mKernelSpectrum[0].re, mKernelSpectrum[0].im) <= kernelThreshold;
        for (int32_t j = spectrumLength; j < frameLength && fits; ++j)
            fits = std::hypot(mKernelSpectrum[j].re, mKernelSpectrum[j].im) <= kernelThreshold;
        kernelFits[b] = fits;
    }
    // Bin lists; clear() keeps the reserved storage, so nothing allocates.
    for (int32_t b = 0; b < binsPerOctave; ++b) {
        std::vector<int32_t>& list = mKernelBins[b];
        list.clear();
        if (!kernelFits[b]) continue;
        for (int32_t j = 0; j < spectrumLength; ++j) {
            const Complex k = mSpectralKernels[b][j];
            if (std::hypot(k.re, k.im) > kernelThreshold) list.push_back(j);
        }
    }
}

void ConstantQTransform::recalculateKernels() noexcept {
    designKernels();
    bool allInstalled = true;
    for (OctaveTransform& unit : mOctaves)
        if (!unit.setKernels(mSpectralKernels, mKernelBins)) allInstalled = false;
    // A unit still busy with its spare set keeps the previous complete set
    // for now; the next block rebuilds and tries again.
    if (!allInstalled) mKernelsDirty.exchange(true);
}

bool ConstantQTransform::analyses(int32_t octave, int32_t bin) const noexcept {
    return octave >= mOctaveShift && octave < octaveCount && bin >= 0 && bin < binsPerOctave && kernelFits[bin];
}

bool ConstantQTransform::processBlock(const double* samples, int32_t count) noexcept {
    bool rebuilt = false;
    // Acquire: a writer raises the flag after its table is complete, so the
    // rebuild sees that table.
    if (mKernelsDirty.load(std::memory_order_acquire) && mKernelsDirty.exchange(false)) {
        // The value is the one stored before the request was flagged (or a
        // later one).
        if (tuningRequested.exchange(false)) {
            const double applied = requestedTuning.load();
            mTuning = applied;
            computeBinFrequencies();
            // A request that came in meanwhile may have been compared with
            // the value in force before this one: have it applied next block.
            if (requestedTuning.load() != applied) {
                tuningRequested.store(true);
                mKernelsDirty.exchange(true);
            }
        }
        recalculateKernels();
        rebuildCount.fetch_add(1, std::memory_order_relaxed);
        rebuilt = true;
    }
    mInputStage.process(samples, count);
    return rebuilt;
}

void ConstantQTransform::setTuning(double hz) noexcept {
    if (!(std::isfinite(hz) && hz > 0.0)) return;
    const double previous = requestedTuning.exchange(hz);
    // While a request waits, the audio thread will read requestedTuning
    // after this exchange; otherwise the value in force is what counts.
    const bool waiting = tuningRequested.load();
    if (waiting ? previous == hz : tuningInForce.load() == hz) return;
    tuningRequested.store(true);
    mKernelsDirty.exchange(true);
}

} // namespace Cqt
