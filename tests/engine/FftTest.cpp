#include "engine/Fft.h"

#include "engine/AlignedArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int N = 512;
constexpr double pi = std::numbers::pi;

// Plain O(N^2) DFT in long double, with the twiddle of k n taken from an
// exact index (k n mod N) so that the reference's own error stays near 1e-19.
// Returns the spectrum in the layout of the kind under test.
std::vector<double> referenceDft(Cqt::FftKind kind, const double* input) {
    std::vector<long double> c(N), s(N);
    for (int j = 0; j < N; ++j) {
        const long double a = -2.0L * std::numbers::pi_v<long double> * j / N;
        c[j] = std::cos(a);
        s[j] = std::sin(a);
    }
    std::vector<long double> re(N, 0.0L), im(N, 0.0L);
    for (int k = 0; k < N; ++k) {
        for (int n = 0; n < N; ++n) {
            const int j = (k * n) % N;
            const long double xr = kind == Cqt::FftKind::Real ? input[n] : input[2 * n];
            const long double xi = kind == Cqt::FftKind::Real ? 0.0L : input[2 * n + 1];
            re[k] += xr * c[j] - xi * s[j];
            im[k] += xr * s[j] + xi * c[j];
        }
    }
    if (kind == Cqt::FftKind::Complex) {
        std::vector<double> out(2 * N);
        for (int k = 0; k < N; ++k) {
            out[2 * k] = static_cast<double>(re[k]);
            out[2 * k + 1] = static_cast<double>(im[k]);
        }
        return out;
    }
    std::vector<double> out(N);
    out[0] = static_cast<double>(re[0]);
    out[1] = static_cast<double>(re[N / 2]);
    for (int k = 1; k < N / 2; ++k) {
        out[2 * k] = static_cast<double>(re[k]);
        out[2 * k + 1] = static_cast<double>(im[k]);
    }
    return out;
}

int valueCount(Cqt::FftKind kind) { return kind == Cqt::FftKind::Real ? N : 2 * N; }

std::vector<double> transform(const Cqt::Fft& fft, const std::vector<double>& input) {
    Cqt::AlignedArray<double> in(input.size()), out(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) in[i] = input[i];
    fft.forward(in.data(), out.data());
    return std::vector<double>(out.begin(), out.end());
}

TEST(Fft, PlanShape) {
    struct Case { Cqt::FftKind kind; int32_t groups; std::vector<int32_t> factors; };
    for (const Case& c : {Case{Cqt::FftKind::Real, 64, {64, 3, 4, 4, 4}},
                          Case{Cqt::FftKind::Complex, 128, {128, 4, 2, 4, 4, 4}}}) {
        const Cqt::Fft fft(c.kind);
        ASSERT_EQ(fft.size(), 512);
        const Cqt::FftPlan* plan = fft.getPlan();
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->size, 512);
        EXPECT_EQ(plan->kind, c.kind);
        EXPECT_EQ(plan->groups, c.groups);
        EXPECT_EQ(std::vector<int32_t>(plan->factors, plan->factors + c.factors.size()), c.factors);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(plan->tables.data()) % 64, 0u);
    }
}

// Known transforms. Exact values are expected; the tolerance 1e-12 of the
// peak is three orders above the ~1e-15 that a 512-point radix-4
// transform's rounding reaches, and far below any indexing or sign fault.
TEST(Fft, KnownSignals) {
    struct Case {
        const char* name;
        Cqt::FftKind kind;
        std::function<double(int)> input;  // value i of the input array
        std::function<double(int)> expected;  // value i of the output array
    };
    const auto real = Cqt::FftKind::Real;
    const auto complex = Cqt::FftKind::Complex;
    const Case cases[] = {
        {"impulse", real, [](int n) { return n == 0 ? 1.0 : 0.0; },
         [](int i) { return i < 2 || i % 2 == 0 ? 1.0 : 0.0; }},
        {"constant", real, [](int) { return 1.0; }, [](int i) { return i == 0 ? 512.0 : 0.0; }},
        {"alternating", real, [](int n) { return n % 2 == 0 ? 1.0 : -1.0; },
         [](int i) { return i == 1 ? 512.0 : 0.0; }},
        {"cos 10", real, [](int n) { return std::cos(2 * pi * 10 * n / N); },
         [](int i) { return i == 20 ? 256.0 : 0.0; }},
        {"sin 10", real, [](int n) { return std::sin(2 * pi * 10 * n / N); },
         [](int i) { return i == 21 ? -256.0 : 0.0; }},
        {"complex exp +5", complex,
         [](int i) { const double a = 2 * pi * 5 * (i / 2) / N; return i % 2 == 0 ? std::cos(a) : std::sin(a); },
         [](int i) { return i == 10 ? 512.0 : 0.0; }},
        {"complex exp -5", complex,
         [](int i) { const double a = -2 * pi * 5 * (i / 2) / N; return i % 2 == 0 ? std::cos(a) : std::sin(a); },
         [](int i) { return i == 1014 ? 512.0 : 0.0; }},
        {"complex impulse at 1", complex, [](int i) { return i == 2 ? 1.0 : 0.0; },
         [](int i) { const double a = -2 * pi * (i / 2) / N; return i % 2 == 0 ? std::cos(a) : std::sin(a); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Cqt::Fft fft(c.kind);
        std::vector<double> in(valueCount(c.kind));
        for (std::size_t i = 0; i < in.size(); ++i) in[i] = c.input(static_cast<int>(i));
        const std::vector<double> out = transform(fft, in);
        double peak = 0;
        for (std::size_t i = 0; i < out.size(); ++i) peak = std::max(peak, std::abs(c.expected(static_cast<int>(i))));
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], c.expected(static_cast<int>(i)), 1e-12 * peak) << "output " << i;
    }
}

