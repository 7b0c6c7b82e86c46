#pragma once
// A 2:1 decimator built from a polyphase IIR half-band low-pass filter.
//
// The input is taken in pairs; the newer sample of a pair runs through allpass
// path A, the older through path B, each a chain of three first-order allpass
// sections at the output rate, and the output is the mean of the two paths:
//   H(z) = 0.5 (A(z^2) + z^-1 B(z^2)).
// The coefficients come from the elliptic two-path design (Valenzuela and
// Constantinides) in designCoefficients(), run in double at set-up. With the
// engine's transition width 0.02 and order 13 the filter has unit gain at DC,
// a passband to 0.24 of the input rate flat within 1e-5 dB, -3.01 dB at 0.25
// and at least 61 dB of attenuation from 0.26 to 0.5. It is a causal IIR
// filter with non-linear phase: its group delay is about 2.4 input samples at
// low frequencies and grows to about 25 at the passband edge.
// Cost: six section steps (one multiply each) per output sample. Each step
// depends on the section's previous output, so block mode and runs of
// per-sample mode run the six recursions side by side (processBlock,
// processRun); processBlockPlain keeps the one-section-at-a-time order and
// processSample the one-sample-at-a-time order as references.
//
// Two modes share the six sections:
//  - block mode (processBlock): whole blocks of even length; output m of a
//    block pairs input[2m] (path A) with input[2m - 1] (path B), the sample
//    before the block's first one being carried over from the previous block;
//  - per-sample mode (processSample): one sample at a time; pairs are counted
//    from the first sample the stage ever receives and every second sample
//    yields an output.
// Each mode keeps its own memory of the older sample (blockCarry and
// previousInput). Neither processing operation allocates or blocks.

#include "engine/AlignedArray.h"
#include "engine/AllpassSection.h"
#include "engine/Constants.h"

#include <cstdint>
#include <vector>

namespace Cqt {

// The selectivity k of the elliptic half-band design and the nome q of its
// modulus, for a transition width in radians per input sample. Set-up.
struct EllipticModulus {
    double k = 0.0;
    double q = 0.0;
};
EllipticModulus ellipticModulus(double transitionRadians) noexcept;

class HalfBandDecimator {
public:
    struct SampleOutput {
        bool produced = false;  // true when this sample completed a pair
        double y = 0.0;         // the output sample; 0 when nothing was produced
    };

    // Set-up. Prepares the stage for blocks of `length` input samples: designs
    // the coefficients for transition width `transitionWidth` (a fraction of
    // the input rate) and, unless coefficientsOnly, sets the block lengths and
    // sizes the work buffers. A coefficients-only stage (for per-sample mode)
    // keeps its previous lengths but has no work buffers, so processBlock on
    // it computes nothing. Filter memories and the pairing state are never
    // touched: a stage configured again carries on where it was.
    void configure(int32_t length, bool coefficientsOnly, double transitionWidth);

    // Audio thread, never blocks. Decimates one block; count should be
    // inputLength (even). Only whole pairs are decimated: an odd trailing
    // sample is dropped, and counts beyond inputLength or beyond the work
    // buffers are cut to what fits. Returns outputBuffer, whose first
    // outputLength samples are the result when count == inputLength; valid
    // until the next call on this stage.
    const double* processBlock(const double* input, int32_t count) noexcept;

    // Audio thread, never blocks. The same decimation as processBlock, in the
    // straightforward order: split the block into the two work buffers, then
    // run each section over its whole buffer. Several times slower, because
    // every sample waits for the previous one's recursion; kept as the
    // reference that the pipelined processBlock is checked and measured
    // against. Identical results, bit for bit, and the same state afterwards.
    const double* processBlockPlain(const double* input, int32_t count) noexcept;

    // Audio thread, never blocks. Feeds one sample; every second one, counted
    // from the first sample this stage ever received, completes a pair and
    // produces 0.5 (A(x) + B(previous x)).
    SampleOutput processSample(double x) noexcept;

    // Audio thread, never blocks. Per-sample mode over a run of samples:
    // exactly what processSample on input[0], input[1], ... in turn would do
    // (same outputs bit for bit, same state afterwards), with the produced
    // outputs written in order to output (room for (count + 1) / 2 values)
    // and their number returned. Runs the pipelined loop of processBlock.
    int32_t processRun(const double* input, int32_t count, double* output) noexcept;

    // Set-up: the coefficients the design gives for a transition of
    // transitionRadians (2 pi x width) and an order, ascending, (order - 1) / 2
    // of them; empty for order < 3.
    static std::vector<double> designCoefficients(double transitionRadians, uint64_t order);

    // Any thread, between calls: the block lengths configure() set (input,
    // each phase, output), the output of the last processBlock, and whether
    // the next sample starts a pair in per-sample mode.
    int32_t inputLength() const noexcept { return mInputLength; }
    int32_t phaseLength() const noexcept { return mPhaseLength; }
    int32_t outputLength() const noexcept { return mOutputLength; }
    // Room in the output buffer: outputLength(), or 0 for a coefficients-only stage.
    int32_t outputCapacity() const noexcept { return static_cast<int32_t>(mOutputBuffer.size()); }
    bool midPair() const noexcept { return mPhase; }
    const std::vector<double>& coefficients() const noexcept { return mCoefficients; }
    double transitionRadians() const noexcept { return mTransitionRadians; }

    // The stage's memory: what its next outputs depend on besides the
    // coefficients. For tests that compare two stages and benchmarks that
    // preset one; setMemory takes the sections whole (coefficients too).
    struct Memory {
        AllpassSection pathA[3];
        AllpassSection pathB[3];
        double blockCarry = 0.0;
        double previousInput = 0.0;
        bool phase = false;
    };
    Memory memory() const noexcept;
    void setMemory(const Memory& memory) noexcept;
    // For tests: the two split buffers of the plain form (empty for a
    // coefficients-only stage).
    const AlignedArray<double>& evenWork() const noexcept { return mEvenBuffer; }
    const AlignedArray<double>& oddWork() const noexcept { return mOddBuffer; }

private:
    // Per-sample mode: false when the next sample starts a pair.
    bool mPhase = false;
    // 2 pi x transition width, radians per input sample.
    double mTransitionRadians = 0.0;
    uint64_t mOrder = halfBandOrder;
    std::vector<double> mCoefficients;
    // Path A filters the newer sample of each pair (a1, a3, a5), path B the
    // older one (a2, a4, a6).
    AllpassSection mPathA[3];
    AllpassSection mPathB[3];
    // Block mode: the last odd-position sample of the previous block.
    double mBlockCarry = 0.0;
    int32_t mOutputLength = 0;
    int32_t mInputLength = 0;
    int32_t mPhaseLength = 0;
    // Per-sample mode: the previous input sample.
    double mPreviousInput = 0.0;
    // Block-mode work buffers, phaseLength (= outputLength) long; only the
    // plain form uses the even and odd ones.
    AlignedArray<double> mEvenBuffer;
    AlignedArray<double> mOddBuffer;
    AlignedArray<double> mOutputBuffer;

    // Pairs a block of `count` samples decimates within the buffers.
    int32_t blockPairs(int32_t count) const noexcept;
    // The pipelined six-section loop shared by processBlock and processRun.
    void decimatePairs(const double* newer, double carry, int32_t pairs, double* out) noexcept;
};

} // namespace Cqt
