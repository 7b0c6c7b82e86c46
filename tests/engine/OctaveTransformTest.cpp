#include "EngineTestSupport.h"

#include "engine/CircularBuffer.h"
#include "engine/OctaveTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace {

using TestSupport::magnitude;
using TestSupport::makeEngine;

// A unit reading its own 1024-slot ring, with kernels from an engine at
// `rate` and `tuning`.
struct UnitFixture {
    explicit UnitFixture(double rate = 44100, double tuning = 440, bool install = true)
        : engine(makeEngine(rate, tuning)), unit(std::make_unique<Cqt::OctaveTransform>()) {
        ring.resize(1024);
        unit->setSource(&ring);
        if (install) {
            EXPECT_TRUE(unit->setKernels(engine->spectralKernels(), engine->kernelBins()));
        }
    }
    void fill(const std::function<double(int)>& signal, int count = 512) {
        std::vector<double> samples(count);
        for (int n = 0; n < count; ++n) samples[n] = signal(n);
        ring.write(samples.data(), count);
    }
    std::vector<double> magnitudes(Cqt::ScheduleElement element = {}) {
        unit->compute(element);
        std::vector<double> m;
        for (const auto& r : unit->results()) m.push_back(magnitude(r));
        return m;
    }
    std::unique_ptr<Cqt::ConstantQTransform> engine;
    Cqt::CircularBuffer ring;
    std::unique_ptr<Cqt::OctaveTransform> unit;
};

TEST(OctaveTransform, SilenceAndNoKernelsGiveZero) {
    UnitFixture silent;
    for (const double m : silent.magnitudes()) EXPECT_EQ(m, 0.0);

    UnitFixture uninstalled(44100, 440, false);
    std::mt19937 rng(3);
    std::normal_distribution<double> noise;
    uninstalled.fill([&](int) { return noise(rng); });
    for (const double m : uninstalled.magnitudes()) EXPECT_EQ(m, 0.0);

    Cqt::OctaveTransform unbound;  // no source: defined zeros
    unbound.compute({});
    for (const auto& r : unbound.results()) EXPECT_EQ(magnitude(r), 0.0);
}

// A sine at bin b's centre: 4.2342 A in bin b whatever its phase, little in
// the neighbours. The expected peak is computed from the window; what that
// closed form leaves out (the mirror image at -f, the kernel values below
// the list threshold) measured 6e-7 A, hence 1e-5 A.
// The neighbours stay below 0.0003 A only in the upper part of the octave.
// Near its bottom a semitone is under six spectrum positions wide and the
// window's side lobes reach 0.00126 A (48000 Hz, bin 0 into bin 1; the same
// figure comes from a direct long-double evaluation of the sums), so the
// bound here is 0.0015 A, 69 dB below the peak.
TEST(OctaveTransform, SineAtBinCentre) {
    const double gain = TestSupport::sineAtCentreGain();
    EXPECT_NEAR(gain, 4.2342, 5e-5);
    double worstNeighbour = 0, worstPeakError = 0;
    for (const double rate : {44100.0, 48000.0}) {
        UnitFixture f(rate, 440);
        for (int b = 0; b < 12; ++b) {
            for (const double phase : {0.0, 0.7, 1.9, 3.1, 4.4}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, bin " << b << ", phase " << phase);
                const double a = 0.8;
                const double ratio = f.engine->binFrequencies()[0][b] / rate;
                f.fill([&](int n) { return a * std::sin(2 * std::numbers::pi * n * ratio + phase); });
                const std::vector<double> m = f.magnitudes();
                EXPECT_NEAR(m[b], gain * a, 1e-5 * a);
                worstPeakError = std::max(worstPeakError, std::abs(m[b] - gain * a) / a);
                for (const int n : {b - 1, b + 1}) {
                    if (n < 0 || n > 11) continue;
                    EXPECT_LT(m[n], 0.0015 * a) << "neighbour " << n;
                    worstNeighbour = std::max(worstNeighbour, m[n] / a);
                }
            }
        }
    }
    std::printf("[ measured ] peak error %.3g A, worst neighbour %.3g A\n", worstPeakError, worstNeighbour);
}

