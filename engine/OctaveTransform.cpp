#include "engine/OctaveTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Cqt {

OctaveTransform::OctaveTransform()
    : window(frameLength),
      spectralKernels{makeSpectralKernels(), makeSpectralKernels()},
      kernelBins{makeKernelBins(), makeKernelBins()},
      spectrumScale(1.0 / std::sqrt(512.0)),
      frame(frameLength),
      spectrum(spectrumLength),
      mResults(binsPerOctave) {
    fillAnalysisWindow(window.data());
    for (PackedKernels& packed : packedKernels) {
        packed.taps.resize(static_cast<std::size_t>(binsPerOctave) * spectrumLength);
        packed.tapPositions.assign(static_cast<std::size_t>(binsPerOctave) * spectrumLength, 0);
    }
}

bool OctaveTransform::setKernels(const SpectralKernels& kernels, const KernelBins& bins) noexcept {
    // Only this thread stores publishedSet, so its own last store is current.
    const int32_t next = 1 - publishedSet.load(std::memory_order_relaxed);
    // seq_cst pairs with compute()'s announce-then-recheck: either this load
    // sees the announcement, or that computation's re-check sees the latest
    // publication and moves off the set written here. Acquire also orders
    // a finished computation's reads before the writes below.
    if (readingSet.load(std::memory_order_seq_cst) == next) return false;

    for (int32_t b = 0; b < binsPerOctave; ++b) {
        AlignedArray<Complex>& dst = spectralKernels[next][b];
        const AlignedArray<Complex>& src = kernels[b];
        const std::size_t n = std::min(src.size(), dst.size());
        for (std::size_t j = 0; j < n; ++j) dst[j] = src[j];
        for (std::size_t j = n; j < dst.size(); ++j) dst[j] = Complex{};

        std::vector<int32_t>& list = kernelBins[next][b];
        list.clear();  // keeps the reserved storage
        for (const int32_t j : bins[b])
            if (j >= 0 && j < spectrumLength && list.size() < list.capacity()) list.push_back(j);
    }
    PackedKernels& packed = packedKernels[next];
    int32_t t = 0;
    for (int32_t b = 0; b < binsPerOctave; ++b) {
        packed.first[b] = t;
        for (const int32_t j : kernelBins[next][b]) {
            packed.taps[t] = spectralKernels[next][b][j];
            packed.tapPositions[static_cast<std::size_t>(t)] = j;
            ++t;
        }
    }
    packed.first[binsPerOctave] = t;
    // Release: a computation that reads this index also sees the set above.
    // seq_cst so that it is ordered with the check above in the single total
    // order that compute()'s announce and re-check take part in.
    publishedSet.store(next, std::memory_order_seq_cst);
    return true;
}

void OctaveTransform::computeSpectrum(ScheduleElement element) noexcept {
    if (mSource == nullptr) return;
    // back = delay + 511, kept inside int32 whatever the element holds.
    const int64_t back = std::clamp<int64_t>(int64_t{element.delay} + (frameLength - 1), 0,
                                             std::numeric_limits<int32_t>::max());
    mSource->read(frame.data(), static_cast<int32_t>(back), frameLength);
    // Through restrict-qualified locals, so these element-wise products (the
    // same ones, one rounding each) compile to vector code: the members'
    // arrays could otherwise alias each other and the scale.
    {
        double* __restrict samples = frame.data();
        const double* __restrict weights = window.data();
        for (int32_t k = 0; k < frameLength; ++k) samples[k] = weights[k] * samples[k];
    }

    double* packed = reinterpret_cast<double*>(spectrum.data());
    fft.forward(frame.data(), packed);
    {
        double* __restrict values = packed;
        const double scale = spectrumScale;
        for (int32_t i = 0; i < frameLength; ++i) values[i] *= scale;
    }
}

void OctaveTransform::compute(ScheduleElement element) noexcept {
    if (mSource == nullptr) {
        mResults.fill(Complex{});
        return;
    }
    computeSpectrum(element);

    // Announce the set, then make sure it is still the published one; if a
    // publication slipped in between, the announcement may have come too
    // late to stop that writer, so start over with the new index.
    int32_t set = publishedSet.load(std::memory_order_seq_cst);
    for (;;) {
        readingSet.store(set, std::memory_order_seq_cst);
        const int32_t now = publishedSet.load(std::memory_order_seq_cst);
        if (now == set) break;
        set = now;
    }

    const PackedKernels& kernelsInUse = packedKernels[set];
    const Complex* taps = kernelsInUse.taps.data();
    const int32_t* positions = kernelsInUse.tapPositions.data();
    for (int32_t b = 0; b < binsPerOctave; ++b) {
        double re = 0.0, im = 0.0;
        for (int32_t t = kernelsInUse.first[b]; t < kernelsInUse.first[b + 1]; ++t) {
            const Complex s = spectrum[positions[t]];
            const Complex k = taps[t];
            re += s.re * k.re - s.im * k.im;
            im += s.re * k.im + s.im * k.re;
        }
        mResults[b] = Complex{re, im};
    }
    // Release: the reads above happen before a writer that sees the set freed.
    readingSet.store(noSet, std::memory_order_release);
}

} // namespace Cqt
