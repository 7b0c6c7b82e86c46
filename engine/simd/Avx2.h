#pragma once
// The AVX2 layer, for translation units compiled with -mavx2 only (the
// rest of the binary stays on the x86-64 baseline; callers check the CPU
// first). Two types:
//   Avx2::Lanes   four doubles (one value of each of four interleaved
//                 sequences) in one 256-bit register;
//   Avx2::Pairs   two complex values (re, im, re, im) in one 256-bit register.
// Only plain IEEE operations (add, sub, mul, shuffles, sign flips), no fused
// multiply-add, so a computation written with this type rounds exactly as
// the same expression written with scalars. Include only from the FFT's
// vector kernels; everything here has internal linkage.

#if !defined(__AVX2__)
#error "engine/simd/Avx2.h needs -mavx2"
#endif

#include <immintrin.h>

namespace Cqt::Avx2 {
namespace {

struct Lanes {
    __m256d v;
};

inline Lanes load(const double* p) noexcept { return {_mm256_loadu_pd(p)}; }
inline void store(double* p, Lanes a) noexcept { _mm256_storeu_pd(p, a.v); }
inline Lanes broadcast(double x) noexcept { return {_mm256_set1_pd(x)}; }
inline Lanes operator+(Lanes a, Lanes b) noexcept { return {_mm256_add_pd(a.v, b.v)}; }
inline Lanes operator-(Lanes a, Lanes b) noexcept { return {_mm256_sub_pd(a.v, b.v)}; }
inline Lanes operator*(Lanes a, Lanes b) noexcept { return {_mm256_mul_pd(a.v, b.v)}; }

// Four consecutive complex values (re, im, re, im, ...) into a real and an
// imaginary Lanes, in the lane order (0, 2, 1, 3), which one unpack gives;
// the FFT only needs the order to be fixed, and undoes it for free later.
inline constexpr bool loadSplitSwapsMiddleLanes = true;
inline void loadSplit(const double* p, Lanes& re, Lanes& im) noexcept {
    const __m256d z01 = _mm256_loadu_pd(p), z23 = _mm256_loadu_pd(p + 4);
    re.v = _mm256_unpacklo_pd(z01, z23);
    im.v = _mm256_unpackhi_pd(z01, z23);
}
// Four consecutive complex values from a real and an imaginary Lanes in
// natural lane order.
inline void storeJoined(double* p, Lanes re, Lanes im) noexcept {
    const __m256d lo = _mm256_unpacklo_pd(re.v, im.v);  // r0 i0 r2 i2
    const __m256d hi = _mm256_unpackhi_pd(re.v, im.v);  // r1 i1 r3 i3
    _mm256_storeu_pd(p, _mm256_permute2f128_pd(lo, hi, 0x20));
    _mm256_storeu_pd(p + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
}

// The same four values stored in reverse order (lane 3 first).
inline void storeJoinedReversed(double* p, Lanes re, Lanes im) noexcept {
    const __m256d lo = _mm256_unpacklo_pd(re.v, im.v);  // r0 i0 r2 i2
    const __m256d hi = _mm256_unpackhi_pd(re.v, im.v);  // r1 i1 r3 i3
    _mm256_storeu_pd(p, _mm256_permute2f128_pd(hi, lo, 0x31));      // r3 i3 r2 i2
    _mm256_storeu_pd(p + 4, _mm256_permute2f128_pd(hi, lo, 0x20));  // r1 i1 r0 i0
}

// 4 x 4 transpose: afterwards a holds lane 0 of the four inputs, b lane 1, ...
inline void transpose(Lanes& a, Lanes& b, Lanes& c, Lanes& d) noexcept {
    const __m256d ab0 = _mm256_unpacklo_pd(a.v, b.v);  // a0 b0 a2 b2
    const __m256d ab1 = _mm256_unpackhi_pd(a.v, b.v);  // a1 b1 a3 b3
    const __m256d cd0 = _mm256_unpacklo_pd(c.v, d.v);
    const __m256d cd1 = _mm256_unpackhi_pd(c.v, d.v);
    a.v = _mm256_permute2f128_pd(ab0, cd0, 0x20);
    b.v = _mm256_permute2f128_pd(ab1, cd1, 0x20);
    c.v = _mm256_permute2f128_pd(ab0, cd0, 0x31);
    d.v = _mm256_permute2f128_pd(ab1, cd1, 0x31);
}

// Lanes in reverse order: (3, 2, 1, 0).
inline Lanes reversed(Lanes a) noexcept { return {_mm256_permute4x64_pd(a.v, 0b00011011)}; }

} // namespace
} // namespace Cqt::Avx2