// The unit is linear: doubling the input doubles every value exactly
// (scaling by two is exact in binary floating point), and the values of a
// sum are the sums of the values to within rounding.
TEST(OctaveTransform, Linearity) {
    UnitFixture f;
    std::mt19937 rng(11);
    std::normal_distribution<double> noise;
    std::vector<double> x(512), y(512);
    for (int n = 0; n < 512; ++n) {
        x[n] = noise(rng);
        y[n] = std::sin(0.37 * n);
    }
    auto run = [&](const std::function<double(int)>& s) {
        f.fill(s);
        f.unit->compute({});
        return std::vector<Cqt::Complex>(f.unit->results().begin(), f.unit->results().end());
    };
    const auto rx = run([&](int n) { return x[n]; });
    const auto r2x = run([&](int n) { return 2 * x[n]; });
    const auto ry = run([&](int n) { return y[n]; });
    const auto rsum = run([&](int n) { return x[n] + y[n]; });
    for (int b = 0; b < 12; ++b) {
        EXPECT_EQ(r2x[b].re, 2 * rx[b].re);
        EXPECT_EQ(r2x[b].im, 2 * rx[b].im);
        // Values are of order 1; a few hundred roundings of 1e-16 each.
        EXPECT_NEAR(rsum[b].re, rx[b].re + ry[b].re, 1e-12);
        EXPECT_NEAR(rsum[b].im, rx[b].im + ry[b].im, 1e-12);
    }
}

// An impulse in the middle of the frame spreads evenly: each bin gets about
// w[255] / sqrt(512) = 0.0442 (the kernel's energy outside its list is what
// moves it by up to ~1 %).
TEST(OctaveTransform, ImpulseAtFrameCentre) {
    for (const double rate : {44100.0, 48000.0}) {
        UnitFixture f(rate, 440);
        f.fill([](int n) { return n == 255 ? 1.0 : 0.0; });
        for (const double m : f.magnitudes()) EXPECT_NEAR(m, 0.0442, 0.0005) << rate;
    }
}

// The spectrum alone: the same spectrum as a full computation of that frame,
// to the bit, and the bins of the last full computation left as they were.
TEST(OctaveTransform, SpectrumAloneMatchesAFullComputationAndKeepsTheBins) {
    UnitFixture alone, full;
    auto signal = [](int n) { return std::sin(0.13 * n) + 0.2 * std::cos(0.031 * n * n); };
    alone.fill(signal, 600);
    full.fill(signal, 600);
    const Cqt::ScheduleElement newest{0, 3, 0}, older{0, 3, 16};
    alone.unit->compute(newest);
    std::vector<Cqt::Complex> bins(alone.unit->results().begin(), alone.unit->results().end());
    alone.unit->computeSpectrum(older);
    full.unit->compute(older);
    for (int j = 0; j < 256; ++j) {
        EXPECT_EQ(alone.unit->lastSpectrum()[j].re, full.unit->lastSpectrum()[j].re) << j;
        EXPECT_EQ(alone.unit->lastSpectrum()[j].im, full.unit->lastSpectrum()[j].im) << j;
    }
    for (int b = 0; b < 12; ++b) {
        EXPECT_EQ(alone.unit->result(b).re, bins[static_cast<size_t>(b)].re) << b;
        EXPECT_EQ(alone.unit->result(b).im, bins[static_cast<size_t>(b)].im) << b;
    }
}

// The delay selects the frame that ends that many samples before the newest.
TEST(OctaveTransform, DelaySelectsAnOlderFrame) {
    UnitFixture shifted, exact;
    auto signal = [](int n) { return std::sin(0.21 * n) + 0.3 * std::cos(0.05 * n * n); };
    shifted.fill(signal, 522);
    exact.fill(signal, 512);
    const auto older = shifted.magnitudes({0, 3, 10});
    const auto newest = exact.magnitudes({0, 3, 0});
    EXPECT_EQ(older, newest);
}

