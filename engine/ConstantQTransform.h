#pragma once
// The constant-Q analysis engine: 108 semitone bins, C1 to B9 at A = 440 Hz,
// from one input stream, at the true host rate. The input stage splits the
// stream into nine octave histories (rings) at baseRate / 2^u, baseRate
// being the host rate after the initial stages; octave o (of the notes) is
// analysed from ring o - octaveShift, so below 35 kHz the notes move down
// the rings and the highest octaves are not analysed (see OctaveLayout.h).
// One set of twelve spectral kernels, designed for the first analysed
// octave at its ring's rate, serves every octave because each bin's
// frequency over its ring's rate is the same in all of them. Octave unit o
// turns the newest 512 samples of its ring into the twelve values of that
// octave (see OctaveTransform.h).
//
// Kernel design: temporal kernel b is (w[k] / 512) e^{+2 pi i k f_b / r}
// (w the analysis window, f_b / r the bin's frequency over its ring's rate);
// its 512-point complex FFT, lower half, is spectral kernel b, a window
// spectrum centred at 512 f_b / r with a peak near 0.5; positions where its
// magnitude exceeds 0.0001 form bin list b (5 to 24 positions at the usual
// rates and tunings). A kernel significant anywhere outside positions
// 1..255 would reach beyond the ring's Nyquist frequency (or below zero
// frequency) and read an alias: that bin is not analysed, its list stays
// empty and its magnitude is 0 in every octave. A rebuild costs 6144
// sine/cosine pairs, twelve FFTs and nine copies of the set.
//
// Threads:
//  - construction and initialise(): set-up, never while processBlock() or a
//    unit's compute() runs;
//  - processBlock() (kernel rebuild, then decimation): audio thread, never
//    blocks, never allocates after construction;
//  - octaves()[o].compute(): octave worker o, at any time, never blocks;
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
#include <span>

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
    // size: input stage, baseRate, octaveShift, octaveRates, hopPeriodsMs
    // (from hopSizes), each unit bound to its ring (none for an octave that
    // is not analysed), and raises kernelsDirty so the next block rebuilds
    // for the new rate.
    void initialise(double sampleRate, int32_t blockLength);

    // Audio thread, never blocks or allocates. Designs the twelve kernels
    // from the first analysed octave's bin frequencies and rate and installs
    // them into the nine units. A unit still reading its spare set keeps its
    // current one; kernelsDirty is then raised again, so the next block
    // tries once more.
    void recalculateKernels() noexcept;

    // Audio thread, or any thread while no block runs: whether bin b of
    // octave o is analysed with the kernels built last. False for octaves
    // the rate cannot carry and for bins whose kernel would reach beyond
    // the Nyquist frequency; their magnitude is always 0.
    bool analyses(int32_t octave, int32_t bin) const noexcept;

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

    // Set-up or the audio thread, while no rebuild runs: the tuning in
    // force, the rates and hops of the octaves, where each is analysed from.
    double tuning() const noexcept { return mTuning; }
    std::span<const double, octaveCount> hopPeriodsMs() const noexcept { return mHopPeriodsMs; }
    std::span<const int32_t, octaveCount> hopSizes() const noexcept { return mHopSizes; }
    double baseRate() const noexcept { return mBaseRate; }
    int32_t octaveShift() const noexcept { return mOctaveShift; }
    std::span<const double, octaveCount> octaveRates() const noexcept { return mOctaveRates; }
    std::span<const double[binsPerOctave], octaveCount> binFrequencies() const noexcept { return mBinFrequencies; }
    // Any thread: whether the next block rebuilds the kernels.
    bool kernelsDirty() const noexcept { return mKernelsDirty.load(); }

    // The nine octave units: octave worker o runs octaves()[o].compute().
    std::span<OctaveTransform, octaveCount> octaves() noexcept { return mOctaves; }
    std::span<const OctaveTransform, octaveCount> octaves() const noexcept { return mOctaves; }

    // Set-up: the tuning in force at once, for the next computeBinFrequencies()
    // (setTuning() is the audio-safe request). The hop of octave o, which the
    // owner's reset refills before each initialise().
    void setTuningNow(double hz) noexcept { mTuning = hz; }
    void setHopSize(int32_t octave, int32_t hop) noexcept { mHopSizes[octave] = hop; }

    // For tests and benchmarks: the input stage, the last kernel design (the
    // window, the temporal and spectral kernels and their bin lists), and a
    // rebuild asked for as a tuning change would.
    InputStage& inputStage() noexcept { return mInputStage; }
    const InputStage& inputStage() const noexcept { return mInputStage; }
    const AlignedArray<double>& window() const noexcept { return mWindow; }
    const std::array<AlignedArray<Complex>, binsPerOctave>& temporalKernels() const noexcept { return mTemporalKernels; }
    const SpectralKernels& spectralKernels() const noexcept { return mSpectralKernels; }
    const KernelBins& kernelBins() const noexcept { return mKernelBins; }
    void markKernelsDirty() noexcept { mKernelsDirty.exchange(true); }

private:
    double mTuning = defaultTuning;
    // Time between two analyses of octave o, ms.
    double mHopPeriodsMs[octaveCount] = {};
    // Hop of octave o at its own rate; the hop rule's values from the start,
    // refilled by the owner's reset before each initialise().
    int32_t mHopSizes[octaveCount] = {};
    // True rate of ring 0 (the host rate after the initial stages); 0 until
    // the first initialise().
    double mBaseRate = 0.0;
    // Octave o is analysed from ring o - octaveShift (see OctaveLayout.h).
    int32_t mOctaveShift = 0;
    // Rate octave o is analysed at: baseRate / 2^(o - octaveShift) (for an
    // octave not analysed, the rate it would need).
    double mOctaveRates[octaveCount] = {};
    OctaveTransform mOctaves[octaveCount];
    InputStage mInputStage;

    // Kernel design (audio thread, inside recalculateKernels()).
    Fft mKernelFft{FftKind::Complex};
    AlignedArray<Complex> mKernelSpectrum;  // 512 values
    SpectralKernels mSpectralKernels;       // 12 x 256 values
    KernelBins mKernelBins;                 // 12 lists, 256 reserved each
    std::array<AlignedArray<Complex>, binsPerOctave> mTemporalKernels;  // 12 x 512 values
    AlignedArray<double> mWindow;           // 512 values

    // Raised (by exchange with true) whenever the kernels must be rebuilt
    // before the next block; taken by exchange with false on the audio thread.
    std::atomic<bool> mKernelsDirty{true};
    double mBinFrequencies[octaveCount][binsPerOctave] = {};
    // Bins whose kernel of the last rebuild lies below Nyquist (all octaves
    // alike); written by the audio thread's rebuild.
    bool kernelFits[binsPerOctave] = {};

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
