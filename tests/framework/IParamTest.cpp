/*
 * Pins down how IParam stores, converts and prints a value. Most tests run a table of inputs and
 * expected results through a freshly initialised parameter: first the range fixed at definition,
 * then clamping and rounding in Set, the mapping to and from 0..1, and text in both directions.
 * The last two tests cover what survives a redefinition and how the flags affect automation and
 * step counts.
 */
#include "platform/framework/IParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using iplug::IParam;

namespace {

// expectedMax is the larger of max and min + step: bounds 10 and -5 with step 2 give 12, while 415
// to 465 with step 0.01 stays at 465.
struct RangeCase {
    const char* what;
    double min, max, step;
    int flags;
    double expectedMax;
};

class IParamRange : public testing::TestWithParam<RangeCase> {};

TEST_P(IParamRange, MaximumIsRaisedToMinimumPlusStep)
{
    // This GetParam is GoogleTest's and returns the current table row, not a plug-in parameter.
    const RangeCase& c = GetParam();
    IParam p;
    // The minimum doubles as the default, which keeps the default inside the range in every row,
    // even where max lies below min.
    p.InitDouble("p", c.min, c.min, c.max, c.step, "", c.flags);
    EXPECT_DOUBLE_EQ(p.GetMin(), c.min);
    EXPECT_DOUBLE_EQ(p.GetMax(), c.expectedMax);
}

INSTANTIATE_TEST_SUITE_P(Cases, IParamRange,
                         testing::Values(RangeCase{"wide enough", 415, 465, 0.01, 0, 465},
                                         RangeCase{"equal bounds", 3, 3, 1, 0, 4},
                                         RangeCase{"closer than a step", 0, 0.5, 1, 0, 1},
                                         RangeCase{"maximum below minimum", 10, -5, 2, 0, 12},
                                         RangeCase{"exactly one step", -120, -119, 1, 0, -119}));

TEST(IParamEnum, CountsBelowTwoStillSpanZeroToOne)
{
    // count -> stored maximum
    const int counts[][2] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {12, 11}};
    // The maximum is the count less one, but at least 1, so the range never collapses to a single
    // point: 12 entries give 11, and 0 entries give 1. The number of steps equals that maximum.
    for (const auto& c : counts) {
        IParam p;
        p.InitEnum("e", 0, c[0]);
        EXPECT_EQ(p.GetMin(), 0.0) << c[0];
        EXPECT_EQ(p.GetMax(), c[1]) << c[0];
        EXPECT_TRUE(p.GetStepped());
        EXPECT_EQ(p.Type(), IParam::kTypeEnum);
        EXPECT_EQ(p.GetNSteps(), c[1]) << c[0];
    }
}

// One input with the value expected from each of two parameters that differ only in kFlagStepped.
struct SetCase {
    double in;
    double continuous; // 0..10, step 0.5, not stepped
    double stepped;    // same with kFlagStepped
};

TEST(IParamSet, ClampsAlwaysAndRoundsOnlyWhenStepped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Rounding goes to the nearest multiple of 0.5 above the minimum: 3.3 is 6.6 steps, so 7 steps
    // or 3.5; 3.2 is 6.4 steps, so 6 steps or 3.0. Infinities clamp to the nearer bound, and NaN
    // becomes 0.
    const SetCase cases[] = {
        {3.3, 3.3, 3.5},   {3.2, 3.2, 3.0},  {-1.0, 0.0, 0.0},  {11.0, 10.0, 10.0},
        {9.8, 9.8, 10.0},  {inf, 10.0, 10.0}, {-inf, 0.0, 0.0}, {nan, 0.0, 0.0},
        {0.25, 0.25, 0.5}, // half way rounds away from the minimum
    };
    IParam continuous;
    IParam stepped;
    continuous.InitDouble("c", 5, 0, 10, 0.5);
    stepped.InitDouble("s", 5, 0, 10, 0.5, "", IParam::kFlagStepped);
    for (const SetCase& c : cases) {
        continuous.Set(c.in);
        stepped.Set(c.in);
        EXPECT_DOUBLE_EQ(continuous.Value(), c.continuous) << c.in;
        EXPECT_DOUBLE_EQ(stepped.Value(), c.stepped) << c.in;
    }
}

