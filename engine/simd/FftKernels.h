#pragma once
// Entry points of the vectorised transforms, one per instruction set, each
// in its own translation unit (FftSse2.cpp, FftAvx2.cpp; the AVX2 one is the
// only file built with -mavx2). Called by Cqt::Fft only, and the AVX2 one
// only after a run-time CPU check. Any thread; never block or allocate.

#include "engine/FftPlan.h"

namespace Cqt::simd {

#if defined(__x86_64__)
inline constexpr bool sse2Compiled = true;
inline constexpr bool avx2Compiled = true;
#else
inline constexpr bool sse2Compiled = false;
inline constexpr bool avx2Compiled = false;
#endif

void forwardSse2(const FftPlan& plan, const double* input, double* output) noexcept;
void forwardAvx2(const FftPlan& plan, const double* input, double* output) noexcept;

} // namespace Cqt::simd
