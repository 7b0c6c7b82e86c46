#include "engine/Fft.h"

#include "engine/simd/FftKernels.h"

#include <cmath>
#include <new>
#include <numbers>

namespace Cqt {

namespace {

constexpr int32_t transformLength = 512;
constexpr int lanes = 4;
// One work-buffer vector: the real parts of the four lanes, then their
// imaginary parts.
constexpr int vectorDoubles = 2 * lanes;
constexpr int32_t maxGroups = transformLength / lanes;

// (cos, sin) of -2 pi numerator / denominator, rounded once from long double
// so that every table entry is the correctly rounded double in practice.
void storeTwiddle(double* pair, int64_t numerator, int64_t denominator) {
    const long double angle = -2.0L * std::numbers::pi_v<long double> * static_cast<long double>(numerator)
                              / static_cast<long double>(denominator);
    pair[0] = static_cast<double>(std::cos(angle));
    pair[1] = static_cast<double>(std::sin(angle));
}

// Radices are tried 4 first, then 2, each while it divides the rest; a 2
// moves to the front, so 128 = 2 x 4 x 4 x 4 and 64 = 4 x 4 x 4.
bool factorise(int32_t n, int32_t* factors) {
    // Only radices 4 and 2 are needed for a 512-point length.
    static constexpr int32_t order[] = {4, 2};
    int32_t count = 0;
    int32_t rest = n;
    for (int i = 0; i < 2; ++i) {
        while (rest % order[i] == 0 && count < 13) {
            factors[2 + count++] = order[i];
            rest /= order[i];
        }
    }
    if (rest != 1) return false;
    for (int32_t i = 1; i < count; ++i) {
        if (factors[2 + i] == 2) {
            for (int32_t j = i; j > 0; --j) factors[2 + j] = factors[1 + j];
            factors[2] = 2;
        }
    }
    factors[0] = n;
    factors[1] = count;
    return true;
}

std::unique_ptr<const FftPlan> makePlan(FftKind kind) {
    auto plan = std::make_unique<FftPlan>();
    plan->size = transformLength;
    plan->kind = kind;
    const int32_t packed = kind == FftKind::Real ? transformLength / 2 : transformLength;
    const int32_t groups = packed / lanes;
    plan->groups = groups;
    if (!factorise(groups, plan->factors)) return nullptr;

    plan->tables.resize(static_cast<std::size_t>((kind == FftKind::Real ? 12 : 8) * groups));
    double* combine = plan->tables.data();
    for (int32_t k = 0; k < groups; ++k)
        for (int32_t l = 1; l <= 3; ++l) storeTwiddle(combine + 6 * k + 2 * (l - 1), l * k, packed);
    double* radix = combine + 6 * groups;
    for (int32_t j = 0; j < groups; ++j) storeTwiddle(radix + 2 * j, j, groups);
    if (kind == FftKind::Real) {
        double* split = radix + 2 * groups;
        for (int32_t k = 0; k < 2 * groups; ++k) storeTwiddle(split + 2 * k, k, transformLength);
    }
    // Same values, regrouped so that one vector load gives four k at once.
    plan->laneTables.resize(static_cast<std::size_t>(6 * groups + (kind == FftKind::Real ? 256 : 0)));
    double* lanesTable = plan->laneTables.data();
    for (int32_t k = 0; k < groups; ++k) {
        const int32_t block = k / 4, j = k % 4;
        for (int32_t l = 0; l < 3; ++l) {
            lanesTable[24 * block + 8 * l + j] = combine[6 * k + 2 * l];
            lanesTable[24 * block + 8 * l + 4 + j] = combine[6 * k + 2 * l + 1];
        }
    }
    if (kind == FftKind::Real) {
        const double* split = plan->splitTable();
        for (int32_t k = 0; k < 128; ++k) {
            lanesTable[6 * groups + k] = 0.5 * split[2 * k];
            lanesTable[6 * groups + 128 + k] = 0.5 * split[2 * k + 1];
        }
    }
    return plan;
}

// One radix-2 pass of a Stockham autosort transform over four lanes:
// sub-transforms of length n at stride s become length n / 2 at stride 2s.
// step = groups / n turns the pass's twiddle W_n^p into radix-table entry p * step.
void radix2Pass(const double* x, double* y, int32_t n, int32_t s, const double* table, int32_t step) noexcept {
    const int32_t m = n / 2;
    for (int32_t p = 0; p < m; ++p) {
        const double wr = table[2 * p * step];
        const double wi = table[2 * p * step + 1];
        for (int32_t q = 0; q < s; ++q) {
            const double* a = x + vectorDoubles * (q + s * p);
            const double* b = x + vectorDoubles * (q + s * (p + m));
            double* y0 = y + vectorDoubles * (q + s * (2 * p));
            double* y1 = y + vectorDoubles * (q + s * (2 * p + 1));
            for (int l = 0; l < lanes; ++l) {
                const double dr = a[l] - b[l];
                const double di = a[l + lanes] - b[l + lanes];
                y0[l] = a[l] + b[l];
                y0[l + lanes] = a[l + lanes] + b[l + lanes];
                y1[l] = dr * wr - di * wi;
                y1[l + lanes] = dr * wi + di * wr;
            }
        }
    }
}

// One radix-4 pass: length n at stride s becomes length n / 4 at stride 4s.
void radix4Pass(const double* x, double* y, int32_t n, int32_t s, const double* table, int32_t step) noexcept {
    const int32_t m = n / 4;
    for (int32_t p = 0; p < m; ++p) {
        const double w1r = table[2 * p * step], w1i = table[2 * p * step + 1];
        const double w2r = table[4 * p * step], w2i = table[4 * p * step + 1];
        const double w3r = table[6 * p * step], w3i = table[6 * p * step + 1];
        for (int32_t q = 0; q < s; ++q) {
            const double* a = x + vectorDoubles * (q + s * p);
            const double* b = x + vectorDoubles * (q + s * (p + m));
            const double* c = x + vectorDoubles * (q + s * (p + 2 * m));
            const double* d = x + vectorDoubles * (q + s * (p + 3 * m));
            double* y0 = y + vectorDoubles * (q + s * (4 * p));
            double* y1 = y + vectorDoubles * (q + s * (4 * p + 1));
            double* y2 = y + vectorDoubles * (q + s * (4 * p + 2));
            double* y3 = y + vectorDoubles * (q + s * (4 * p + 3));
            for (int l = 0; l < lanes; ++l) {
                const int li = l + lanes;
                const double apcR = a[l] + c[l], apcI = a[li] + c[li];
                const double amcR = a[l] - c[l], amcI = a[li] - c[li];
                const double bpdR = b[l] + d[l], bpdI = b[li] + d[li];
                const double bmdR = b[l] - d[l], bmdI = b[li] - d[li];
                // t1 = (a - c) - i (b - d), t2 = (a + c) - (b + d), t3 = (a - c) + i (b - d)
                const double t1R = amcR + bmdI, t1I = amcI - bmdR;
                const double t2R = apcR - bpdR, t2I = apcI - bpdI;
                const double t3R = amcR - bmdI, t3I = amcI + bmdR;
                y0[l] = apcR + bpdR;
                y0[li] = apcI + bpdI;
                y1[l] = t1R * w1r - t1I * w1i;
                y1[li] = t1R * w1i + t1I * w1r;
                y2[l] = t2R * w2r - t2I * w2i;
                y2[li] = t2R * w2i + t2I * w2r;
                y3[l] = t3R * w3r - t3I * w3i;
                y3[li] = t3R * w3i + t3I * w3r;
            }
        }
    }
}

// Recombines the four lane transforms Z_l (length P = groups) into the
// transform of the whole sequence, Z[k + P q] = sum_l W^{l k} Z_l[k] (-i)^{l q},
// written as interleaved (re, im) pairs in natural order.
void combineLanes(const double* x, double* out, int32_t groups, const double* table) noexcept {
    for (int32_t k = 0; k < groups; ++k) {
        const double* v = x + vectorDoubles * k;
        const double* w = table + 6 * k;
        const double t0R = v[0], t0I = v[4];
        const double t1R = v[1] * w[0] - v[5] * w[1], t1I = v[1] * w[1] + v[5] * w[0];
        const double t2R = v[2] * w[2] - v[6] * w[3], t2I = v[2] * w[3] + v[6] * w[2];
        const double t3R = v[3] * w[4] - v[7] * w[5], t3I = v[3] * w[5] + v[7] * w[4];
        const double apcR = t0R + t2R, apcI = t0I + t2I;
        const double amcR = t0R - t2R, amcI = t0I - t2I;
        const double bpdR = t1R + t3R, bpdI = t1I + t3I;
        const double bmdR = t1R - t3R, bmdI = t1I - t3I;
        double* o0 = out + 2 * k;
        double* o1 = out + 2 * (k + groups);
        double* o2 = out + 2 * (k + 2 * groups);
        double* o3 = out + 2 * (k + 3 * groups);
        o0[0] = apcR + bpdR;
        o0[1] = apcI + bpdI;
        o1[0] = amcR + bmdI;
        o1[1] = amcI - bmdR;
        o2[0] = apcR - bpdR;
        o2[1] = apcI - bpdI;
        o3[0] = amcR - bmdI;
        o3[1] = amcI + bmdR;
    }
}

// In place: Z (256 complex, the transform of z[n] = x[2n] + i x[2n + 1])
// becomes the packed real spectrum of x. With E and O the spectra of the
// even and odd samples, X[k] = E[k] + W^k O[k] and X[256 - k] = conj(E[k] - W^k O[k]).
void splitRealSpectrum(double* z, const double* table) noexcept {
    const double z0R = z[0], z0I = z[1];
    z[0] = z0R + z0I;
    z[1] = z0R - z0I;
    constexpr int32_t half = transformLength / 2;
    for (int32_t k = 1; k < half / 2; ++k) {
        double* a = z + 2 * k;
        double* b = z + 2 * (half - k);
        const double eR = 0.5 * (a[0] + b[0]), eI = 0.5 * (a[1] - b[1]);
        const double oR = 0.5 * (a[1] + b[1]), oI = -0.5 * (a[0] - b[0]);
        const double wr = table[2 * k], wi = table[2 * k + 1];
        const double tR = oR * wr - oI * wi, tI = oR * wi + oI * wr;
        a[0] = eR + tR;
        a[1] = eI + tI;
        b[0] = eR - tR;
        b[1] = tI - eI;
    }
    // k = 128 pairs with itself: X[128] = conj(Z[128]).
    z[half + 1] = -z[half + 1];
}

} // namespace

const char* fftVariantName(FftVariant variant) noexcept {
    switch (variant) {
    case FftVariant::Plain: return "plain";
    case FftVariant::Sse2: return "sse2";
    case FftVariant::Avx2: return "avx2";
    }
    return "unknown";
}

bool Fft::variantAvailable(FftVariant variant) noexcept {
    switch (variant) {
    case FftVariant::Plain: return true;
    case FftVariant::Sse2: return simd::sse2Compiled;
    case FftVariant::Avx2:
#if defined(__x86_64__) || defined(__i386__)
        if (!simd::avx2Compiled) return false;
        __builtin_cpu_init();
        // Also false when the operating system does not save the AVX registers.
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

FftVariant Fft::bestVariant() noexcept {
    for (const FftVariant variant : {FftVariant::Avx2, FftVariant::Sse2})
        if (variantAvailable(variant)) return variant;
    return FftVariant::Plain;
}

Fft::Fft(FftKind kind) : Fft(kind, bestVariant()) {}

Fft::Fft(FftKind kind, FftVariant variant)
    : chosen(variantAvailable(variant) ? variant : bestVariant()) {
    try {
        plan = makePlan(kind);
    } catch (const std::bad_alloc&) {
        plan = nullptr;
    }
    length = plan ? plan->size : 0;
}

void Fft::forward(const double* input, double* output) const noexcept {
    if (!plan) return;
    switch (chosen) {
    case FftVariant::Avx2: simd::forwardAvx2(*plan, input, output); return;
    case FftVariant::Sse2: simd::forwardSse2(*plan, input, output); return;
    case FftVariant::Plain: break;
    }
    forwardPlain(input, output);
}

void Fft::forwardPlain(const double* input, double* output) const noexcept {
    if (!plan) return;
    const int32_t groups = plan->groups;
    const int32_t passes = plan->factors[1];
    alignas(dataAlignment) double scratch[vectorDoubles * maxGroups];

    // The passes alternate between the scratch and the output; start where
    // the last pass ends in the scratch, so the lane combination can write
    // the output directly.
    double* current = passes % 2 == 0 ? scratch : output;
    double* other = current == scratch ? output : scratch;

    // Four consecutive complex inputs form one lane vector. For Real, samples
    // 2n and 2n + 1 are the real and imaginary part of packed value n, so
    // both kinds load the same way.
    for (int32_t v = 0; v < groups; ++v) {
        const double* in = input + vectorDoubles * v;
        double* dst = current + vectorDoubles * v;
        for (int l = 0; l < lanes; ++l) {
            dst[l] = in[2 * l];
            dst[l + lanes] = in[2 * l + 1];
        }
    }

    const double* radixTable = plan->radixTable();
    int32_t n = groups;
    int32_t s = 1;
    for (int32_t f = 0; f < passes; ++f) {
        const int32_t radix = plan->factors[2 + f];
        const int32_t step = groups / n;
        if (radix == 4)
            radix4Pass(current, other, n, s, radixTable, step);
        else
            radix2Pass(current, other, n, s, radixTable, step);
        n /= radix;
        s *= radix;
        double* t = current;
        current = other;
        other = t;
    }

    combineLanes(current, output, groups, plan->combineTable());
    if (plan->kind == FftKind::Real) splitRealSpectrum(output, plan->splitTable());
}

} // namespace Cqt
