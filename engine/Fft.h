#pragma once
// Forward discrete Fourier transform of exactly 512 points in double
// precision, X[k] = sum_n x[n] e^{-2 pi i k n / 512}, with no scaling.
//
//   Real:    512 real samples in, 512 doubles out, packed as out[0] = X[0],
//            out[1] = X[256] (both real), then out[2k], out[2k + 1] =
//            Re X[k], Im X[k] for k = 1..255. The upper half is the
//            conjugate mirror and is not produced.
//   Complex: 512 complex values in as (re, im) pairs, 512 out in natural
//            order, out[2k], out[2k + 1] = Re Z[k], Im Z[k].
//
// How: the complex sequence (for Real, the samples packed pairwise into 256
// complex values) is split into four interleaved sub-sequences z[4m + l]
// that travel side by side as the four lanes of one "vector"; all four are
// transformed at once by radix-2/4 Stockham passes that share their
// twiddles, then one radix-4 pass across the lanes recombines them, and for
// Real a last pass separates the even and odd samples' spectra. The lane
// loop is the innermost loop everywhere, which is what the vector variants
// replace (engine/simd/). Error: about 1e-16 relative to the spectrum's norm.
//
// Contract: the plan is immutable after construction, so forward() may run
// on any number of threads at once. forward() never allocates and never
// blocks: its 8 KB of scratch is on the calling thread's stack. The variant
// (below) is chosen once, at construction. Input and
// output must not overlap; the input is not modified. Callers allocate
// both with 64-byte alignment (whole cache lines; no variant relies on it
// for correctness).

#include "engine/FftPlan.h"

#include <cstdint>
#include <memory>

namespace Cqt {

// Implementations of the same transform. Plain is the portable scalar code
// (four-lane loops), the reference the others are tested against; Sse2 runs
// on every x86-64 processor; Avx2 needs a processor (and system) with AVX2,
// checked at run time. The vector forms compute the plain form's expressions
// in the same order, without fused multiply-add, and so give the same values;
// the exceptions are the sign of a zero (they skip multiplications by the
// twiddle 1) and results near the underflow threshold (the real split scales
// by 0.5 in a different place, exact only for normal numbers).
enum class FftVariant : int32_t { Plain = 0, Sse2 = 1, Avx2 = 2 };

// "plain", "sse2", "avx2".
const char* fftVariantName(FftVariant variant) noexcept;

class Fft {
public:
    // Set-up: builds the plan and all its tables, for the fastest variant
    // this processor runs.
    explicit Fft(FftKind kind);
    // Set-up: the same with a chosen variant (tests, benchmarks); one this
    // processor cannot run falls back to bestVariant().
    Fft(FftKind kind, FftVariant variant);
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    // Any thread, never blocks or allocates. Does nothing if the plan could
    // not be built (length() == 0).
    void forward(const double* input, double* output) const noexcept;

    // Any thread, never blocks or allocates. The plain transform, whatever
    // variant was chosen: the reference for tests.
    void forwardPlain(const double* input, double* output) const noexcept;

    FftVariant variant() const noexcept { return chosen; }
    // Any thread. Whether this build and this processor can run `variant`.
    static bool variantAvailable(FftVariant variant) noexcept;
    // The fastest available variant.
    static FftVariant bestVariant() noexcept;

    int32_t size() const noexcept { return length; }
    FftKind kind() const noexcept { return plan ? plan->kind : FftKind::Real; }
    const FftPlan* getPlan() const noexcept { return plan.get(); }

    // Longest transform whose scratch lives on the stack; above it a work
    // area would be kept instead. 512 is well below, so `work` stays empty.
    static constexpr int32_t stackThreshold = 4096;

private:
    std::unique_ptr<const FftPlan> plan;
    std::unique_ptr<double[]> work;
    int32_t length = 0;
    FftVariant chosen = FftVariant::Plain;
};

} // namespace Cqt
