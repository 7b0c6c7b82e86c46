#pragma once
// The precomputed, read-only part of a 512-point transform: its shape and
// every trigonometric value it needs. Built once by Cqt::Fft's constructor
// and never written afterwards, so any number of threads may transform with
// one plan at the same time.

#include "engine/AlignedArray.h"

#include <cstdint>

namespace Cqt {

enum class FftKind : int32_t { Real = 0, Complex = 1 };

struct FftPlan {
    // Transform length N: 512 for both kinds.
    int32_t size = 0;
    // Length of each of the four interleaved sub-transforms, which is also the
    // number of four-lane complex vectors in a work buffer: 64 for Real (the
    // 512 samples are packed into 256 complex values first), 128 for Complex.
    int32_t groups = 0;
    // Factorisation of `groups`: [0] = groups, [1] = number of radix passes,
    // then the radices in pass order (a 2 always first).
    int32_t factors[15] = {};
    FftKind kind = FftKind::Real;
    // Twiddle tables, 64-byte aligned, as (cos, sin) pairs of negative angles:
    //   [0, 6 * groups)         combine table: for k < groups and l = 1..3,
    //                           e^{-2 pi i l k / (4 * groups)}
    //   [6 * groups, 8 * groups) radix table: e^{-2 pi i j / groups}, j < groups
    //   Real only, [8 * groups, 12 * groups): split table: e^{-2 pi i k / 512},
    //                           k < 128, which separates the packed halves
    AlignedArray<double> tables;
    // Tables of the vectorised transforms, the same values regrouped: the
    // combine table per block of four k, for l = 1..3 the four cosines then
    // the four sines (6 x groups doubles); Real only, then half the split
    // table's 128 cosines followed by half its 128 sines (halving is exact).
    AlignedArray<double> laneTables;

    const double* combineTable() const noexcept { return tables.data(); }
    const double* radixTable() const noexcept { return tables.data() + 6 * groups; }
    const double* splitTable() const noexcept { return tables.data() + 8 * groups; }
    const double* laneCombineTable() const noexcept { return laneTables.data(); }
    const double* laneSplitHalfCosines() const noexcept { return laneTables.data() + 6 * groups; }
    const double* laneSplitHalfSines() const noexcept { return laneTables.data() + 6 * groups + 128; }
};

} // namespace Cqt