// Random inputs against the long-double DFT. Relative error is measured two
// ways: the Euclidean norm of the difference over the norm of the reference
// spectrum, and the largest difference of any output value over the largest
// reference magnitude. Rounding of a 512-point transform gives ~1e-16 for
// both; 1e-12 leaves room for compilers and still catches a wrong twiddle.
TEST(Fft, MatchesLongDoubleDftOnRandomInput) {
    std::mt19937_64 rng(20261221);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (const Cqt::FftKind kind : {Cqt::FftKind::Real, Cqt::FftKind::Complex}) {
        const Cqt::Fft fft(kind);
        double worstNorm = 0, worstMax = 0;
        for (int trial = 0; trial < 8; ++trial) {
            std::vector<double> in(valueCount(kind));
            // Mix in a large-amplitude trial so that scale faults show.
            const double scale = trial == 7 ? 1e6 : 1.0;
            for (double& v : in) v = scale * uniform(rng);
            const std::vector<double> out = transform(fft, in);
            const std::vector<double> ref = referenceDft(kind, in.data());
            long double diff2 = 0, ref2 = 0;
            double maxDiff = 0, maxRef = 0;
            for (std::size_t i = 0; i < out.size(); ++i) {
                const long double d = static_cast<long double>(out[i]) - ref[i];
                diff2 += d * d;
                ref2 += static_cast<long double>(ref[i]) * ref[i];
                maxDiff = std::max(maxDiff, static_cast<double>(std::abs(d)));
                maxRef = std::max(maxRef, std::abs(ref[i]));
            }
            worstNorm = std::max(worstNorm, static_cast<double>(std::sqrt(diff2 / ref2)));
            worstMax = std::max(worstMax, maxDiff / maxRef);
        }
        std::printf("[ measured ] %s: relative error %.3g (norm), %.3g (max over peak)\n",
                    kind == Cqt::FftKind::Real ? "Real" : "Complex", worstNorm, worstMax);
        EXPECT_LT(worstNorm, 1e-12);
        EXPECT_LT(worstMax, 1e-12);
    }
}

// The input stays as it was and a second call reproduces the first bit for
// bit, also when two threads share one instance.
TEST(Fft, InputUnchangedRepeatableAndShareable) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (const Cqt::FftKind kind : {Cqt::FftKind::Real, Cqt::FftKind::Complex}) {
        const Cqt::Fft fft(kind);
        const std::size_t count = static_cast<std::size_t>(valueCount(kind));
        Cqt::AlignedArray<double> in(count), first(count), second(count);
        for (double& v : in) v = uniform(rng);
        const std::vector<double> kept(in.begin(), in.end());
        fft.forward(in.data(), first.data());
        fft.forward(in.data(), second.data());
        EXPECT_EQ(std::vector<double>(in.begin(), in.end()), kept);
        EXPECT_EQ(std::vector<double>(first.begin(), first.end()), std::vector<double>(second.begin(), second.end()));

        std::vector<std::vector<double>> fromThreads(2);
        std::vector<std::thread> threads;
        for (auto& result : fromThreads)
            threads.emplace_back([&fft, &in, &result, count] {
                Cqt::AlignedArray<double> out(count);
                for (int i = 0; i < 200; ++i) fft.forward(in.data(), out.data());
                result.assign(out.begin(), out.end());
            });
        for (auto& t : threads) t.join();
        for (const auto& result : fromThreads) EXPECT_EQ(result, std::vector<double>(first.begin(), first.end()));
    }
}

} // namespace
