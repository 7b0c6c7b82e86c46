#include "plugin/FeatureMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Table = double[9][12];

TEST(FeatureMath, SilenceGivesZeroProfileAndMeans) {
    Table m = {};
    double profile[12], means[9];
    FeatureMath::pitchClassProfile(m, profile);
    FeatureMath::octaveMeans(m, means);
    for (double c : profile) EXPECT_EQ(c, 0.0);
    for (double v : means) EXPECT_EQ(v, 0.0);
}

TEST(FeatureMath, OneBinGivesUnitPeakAndMinusOneEleventhElsewhere) {
    Table m = {};
    m[5][9] = 0.37;  // A4 at 440 Hz tuning
    double profile[12], means[9];
    FeatureMath::pitchClassProfile(m, profile);
    FeatureMath::octaveMeans(m, means);
    // c = 0.37 - 0.37/12 at k = 9 and -0.37/12 elsewhere; after scaling by
    // 1/peak that is 1 and -1/11, each to within a few ulps of rounding.
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(profile[k], k == 9 ? 1.0 : -1.0 / 11.0, 1e-15) << k;
    for (int o = 0; o < 9; ++o) EXPECT_NEAR(means[o], o == 5 ? 0.37 / 12 : 0.0, 1e-17) << o;
}

TEST(FeatureMath, EqualMagnitudesStayUnscaledNearZero) {
    Table m;
    for (auto& row : m)
        for (double& v : row) v = 0.7;
    double profile[12];
    FeatureMath::pitchClassProfile(m, profile);
    // Every class sums to 6.3; the mean differs from it by rounding only,
    // far below the 1e-8 threshold, so no scaling blows the residue up.
    for (double c : profile) EXPECT_LT(std::fabs(c), 1e-8);
}

} // namespace
