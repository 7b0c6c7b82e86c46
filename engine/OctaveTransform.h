#pragma once
// One octave unit: from the newest 512 samples of one octave buffer, the
// twelve complex constant-Q values of that octave,
//     results[b] = sum over j in kernelBins[b] of (X[j] / sqrt(512)) K_b[j],
// X being the real FFT of the Hann-windowed frame and K_b the spectral kernel
// of bin b. A sine at a bin's centre frequency with amplitude A gives
// |results[b]| = 4.2342 A. Cost per run: one 512-point real FFT, 512
// scalings and at most 24 complex multiply-adds per bin. No delay beyond the
// frame itself: the frame ends at the newest sample (delay 0).
//
// Kernel installation without waiting. The unit holds two kernel sets and
// an index of the published one. compute() announces the set it reads in
// readingSet; setKernels() (audio thread) writes only into the unpublished
// set, and only when no computation is reading that set, then publishes it.
// If a computation that started before the last publication still reads the
// unpublished set, setKernels() returns false at once and the caller retries
// later. A computation therefore sees one complete set, the audio thread
// never waits, and nothing is allocated after construction.
//
// Each set also holds its kernels packed: only the values at the listed
// positions, bin after bin, in list order. compute() reads those (about
// 2 KB in place of 12 scattered 4 KB kernels), so a run on a core whose
// cache lost the unit's data fetches few lines; the products and sums are
// the same ones in the same order, so the results are the same to the bit.

#include "engine/AlignedArray.h"
#include "engine/CircularBuffer.h"
#include "engine/Complex.h"
#include "engine/Constants.h"
#include "engine/Fft.h"
#include "engine/KernelSet.h"
#include "engine/ScheduleElement.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace Cqt {

class OctaveTransform {
public:
    // Set-up: zero kernels, empty bin lists (so every result is 0 until the
    // first installation), the window, the transform and all buffers.
    OctaveTransform();
    OctaveTransform(const OctaveTransform&) = delete;
    OctaveTransform& operator=(const OctaveTransform&) = delete;

    // Audio thread, never blocks or allocates. Copies the twelve kernels
    // (256 values each; shorter kernels are zero-padded) and the twelve bin
    // lists (positions outside 0..255 are skipped) into the unpublished set
    // and publishes it. Returns false, changing nothing, when a computation
    // is still reading that set; call again later. One caller thread only.
    bool setKernels(const SpectralKernels& kernels, const KernelBins& bins) noexcept;

    // Octave worker thread, never blocks or allocates; one run at a time per
    // unit. Analyses the 512 samples of `source` that end element.delay
    // samples before the newest one and fills `results`. Without a source
    // every result is 0.
    void compute(ScheduleElement element) noexcept;
    // compute() without the bins: only lastSpectrum() changes (without a
    // source, nothing). For a frame whose spectrum alone is wanted.
    void computeSpectrum(ScheduleElement element) noexcept;

    // The constant-Q value of bin 0..11 from the last compute(); 0 for a bin
    // out of range. The octave worker that runs compute().
    Complex result(int32_t bin) const noexcept {
        return bin >= 0 && bin < binsPerOctave ? mResults[static_cast<std::size_t>(bin)] : Complex{};
    }
    // The source's newest position (0 without a source). Equal values before
    // and after two computations mean both read the same newest sample,
    // since no whole ring of samples fits between two looks a few
    // microseconds apart. Any thread.
    uint64_t sourcePosition() const noexcept { return mSource != nullptr ? mSource->writeIndex() : 0; }

    // The values of bins 0..11 from the last compute(), for the octave worker
    // that runs it.
    const AlignedArray<Complex>& results() const noexcept { return mResults; }

    // Set-up: the octave buffer this unit analyses (owned by the input
    // stage), or none.
    void setSource(const CircularBuffer* source) noexcept { mSource = source; }
    const CircularBuffer* source() const noexcept { return mSource; }

    // For tests and diagnostics, when no computation or installation runs:
    // the analysis window (512 values), the kernel set computations read and
    // its bin lists, both sets' bin lists, and the scaled spectrum of the
    // last compute() (value 0 carries X[0] and X[256]; the octave worker
    // that runs compute() may read it between its runs, for bins of its own).
    const AlignedArray<double>& analysisWindow() const noexcept { return window; }
    const SpectralKernels& publishedKernels() const noexcept { return spectralKernels[publishedSet.load()]; }
    const KernelBins& publishedBins() const noexcept { return kernelBins[publishedSet.load()]; }
    const KernelBins& binsOfSet(int set) const noexcept { return kernelBins[set & 1]; }
    const AlignedArray<Complex>& lastSpectrum() const noexcept { return spectrum; }
    int32_t publishedSetIndex() const noexcept { return publishedSet.load(); }
    // Tests: what a computation does while it reads set `set` (noSet: none
    // reads), so that an installation meets a busy set.
    void holdReadingSet(int32_t set) noexcept { readingSet.store(set); }
    static constexpr int32_t noSet = -1;

private:
    // The analysis window (512 values).
    AlignedArray<double> window;
    // The two kernel sets; publishedSet names the one computations use.
    SpectralKernels spectralKernels[2];
    KernelBins kernelBins[2];
    // The same sets packed: bin b's taps are taps[first[b]..first[b + 1])
    // with their spectrum positions in tapPositions.
    struct PackedKernels {
        AlignedArray<Complex> taps;
        std::vector<int32_t> tapPositions;
        std::array<int32_t, binsPerOctave + 1> first{};
    };
    PackedKernels packedKernels[2];
    // 1 / sqrt(512).
    double spectrumScale;
    Fft fft{FftKind::Real};
    // The frame, windowed in place (512 values).
    AlignedArray<double> frame;
    // fft output, then scaled; value 0 carries X[0] (re) and X[256] (im).
    AlignedArray<Complex> spectrum;
    // The constant-Q values of bins 0..11; complete after each compute().
    AlignedArray<Complex> mResults;
    // Octave buffer of this octave, owned by the input stage.
    const CircularBuffer* mSource = nullptr;

    // Index (0 or 1) of the set computations read.
    std::atomic<int32_t> publishedSet{0};
    // Index of the set a computation is reading, or noSet.
    std::atomic<int32_t> readingSet{noSet};
};

} // namespace Cqt
