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
// loop is the innermost loop everywhere, which is what a SIMD version
// replaces. Error: about 1e-16 relative to the spectrum's norm.
//
// Contract: the plan is immutable after construction, so forward() may run
// on any number of threads at once. forward() never allocates and never
// blocks: its 8 KB of scratch is on the calling thread's stack. Input and
// output must not overlap; the input is not modified. Callers allocate
// both with 64-byte alignment (the plain code does not depend on it, a
// vectorised one will).

#include "engine/FftPlan.h"

#include <cstdint>
#include <memory>

namespace Cqt {

class Fft {
public:
    // Set-up: builds the plan and all its tables.
    explicit Fft(FftKind kind);
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    // Any thread, never blocks or allocates. Does nothing if the plan could
    // not be built (length() == 0).
    void forward(const double* input, double* output) const noexcept;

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
};

} // namespace Cqt
