#include "EngineTestSupport.h"

#include "engine/KernelSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using TestSupport::magnitude;
using TestSupport::makeEngine;

TEST(Kernels, AnalysisWindow) {
    auto engine = makeEngine(44100, 440);
    const auto& w = engine->window();
    ASSERT_EQ(w.size(), 512u);
    EXPECT_EQ(w[0], 0.0);
    EXPECT_NEAR(w[511], 0.0, 1e-16);
    const double middle = 0.5 * (1 - std::cos(510 * std::numbers::pi / 511));
    EXPECT_NEAR(w[255], middle, 1e-15);
    EXPECT_NEAR(w[256], middle, 1e-15);
    EXPECT_LT(w[255], 1.0);
    double sum = 0;
    for (int n = 0; n < 512; ++n) {
        EXPECT_NEAR(w[n], w[511 - n], 1e-15) << n;
        sum += w[n];
    }
    EXPECT_NEAR(sum, 255.5, 1e-12);
    // Every octave unit windows with the same values.
    for (const auto& unit : engine->octaves())
        EXPECT_EQ(std::vector<double>(unit.analysisWindow().begin(), unit.analysisWindow().end()), std::vector<double>(w.begin(), w.end()));
    // The window's zero ends make every temporal kernel start and end at 0.
    for (const auto& k : engine->temporalKernels()) {
        EXPECT_NEAR(magnitude(k[0]), 0.0, 1e-18);
        EXPECT_NEAR(magnitude(k[511]), 0.0, 1e-18);
    }
}

// Each spectral kernel is the closed-form window spectrum
// (1/512) sum_k w[k] e^{-2 pi i k (j/512 - f/r)}, evaluated here directly in
// long double. The kernel's phase k (-2 pi) (f / r) is rounded in double, up
// to |phase| eps = 1150 x 1.1e-16 = 1.3e-13 rad; with 512 terms of at most
// 1/512 each that bounds the difference by 1.3e-13, hence 2e-13 absolute.
// A conjugation or index fault is off by up to 0.5.
TEST(Kernels, SpectralKernelsAreWindowSpectraAtTheBinCentres) {
    auto engine = makeEngine(48000, 440);
    for (const int b : {0, 5, 11}) {
        const long double ratio = engine->binFrequencies()[0][b] / engine->octaveRates()[0];
        for (int j = 0; j < 256; ++j) {
            long double re = 0, im = 0;
            for (int k = 0; k < 512; ++k) {
                const long double a = -2 * std::numbers::pi_v<long double> * k * (j / 512.0L - ratio);
                re += engine->window()[k] * std::cos(a) / 512;
                im += engine->window()[k] * std::sin(a) / 512;
            }
            ASSERT_NEAR(engine->spectralKernels()[b][j].re, static_cast<double>(re), 2e-13) << b << ", " << j;
            ASSERT_NEAR(engine->spectralKernels()[b][j].im, static_cast<double>(im), 2e-13) << b << ", " << j;
        }
    }
}

struct ListCase {
    double rate, tuning;
    std::vector<int> counts;  // empty: not checked
    struct Span { int bin, first, last; };
    std::vector<Span> spans;
};

TEST(Kernels, BinListsAtTheReferenceSetUps) {
    const ListCase cases[] = {
        {44100, 440, {20, 10, 16, 24, 24, 21, 24, 22, 22, 24, 20, 24}, {{0, 88, 107}, {1, 98, 107}, {11, 172, 195}}},
        {48000, 440, {22, 22, 20, 20, 24, 20, 22, 20, 20, 20, 16, 24}, {{0, 79, 100}, {11, 157, 180}}},
        {44100, 415, {}, {{0, 81, 102}}},
        {44100, 465, {}, {{11, 186, 201}}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, tuning " << c.tuning);
        auto engine = makeEngine(c.rate, c.tuning);
        if (!c.counts.empty()) {
            std::vector<int> counts;
            for (const auto& list : engine->kernelBins()) counts.push_back(static_cast<int>(list.size()));
            EXPECT_EQ(counts, c.counts);
        }
        for (const auto& s : c.spans) {
            const auto& list = engine->kernelBins()[s.bin];
            ASSERT_FALSE(list.empty());
            EXPECT_EQ(list.front(), s.first) << "bin " << s.bin;
            EXPECT_EQ(list.back(), s.last) << "bin " << s.bin;
            // Contiguous here: every position of the span is listed.
            EXPECT_EQ(static_cast<int>(list.size()), s.last - s.first + 1) << "bin " << s.bin;
        }
    }
}

// Across the whole tuning range, in steps of 0.25 Hz, at both base rates:
// the list invariants hold and the sizes, positions and peaks stay in the
// ranges that the octave product is dimensioned for.
TEST(Kernels, BinListsAcrossTheTuningRange) {
    for (const double rate : {44100.0, 48000.0}) {
        auto engine = makeEngine(rate, 440);
        size_t fewest = 256, most = 0;
        int lowest = 256, highest = -1;
        double smallestPeak = 1, largestPeak = 0;
        for (double tuning = 415; tuning <= 465; tuning += 0.25) {
            engine->setTuningNow(tuning);
            engine->computeBinFrequencies();
            engine->recalculateKernels();
            for (int b = 0; b < 12; ++b) {
                const auto& list = engine->kernelBins()[b];
                size_t next = 0;
                double peak = 0;
                for (int j = 0; j < 256; ++j) {
                    const double m = magnitude(engine->spectralKernels()[b][j]);
                    peak = std::max(peak, m);
                    const bool listed = next < list.size() && list[next] == j;
                    ASSERT_EQ(listed, m > Cqt::kernelThreshold) << tuning << " Hz, bin " << b << ", position " << j;
                    if (listed) ++next;
                }
                ASSERT_EQ(next, list.size()) << "list not strictly ascending";
                fewest = std::min(fewest, list.size());
                most = std::max(most, list.size());
                lowest = std::min(lowest, list.front());
                highest = std::max(highest, list.back());
                smallestPeak = std::min(smallestPeak, peak);
                largestPeak = std::max(largestPeak, peak);
            }
        }
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        EXPECT_GE(fewest, 5u);
        EXPECT_LE(most, 24u);
        EXPECT_GE(lowest, 73);  // so position 0 (DC and half rate together) never occurs
        EXPECT_LE(highest, 205);
        EXPECT_GE(smallestPeak, 0.42);
        EXPECT_LE(largestPeak, 0.50);
    }
}

TEST(Kernels, ListsKeepRoomForEveryPosition) {
    auto engine = makeEngine(44100, 440);
    for (const auto& list : engine->kernelBins()) EXPECT_GE(list.capacity(), 256u);
    for (const auto& unit : engine->octaves())
        for (int set = 0; set < 2; ++set)
            for (const auto& list : unit.binsOfSet(set)) EXPECT_GE(list.capacity(), 256u);
}

} // namespace
