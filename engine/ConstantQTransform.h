#pragma once
// The constant-Q analysis engine: 108 semitone bins, C1 to B9 at A = 440 Hz,
// from one input stream. The input stage splits the stream into nine octave
// histories at baseRate / 2^o; one set of twelve spectral kernels, designed
// for octave 0 at baseRate, serves every octave because each bin's
// frequency over its octave's rate is the same in all nine. Octave unit o
// turns the newest 512 samples of history o into the twelve values of that
// octave (see OctaveTransform.h).
//
// Kernel design: temporal kernel b is (w[k] / 512) e^{+2 pi i k f_b / r}
// (w the analysis window, r = baseRate); its 512-point complex FFT, lower
// half, is spectral kernel b, a window spectrum centred at 512 f_b / r with
// a peak near 0.5; positions where its magnitude exceeds 0.0001 form bin
// list b (5 to 24 positions at the supported rates and tunings). A rebuild
// costs 6144 sine/cosine pairs, twelve FFTs and nine copies of the set.
//
// Threads:
//  - construction and initialise(): set-up, never while processBlock() or a
//    unit's compute() runs;
//  - processBlock() (kernel rebuild, then decimation): audio thread, never
//    blocks, never allocates after construction;
//  - octaves[o].compute(): octave worker o, at any time, never blocks;
//  - setTuning(): any thread; the new bin frequencies and kernels are made by
//    the audio thread at its next block, so they are never rewritten while a
//    rebuild reads them.

#include "engine/AlignedArray.h"
#include "engine/Complex.h"
#include "engine/Constants.h"
#include "engine/Fft.h"
#include "engine/InputStage.h"
#include "engine/KernelSet.h"
#include "engine/OctaveTransform.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Cqt {

class ConstantQTransform {
public:
    // Set-up. Tuning 440 Hz, units bound to their octave buffers, zero
    // kernels and zero bin frequencies, kernelsDirty raised. Usable at once:
    // before initialise() a block changes no octave buffer and every unit
    // yields zeros.
    ConstantQTransform();
    ConstantQTransform(const ConstantQTransform&) = delete;
    ConstantQTransform& operator=(const ConstantQTransform&) = delete;

    // Set-up, or the thread that delivers a tuning change when it guarantees
    // no rebuild runs meanwhile: binFrequencies from tuning.
    void computeBinFrequencies() noexcept;

    // Set-up. Lays the engine out for a host sample rate and maximum block
    // size: input stage, baseRate, octaveRates, hopPeriodsMs (from hopSizes),
    // and raises kernelsDirty so the next block rebuilds for the new rate.
    void initialise(double sampleRate, int32_t blockLength);

    // Audio thread, never blocks or allocates. Designs the twelve kernels
    // from binFrequencies[0] and octaveRates[0] and installs them into the
    // nine units. A unit still reading its spare set keeps its current one;
    // kernelsDirty is then raised again, so the next block tries once more.
    void recalculateKernels() noexcept;

    // Audio thread, never blocks or allocates. One block of the analysed
    // channel (count <= the block length given to initialise()): applies a
    // pending setTuning(), rebuilds the kernels if kernelsDirty was raised,
    // then feeds the input stage. Returns true when it rebuilt the kernels.
    bool processBlock(const double* samples, int32_t count) noexcept;

    // Any thread, never blocks. Asks for a new reference pitch (Hz); values
    // that are not finite and positive are ignored. Several requests before
    // a block cause one rebuild, with the last value. A value equal to the
    // one in force (or to the one still waiting) asks for nothing: hosts
    // resend automation values every block, and a rebuild costs some
    // hundred microseconds of the audio callback.
    void setTuning(double hz) noexcept;

    // Any thread: kernel rebuilds since construction.
    uint64_t kernelRebuildCount() const noexcept { return rebuildCount.load(std::memory_order_relaxed); }

    double tuning = defaultTuning;
    // Time between two analyses of octave o, ms.
    double hopPeriodsMs[octaveCount] = {};
    // Hop of octave o at its own rate; the hop rule's values from the start,
    // refilled by the owner's reset before each initialise().
    int32_t hopSizes[octaveCount] = {};
    // Rate of octave 0; 0 until the first initialise().
    double baseRate = 0.0;
    double octaveRates[octaveCount] = {};
    OctaveTransform octaves[octaveCount];
    InputStage inputStage;

    // Kernel design (audio thread, inside recalculateKernels()).
    Fft kernelFft{FftKind::Complex};
    AlignedArray<Complex> kernelSpectrum;  // 512 values
    SpectralKernels spectralKernels;       // 12 x 256 values
    KernelBins kernelBins;                 // 12 lists, 256 reserved each
    std::array<AlignedArray<Complex>, binsPerOctave> temporalKernels;  // 12 x 512 values
    AlignedArray<double> window;           // 512 values

    // Raised (by exchange with true) whenever the kernels must be rebuilt
    // before the next block; taken by exchange with false on the audio thread.
    std::atomic<bool> kernelsDirty{true};
    double binFrequencies[octaveCount][binsPerOctave] = {};

private:
    void designKernels() noexcept;

    // The latest setTuning() value, whether the audio thread still has to
    // apply it, and the value the bin frequencies were last computed from.
    // All sequentially consistent, so that a request compared with the
    // value in force while the audio thread applies an earlier one is never
    // lost (see setTuning() and processBlock()).
    std::atomic<double> requestedTuning{defaultTuning};
    std::atomic<bool> tuningRequested{false};
    std::atomic<double> tuningInForce{defaultTuning};
    std::atomic<uint64_t> rebuildCount{0};
};

} // namespace Cqt
