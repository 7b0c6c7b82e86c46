#pragma once
// The SSE2 layer: the x86-64 baseline, so code using it runs on every
// 64-bit x86 processor. Two types:
//   Sse2::Lanes   four doubles (one value of each of four interleaved
//                 sequences), held in two 128-bit registers;
//   Sse2::Pairs   one complex value (re, im) in one 128-bit register.
// Only plain IEEE operations (add, sub, mul, shuffles, sign flips), no fused
// multiply-add, so a computation written with this type rounds exactly as
// the same expression written with scalars. Include only from the FFT's
// vector kernels; everything here has internal linkage.

#include <emmintrin.h>

namespace Cqt::Sse2 {
namespace {

struct Lanes {
    __m128d lo, hi;
};

inline Lanes load(const double* p) noexcept { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
inline void store(double* p, Lanes v) noexcept {
    _mm_storeu_pd(p, v.lo);
    _mm_storeu_pd(p + 2, v.hi);
}
inline Lanes broadcast(double x) noexcept { return {_mm_set1_pd(x), _mm_set1_pd(x)}; }
inline Lanes operator+(Lanes a, Lanes b) noexcept { return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
inline Lanes operator-(Lanes a, Lanes b) noexcept { return {_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)}; }
inline Lanes operator*(Lanes a, Lanes b) noexcept { return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)}; }

// Four consecutive complex values (re, im, re, im, ...) into a real and an
// imaginary Lanes, in natural lane order, and back.
inline constexpr bool loadSplitSwapsMiddleLanes = false;
inline void loadSplit(const double* p, Lanes& re, Lanes& im) noexcept {
    const __m128d z0 = _mm_loadu_pd(p), z1 = _mm_loadu_pd(p + 2);
    const __m128d z2 = _mm_loadu_pd(p + 4), z3 = _mm_loadu_pd(p + 6);
    re = {_mm_unpacklo_pd(z0, z1), _mm_unpacklo_pd(z2, z3)};
    im = {_mm_unpackhi_pd(z0, z1), _mm_unpackhi_pd(z2, z3)};
}
inline void storeJoined(double* p, Lanes re, Lanes im) noexcept {
    _mm_storeu_pd(p, _mm_unpacklo_pd(re.lo, im.lo));
    _mm_storeu_pd(p + 2, _mm_unpackhi_pd(re.lo, im.lo));
    _mm_storeu_pd(p + 4, _mm_unpacklo_pd(re.hi, im.hi));
    _mm_storeu_pd(p + 6, _mm_unpackhi_pd(re.hi, im.hi));
}

// The same four values stored in reverse order (lane 3 first).
inline void storeJoinedReversed(double* p, Lanes re, Lanes im) noexcept {
    _mm_storeu_pd(p, _mm_unpackhi_pd(re.hi, im.hi));
    _mm_storeu_pd(p + 2, _mm_unpacklo_pd(re.hi, im.hi));
    _mm_storeu_pd(p + 4, _mm_unpackhi_pd(re.lo, im.lo));
    _mm_storeu_pd(p + 6, _mm_unpacklo_pd(re.lo, im.lo));
}

// 4 x 4 transpose: afterwards a holds lane 0 of the four inputs, b lane 1, ...
inline void transpose(Lanes& a, Lanes& b, Lanes& c, Lanes& d) noexcept {
    const Lanes ta{_mm_unpacklo_pd(a.lo, b.lo), _mm_unpacklo_pd(c.lo, d.lo)};
    const Lanes tb{_mm_unpackhi_pd(a.lo, b.lo), _mm_unpackhi_pd(c.lo, d.lo)};
    const Lanes tc{_mm_unpacklo_pd(a.hi, b.hi), _mm_unpacklo_pd(c.hi, d.hi)};
    const Lanes td{_mm_unpackhi_pd(a.hi, b.hi), _mm_unpackhi_pd(c.hi, d.hi)};
    a = ta;
    b = tb;
    c = tc;
    d = td;
}

// Lanes in reverse order: (3, 2, 1, 0).
inline Lanes reversed(Lanes a) noexcept { return {_mm_shuffle_pd(a.hi, a.hi, 1), _mm_shuffle_pd(a.lo, a.lo, 1)}; }

} // namespace
} // namespace Cqt::Sse2
