/*
 * Checks the colour conversion against exact 8-bit values, first through the pitch class and
 * octave palettes and then through direct calls at the edges of its input range. The palette
 * checks share one helper, which also requires full opacity and names the failing index.
 * Comparisons are exact, so a change from truncating to rounding would fail them.
 */
#include "editor/HslColor.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct Rgb {
    int r, g, b;
};

void ExpectColour(const iplug::igraphics::IColor& c, Rgb expected, int index)
{
    EXPECT_EQ(c.A, 255) << "index " << index;
    EXPECT_EQ(c.R, expected.r) << "index " << index;
    EXPECT_EQ(c.G, expected.g) << "index " << index;
    EXPECT_EQ(c.B, expected.b) << "index " << index;
}

TEST(HslColor, TwelvePitchClassHues)
{
    // The values fit saturation 0.7 and lightness 0.3 with hues 30 degrees apart: the channels
    // peak at 0.51 · 255 = 130.05 and bottom out at 0.09 · 255 = 22.95, cut to 130 and 22.
    const std::array<Rgb, 12> expected{{{130, 22, 22}, {130, 76, 22}, {130, 130, 22}, {76, 130, 22},
                                        {22, 130, 22}, {22, 130, 76}, {22, 130, 130}, {22, 76, 130},
                                        {22, 22, 130}, {76, 22, 130}, {130, 22, 130}, {130, 22, 76}}};
    for (int i = 0; i < 12; ++i)
        ExpectColour(PitchClassColor(i), expected[i], i);
}

TEST(HslColor, NineOctaveHues)
{
    // Nine hues lie 40 degrees apart, so the second has green at 0.37 · 255 = 94.35, cut to 94.
    const std::array<Rgb, 9> expected{{{130, 22, 22}, {130, 94, 22}, {94, 130, 22}, {22, 130, 22}, {22, 130, 94},
                                       {22, 94, 130}, {22, 22, 130}, {94, 22, 130}, {130, 22, 94}}};
    for (int k = 0; k < 9; ++k)
        ExpectColour(OctaveColor(k), expected[k], k);
}

TEST(HslColor, RedChannelAtTwoThirdsFallsIntoLastSegment)
{
    // h + 0.33333334 rounds to exactly 0.6666667, which fails x < 0.6666667.
    ExpectColour(HslToColor(0.33333334f, 0.7f, 0.3f, 1.0f), {22, 130, 22}, 0);
}

TEST(HslColor, HueWrapsClampsAndAlphaScales)
{
    // Hue -0.25 wraps to 0.75 and 1.75 to 0.75; out-of-range saturation and
    // lightness clamp (lightness 1 is white whatever the saturation).
    const auto a = HslToColor(-0.25f, 0.7f, 0.3f, 1.0f);
    const auto b = HslToColor(1.75f, 0.7f, 0.3f, 1.0f);
    const auto c = HslToColor(0.75f, 0.7f, 0.3f, 1.0f);
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, c);
    const auto white = HslToColor(0.2f, 5.0f, 2.0f, 0.5f);
    EXPECT_EQ(white.R, 255);
    EXPECT_EQ(white.G, 255);
    EXPECT_EQ(white.B, 255);
    EXPECT_EQ(white.A, 127);
    // Saturation -1 clamps to 0, leaving lightness alone: 0.5 · 255 = 127.5, cut to 127.
    const auto grey = HslToColor(0.2f, -1.0f, 0.5f, 1.0f);
    EXPECT_EQ(grey.R, 127);
    EXPECT_EQ(grey.G, 127);
    EXPECT_EQ(grey.B, 127);
}

} // namespace
