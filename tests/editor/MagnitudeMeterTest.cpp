/*
 * Draws a single meter at several levels and inspects the recorded primitives: nothing at or below
 * the cut-off or for not-a-number, otherwise one opaque rectangle standing on the bottom edge. The
 * level is set directly on the control, without a packet.
 */
#include "editor/IMagnitudeMeter.h"

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace editortest;

struct LevelCase {
    double level;
    bool drawn;
    float expectedTop; // for a bar {52.8, 22, 60.46, 457.6}
};

TEST(MagnitudeMeter, FillsItsLevelFromTheBottomWithoutBlending)
{
    const IRECT bounds(52.8f, 22.0f, 60.46f, 457.6f);
    const float h = bounds.B - bounds.T;
    // The bar is 435.6 high, so level 0.5 puts the top at 22 + 217.8 = 239.8, and 0.0011 still
    // draws a sliver of about 0.48.
    const LevelCase cases[] = {
        {0.0, false, 0.0f},
        {0.001, false, 0.0f}, // the cut-off itself draws nothing
        {std::numeric_limits<double>::quiet_NaN(), false, 0.0f},
        {0.0011, true, bounds.B - 0.0011f * h},
        {0.5, true, bounds.T + 0.5f * h},
        {1.0, true, bounds.T},
    };
    const IColor colour(255, 130, 76, 22);
    for (const auto& c : cases) {
        // A new recorder for each case keeps earlier meters out of the frame, which the count of
        // one call depends on.
        Recorder rec;
        auto* meter = static_cast<IMagnitudeMeter*>(rec.graphics.AttachControl(new IMagnitudeMeter(bounds, colour)));
        meter->level = c.level;
        const auto calls = rec.Frame();
        if (!c.drawn) {
            EXPECT_TRUE(calls.empty()) << "level " << c.level;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << "level " << c.level;
        const auto& fill = calls[0];
        EXPECT_EQ(fill.op, EDrawOp::FillRect);
        EXPECT_EQ(fill.color, colour);
        EXPECT_EQ(fill.blend, BLEND_COPY);
        EXPECT_EQ(fill.rect.L, bounds.L);
        EXPECT_EQ(fill.rect.R, bounds.R);
        EXPECT_EQ(fill.rect.B, bounds.B);
        // Two roundings to single precision near 457 (ulp 3.1e-5 each), and
        // the same in the expected value: 1e-4 covers them.
        EXPECT_NEAR(fill.rect.T, c.expectedTop, 1e-4) << "level " << c.level;
    }
}

} // namespace
