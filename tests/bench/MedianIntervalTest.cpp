// The paired benchmark's median interval: the order statistics it picks for
// a sample size, the coverage it claims, and the small samples that have no
// 95 % interval.

#include "bench/MedianInterval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Case {
    int n;
    int k;            // the interval is [x_(k), x_(n+1-k)]
    double coverage;  // 1 - 2 P(B(n, 1/2) < k)
};

TEST(MedianInterval, PicksTheWidestRankThatKeepsTheCoverage) {
    const Case cases[] = {
        {5, 1, 0.9375},        // too few for 95 %: the whole range
        {6, 1, 0.96875},
        {10, 2, 0.978515625},
        {20, 6, 0.9586105346679688},
        {100, 40, 0.9647997997822952},
    };
    std::mt19937 shuffle(7);
    for (const Case& c : cases) {
        // The values 1..n in some order, so a rank is its own value.
        std::vector<double> values;
        for (int i = 1; i <= c.n; ++i) values.push_back(i);
        std::shuffle(values.begin(), values.end(), shuffle);
        const Bench::MedianInterval m = Bench::medianInterval(values);
        EXPECT_EQ(m.median, 0.5 * (c.n + 1)) << c.n;
        EXPECT_EQ(m.low, c.k) << c.n;
        EXPECT_EQ(m.high, c.n + 1 - c.k) << c.n;
        EXPECT_NEAR(m.coverage, c.coverage, 1e-12) << c.n;
    }
}

TEST(MedianInterval, OneValueAndNone) {
    const Bench::MedianInterval one = Bench::medianInterval({1.04});
    EXPECT_EQ(one.median, 1.04);
    EXPECT_EQ(one.low, 1.04);
    EXPECT_EQ(one.high, 1.04);
    EXPECT_EQ(one.coverage, 0.0);
    const Bench::MedianInterval none = Bench::medianInterval({});
    EXPECT_EQ(none.median, 0.0);
    EXPECT_EQ(none.coverage, 0.0);
}

} // namespace
