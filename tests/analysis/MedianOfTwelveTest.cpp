// The median network against a full sort. By the 0-1 principle a network
// of compare-exchanges that places the sixth and seventh smallest of every
// input of zeros and ones places them for every input, so the 4096 inputs
// of zeros and ones prove the network; random values with ties check the
// arithmetic around it, to the bit.

#include "analysis/MedianOfTwelve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>

namespace {

double sortedMedian(const double (&v)[12])
{
    double s[12];
    std::copy(std::begin(v), std::end(v), s);
    std::sort(std::begin(s), std::end(s));
    return 0.5 * (s[5] + s[6]);
}

TEST(MedianOfTwelve, PlacesTheMiddlePairOfEveryInputOfZerosAndOnes)
{
    for (unsigned bits = 0; bits < 4096; ++bits) {
        double v[12];
        for (int i = 0; i < 12; ++i)
            v[i] = (bits >> i) & 1u;
        ASSERT_EQ(Analysis::medianOfTwelve(v), sortedMedian(v)) << bits;
    }
}

TEST(MedianOfTwelve, EqualsTheSortedMedianToTheBitWithTiesAndZeros)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> level(0.0, 1.0);
    std::uniform_int_distribution<int> kind(0, 3);
    for (int trial = 0; trial < 2000; ++trial) {
        double v[12];
        for (double& x : v) {
            // Zeros (silent bins), repeated values and spread magnitudes.
            const int k = kind(random);
            x = k == 0 ? 0.0 : k == 1 ? 0.25 : level(random) * std::exp2(-20.0 * level(random));
        }
        ASSERT_EQ(Analysis::medianOfTwelve(v), sortedMedian(v)) << trial;
    }
}

} // namespace
