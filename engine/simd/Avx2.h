#pragma once
// The AVX2 layer, for translation units compiled with -mavx2 only (the
// rest of the binary stays on the x86-64 baseline; callers check the CPU
// first). Two types:
//   Avx2::Lanes   four doubles (one value of each of four interleaved
//                 sequences) in one 256-bit register;
//   Avx2::Pairs   two complex values (re, im, re, im) in one 256-bit register.
// Only plain IEEE operations (add, sub, mul, shuffles, sign flips), no fused
// multiply-add, so a computation written with these types rounds exactly as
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
// imaginary Lanes, and back.
inline void loadSplit(const double* p, Lanes& re, Lanes& im) noexcept {
    const __m256d z01 = _mm256_loadu_pd(p), z23 = _mm256_loadu_pd(p + 4);
    // unpack gives (r0, r2, r1, r3); the lane permute restores the order.
    re.v = _mm256_permute4x64_pd(_mm256_unpacklo_pd(z01, z23), 0b11011000);
    im.v = _mm256_permute4x64_pd(_mm256_unpackhi_pd(z01, z23), 0b11011000);
}
inline void storeJoined(double* p, Lanes re, Lanes im) noexcept {
    const __m256d lo = _mm256_unpacklo_pd(re.v, im.v);  // r0 i0 r2 i2
    const __m256d hi = _mm256_unpackhi_pd(re.v, im.v);  // r1 i1 r3 i3
    _mm256_storeu_pd(p, _mm256_permute2f128_pd(lo, hi, 0x20));
    _mm256_storeu_pd(p + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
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

struct Pairs {
    __m256d v;
};
inline constexpr int pairsWidth = 2;  // complex values per Pairs

inline Pairs loadPairs(const double* p) noexcept { return {_mm256_loadu_pd(p)}; }
inline void storePairs(double* p, Pairs z) noexcept { _mm256_storeu_pd(p, z.v); }
// The two complex values at p, in reverse order (the one at p + 2 first).
inline Pairs loadPairsReversed(const double* p) noexcept {
    return {_mm256_permute4x64_pd(_mm256_loadu_pd(p), 0b01001110)};
}
inline void storePairsReversed(double* p, Pairs z) noexcept {
    _mm256_storeu_pd(p, _mm256_permute4x64_pd(z.v, 0b01001110));
}
inline Pairs operator+(Pairs a, Pairs b) noexcept { return {_mm256_add_pd(a.v, b.v)}; }
inline Pairs operator-(Pairs a, Pairs b) noexcept { return {_mm256_sub_pd(a.v, b.v)}; }
inline Pairs operator*(Pairs a, Pairs b) noexcept { return {_mm256_mul_pd(a.v, b.v)}; }
inline Pairs pairsOf(double re, double im) noexcept { return {_mm256_set_pd(im, re, im, re)}; }
// (a.re, b.im) per complex value
inline Pairs realOfImagOf(Pairs a, Pairs b) noexcept { return {_mm256_blend_pd(a.v, b.v, 0b1010)}; }
// (a.im, b.re)
inline Pairs imagOfRealOf(Pairs a, Pairs b) noexcept { return {_mm256_shuffle_pd(a.v, b.v, 0b0101)}; }
inline Pairs swapped(Pairs a) noexcept { return {_mm256_permute_pd(a.v, 0b0101)}; }
inline Pairs realTwice(Pairs a) noexcept { return {_mm256_movedup_pd(a.v)}; }
inline Pairs imagTwice(Pairs a) noexcept { return {_mm256_permute_pd(a.v, 0b1111)}; }
inline Pairs conjugate(Pairs a) noexcept { return {_mm256_xor_pd(a.v, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0))}; }
inline Pairs negateReal(Pairs a) noexcept { return {_mm256_xor_pd(a.v, _mm256_set_pd(0.0, -0.0, 0.0, -0.0))}; }

} // namespace
} // namespace Cqt::Avx2
