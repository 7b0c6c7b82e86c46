// Every transform variant this build and processor can run, against the
// plain transform, on random and on structured inputs, both kinds.

#include "engine/AlignedArray.h"
#include "engine/Fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Cqt::Fft;
using Cqt::FftKind;
using Cqt::FftVariant;

constexpr FftVariant allVariants[] = {FftVariant::Plain, FftVariant::Sse2, FftVariant::Avx2};

int doubles(FftKind kind) { return kind == FftKind::Real ? 512 : 1024; }

// Inputs: noise at several scales, and the signals whose spectra have exact
// zeros (impulse, constant, alternating, a bin-centred cosine).
std::vector<std::vector<double>> inputs(FftKind kind) {
    const int count = doubles(kind);
    std::vector<std::vector<double>> all;
    std::mt19937_64 random(2024);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (const double scale : {1.0, 1e-200, 1e150, 3.7e-5}) {
        for (int repeat = 0; repeat < 8; ++repeat) {
            std::vector<double> x(static_cast<std::size_t>(count));
            for (double& v : x) v = scale * uniform(random);
            all.push_back(x);
        }
    }
    std::vector<double> impulse(static_cast<std::size_t>(count), 0.0), constant(impulse), alternating(impulse),
        cosine(impulse);
    impulse[0] = 1.0;
    for (int n = 0; n < count; ++n) {
        constant[n] = 1.0;
        alternating[n] = n % 2 ? -1.0 : 1.0;
        cosine[n] = std::cos(2 * std::numbers::pi * 10 * n / count);
    }
    for (auto* x : {&impulse, &constant, &alternating, &cosine}) all.push_back(*x);
    return all;
}

// The largest difference from the plain transform, relative to the largest
// output magnitude of the plain transform (a per-bin relative error means
// nothing where a bin is zero).
double relativeDifference(const Fft& fft, const double* in, int count, int offset) {
    Cqt::AlignedArray<double> expected(static_cast<std::size_t>(count)), got(static_cast<std::size_t>(count + offset));
    fft.forwardPlain(in, expected.data());
    fft.forward(in, got.data() + offset);
    double peak = 0.0, difference = 0.0;
    for (int i = 0; i < count; ++i) {
        peak = std::max(peak, std::fabs(expected[i]));
        difference = std::max(difference, std::fabs(expected[i] - got[i + offset]));
    }
    return peak > 0 ? difference / peak : difference;
}

TEST(FftVariants, EveryAvailableVariantMatchesThePlainTransform) {
    // Tolerance 1e-13 relative: the vector forms evaluate the plain form's
    // expressions in the same order, without fused multiply-add, and skip
    // only multiplications by the twiddle 1 (exact), so the expected
    // difference is 0; the bound is the accepted error of a 512-point
    // transform, a thousand times its rounding (~1e-16).
    for (const FftKind kind : {FftKind::Real, FftKind::Complex}) {
        for (const FftVariant variant : allVariants) {
            if (!Fft::variantAvailable(variant)) {
                std::printf("variant %s not available here, not tested\n", Cqt::fftVariantName(variant));
                continue;
            }
            const Fft fft(kind, variant);
            ASSERT_EQ(fft.variant(), variant);
            ASSERT_EQ(fft.size(), 512);
            double worst = 0.0;
            for (const std::vector<double>& x : inputs(kind)) {
                Cqt::AlignedArray<double> in(x.size());
                std::copy(x.begin(), x.end(), in.begin());
                // Aligned output, and one shifted by a double: the vector
                // code must not depend on the alignment it is promised.
                for (const int offset : {0, 1}) {
                    const double d = relativeDifference(fft, in.data(), doubles(kind), offset);
                    EXPECT_LE(d, 1e-13) << Cqt::fftVariantName(variant) << " kind " << static_cast<int>(kind);
                    worst = std::max(worst, d);
                }
                EXPECT_TRUE(std::equal(x.begin(), x.end(), in.begin())) << "input changed";
            }
            char text[32];
            std::snprintf(text, sizeof text, "%.3g", worst);
            RecordProperty(std::string(Cqt::fftVariantName(variant)) + (kind == FftKind::Real ? "_real" : "_complex"),
                           text);
        }
    }
}

TEST(FftVariants, SelectionFallsBackToWhatThisProcessorRuns) {
    const FftVariant best = Fft::bestVariant();
    EXPECT_TRUE(Fft::variantAvailable(best));
    EXPECT_TRUE(Fft::variantAvailable(FftVariant::Plain));
    EXPECT_EQ(Fft(FftKind::Real).variant(), best);
    for (const FftVariant variant : allVariants) {
        const Fft fft(FftKind::Complex, variant);
        EXPECT_EQ(fft.variant(), Fft::variantAvailable(variant) ? variant : best);
    }
    // The best is never below an available faster one.
    if (Fft::variantAvailable(FftVariant::Avx2)) {
        EXPECT_EQ(best, FftVariant::Avx2);
    }
}

} // namespace