// Zero lies below this range, so it clamps to 415; as a normalised position it is the minimum,
// which is 415 too.
TEST(IParamSet, NotANumberIsZeroClampedIntoTheRange)
{
    IParam p;
    p.InitDouble("Tuning", 440, 415, 465, 0.01);
    p.Set(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(p.Value(), 415.0);
    p.SetNormalized(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(p.Value(), 415.0);
}

TEST(IParamNormalised, LinearBothWaysAndClamped)
{
    IParam p;
    p.InitDouble("MagMin", -50, -120, 20, 1);
    // The range is 140 wide and -50 lies 70 above its minimum, hence one half. Backwards, 0.25 *
    // 140 = 35 above -120 gives -85.
    EXPECT_DOUBLE_EQ(p.GetDefaultNormalized(), 70.0 / 140.0);
    EXPECT_DOUBLE_EQ(p.ToNormalized(-120), 0.0);
    EXPECT_DOUBLE_EQ(p.ToNormalized(20), 1.0);
    EXPECT_DOUBLE_EQ(p.ToNormalized(500), 1.0);
    EXPECT_DOUBLE_EQ(p.FromNormalized(0.25), -85.0);
    EXPECT_DOUBLE_EQ(p.FromNormalized(-3), -120.0);
    // Not stepped: a value between two steps survives the round trip.
    p.SetNormalized(p.ToNormalized(-49.3));
    EXPECT_NEAR(p.Value(), -49.3, 1e-12); // one rounding of a 140-wide range
    IParam e;
    e.InitEnum("Channel", 0, 2);
    // Two entries make a single step from 0 to 1, so positions below one half land on 0 and those
    // above it on 1.
    e.SetNormalized(0.4);
    EXPECT_EQ(e.Value(), 0.0);
    e.SetNormalized(0.6);
    EXPECT_EQ(e.Value(), 1.0);
    EXPECT_EQ(e.GetNormalized(), 1.0);
}

TEST(IParamDisplay, DecimalsFollowTheStep)
{
    // The step's own decimals set the precision: 0.25 needs two and 0.3 one. It is capped at six,
    // as 1e-7 shows, and whole or zero steps show none.
    const std::pair<double, int> cases[] = {{1, 0},    {0.01, 2}, {0.1, 1},  {0.5, 1}, {0.25, 2},
                                            {0.001, 3}, {0.3, 1},  {1e-7, 6}, {2, 0},   {0, 0}};
    for (const auto& [step, decimals] : cases)
        EXPECT_EQ(IParam::DisplayPrecisionForStep(step), decimals) << step;
}

TEST(IParamDisplay, TextsForValues)
{
    IParam tuning;
    tuning.InitDouble("Tuning", 440, 415, 465, 0.01, "Hz");
    IParam mag;
    mag.InitDouble("MagMin", -50, -120, 20, 1, "dB");
    IParam channel;
    channel.InitEnum("Channel", 0, 2);

    EXPECT_EQ(tuning.GetDisplay(), "440.00");
    EXPECT_EQ(tuning.GetDisplay(440.004), "440.00");
    EXPECT_EQ(tuning.GetDisplay(415.127), "415.13");
    EXPECT_EQ(mag.GetDisplay(), "-50");
    EXPECT_EQ(mag.GetDisplay(-49.6), "-50");
    EXPECT_EQ(mag.GetDisplay(-0.3), "0"); // never "-0"
    EXPECT_EQ(channel.GetDisplay(0), "0");
    EXPECT_EQ(channel.GetDisplay(1), "1");

    channel.SetDisplayText(0, "Left");
    channel.SetDisplayText(1, "Right");
    // A second text for the same value replaces the first, so the count stays at two.
    channel.SetDisplayText(1, "Second");
    EXPECT_EQ(channel.NDisplayTexts(), 2);
    EXPECT_EQ(channel.GetDisplay(0), "Left");
    EXPECT_EQ(channel.GetDisplay(1), "Second");

    channel.SetDisplayText(0, "abcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_EQ(channel.GetDisplay(0), "abcdefghijklmnopqrstuvwxyz01234"); // 31 bytes kept
}

TEST(IParamDisplay, TextToValue)
{
    IParam tuning;
    tuning.InitDouble("Tuning", 440, 415, 465, 0.01, "Hz");
    IParam channel;
    channel.InitEnum("Channel", 0, 2);
    channel.SetDisplayText(1, "Right");

    struct Case {
        const IParam* p;
        const char* text;
        bool ok;
        double value;
    };
    // A number may be followed by the parameter's own unit but by no other text, so "441.5 kHz"
    // fails. Accepted numbers are clamped (1000 becomes 465) and rounded when stepped (0.7 becomes
    // 1). An enum takes either its display text or a number.
    const Case cases[] = {
        {&tuning, "441.5", true, 441.5},   {&tuning, " 441.5 Hz ", true, 441.5}, {&tuning, "+420", true, 420},
        {&tuning, "1000", true, 465},      {&tuning, "441.5 kHz", false, 0},     {&tuning, "abc", false, 0},
        {&tuning, "", false, 0},           {&tuning, "nan", false, 0},           {&channel, "Right", true, 1},
        {&channel, "0", true, 0},          {&channel, "0.7", true, 1},
    };
    for (const Case& c : cases) {
        // Starts outside the range of both parameters, so a conversion that reports success
        // without writing a result is caught.
        double value = -1;
        EXPECT_EQ(c.p->StringToValue(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    double value = 0;
    EXPECT_FALSE(tuning.StringToValue(nullptr, value));
}

TEST(IParamDefine, InitResetsAndRedefineKeepsTheValue)
{
    IParam p;
    // One entry still spans 0 to 1, so the Set(1) below is kept.
    p.InitEnum("Channel", 0, 1);
    p.SetDisplayText(0, "zero");
    p.Set(1);
    // Redefining drops the display texts although it keeps the value.
    p.RedefineEnum("Channel", 0, 2);
    EXPECT_EQ(p.Value(), 1.0);
    EXPECT_EQ(p.NDisplayTexts(), 0);
    p.RedefineEnum("Channel", 0, 4);
    p.Set(3);
    p.RedefineEnum("Channel", 0, 2); // shrinks: the value is clamped into it
    EXPECT_EQ(p.Value(), 1.0);
    // Unlike a redefinition, Init puts the value back to the default, here 0.
    p.InitEnum("Channel", 0, 2);
    EXPECT_EQ(p.Value(), 0.0);
    EXPECT_EQ(p.GetName(), "Channel");
}

TEST(IParamFlags, AutomationAndSteps)
{
    IParam p;
    p.InitDouble("p", 0, 0, 1, 0.1, "", IParam::kFlagCannotAutomate);
    EXPECT_FALSE(p.GetCanAutomate());
    EXPECT_FALSE(p.GetStepped());
    // Without kFlagStepped the count is 0 whatever the step; with it, the range divided by the
    // step: 1 / 0.25 = 4.
    EXPECT_EQ(p.GetNSteps(), 0);
    p.InitDouble("p", 0, 0, 1, 0.25, "", IParam::kFlagStepped);
    EXPECT_TRUE(p.GetCanAutomate());
    EXPECT_EQ(p.GetNSteps(), 4);
}

} // namespace