TEST(OctaveTransform, InstallationIgnoresPositionsOutsideTheSpectrum) {
    UnitFixture f(44100, 440, false);
    Cqt::KernelBins bins = Cqt::makeKernelBins();
    bins[0] = {-5, 100, 256, 1000000};
    ASSERT_TRUE(f.unit->setKernels(f.engine->spectralKernels(), bins));
    const auto& installed = f.unit->publishedBins();
    EXPECT_EQ(installed[0], std::vector<int32_t>{100});
}

// An install never waits: while a computation holds the spare set, the
// install reports failure and leaves the published set alone; once the set
// is free the same install goes through.
TEST(OctaveTransform, InstallIntoASetInUseFailsWithoutWaiting) {
    UnitFixture f(44100, 440, false);
    const int32_t before = f.unit->publishedSetIndex();
    f.unit->holdReadingSet(1 - before);
    EXPECT_FALSE(f.unit->setKernels(f.engine->spectralKernels(), f.engine->kernelBins()));
    EXPECT_EQ(f.unit->publishedSetIndex(), before);
    for (const auto& list : f.unit->binsOfSet(1 - before)) EXPECT_TRUE(list.empty());
    // Reading the published set does not block an install into the spare one.
    f.unit->holdReadingSet(before);
    EXPECT_TRUE(f.unit->setKernels(f.engine->spectralKernels(), f.engine->kernelBins()));
    EXPECT_EQ(f.unit->publishedSetIndex(), 1 - before);
}

// One thread computes without pause while another installs two different
// kernel sets in turn. Every result must be exactly the result of one
// complete set: a mixture of one set's kernels with the other's lists, or a
// list caught half-rewritten, gives other numbers. Counts, not time, bound
// the run, so it behaves the same on a loaded two-core machine.
TEST(OctaveTransform, InstallsDuringComputationNeverMix) {
    UnitFixture f(44100, 440, false);
    auto other = makeEngine(44100, 452.5);
    f.fill([](int n) { return std::sin(0.4 * n) + 0.5 * std::sin(0.11 * n + 1); });

    const Cqt::SpectralKernels* kernels[2] = {&f.engine->spectralKernels(), &other->spectralKernels()};
    const Cqt::KernelBins* bins[2] = {&f.engine->kernelBins(), &other->kernelBins()};
    std::vector<Cqt::Complex> expected[2];
    for (int s = 0; s < 2; ++s) {
        ASSERT_TRUE(f.unit->setKernels(*kernels[s], *bins[s]));
        f.unit->compute({});
        expected[s].assign(f.unit->results().begin(), f.unit->results().end());
    }
    auto matches = [](const Cqt::OctaveTransform& u, const std::vector<Cqt::Complex>& e) {
        for (int b = 0; b < 12; ++b)
            if (u.results()[b].re != e[b].re || u.results()[b].im != e[b].im) return false;
        return true;
    };

    constexpr int installs = 4000;
    std::atomic<bool> done{false};
    int refused = 0;
    std::thread installer([&] {
        for (int i = 0; i < installs; ++i) {
            while (!f.unit->setKernels(*kernels[i % 2], *bins[i % 2])) {
                ++refused;
                std::this_thread::yield();
            }
        }
        done.store(true, std::memory_order_release);
    });
    long computations = 0, mixed = 0;
    while (!done.load(std::memory_order_acquire) || computations < 1000) {
        f.unit->compute({});
        ++computations;
        if (!matches(*f.unit, expected[0]) && !matches(*f.unit, expected[1])) ++mixed;
    }
    installer.join();
    std::printf("[ measured ] %ld computations, %d installs refused\n", computations, refused);
    EXPECT_EQ(mixed, 0) << "of " << computations << " computations (" << refused << " installs refused)";
    // The last install (set 1) is the one in use afterwards.
    f.unit->compute({});
    EXPECT_TRUE(matches(*f.unit, expected[1]));
}

} // namespace
