// The two circular charts: note distribution (twelve pitch classes) and
// octave magnitudes (nine octaves), at their places in the editor.
#include "editor/EditorLayout.h"
#include "editor/IChromaFeature.h"
#include "editor/IOctaveMagnitudes.h"

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using namespace editortest;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const IColor white(255, 255, 255, 255);
const IText labelStyle(22, white, "Roboto-Regular", EAlign::Center, EVAlign::Middle);
const IText titleStyle(14, white, "Roboto-Regular", EAlign::Center, EVAlign::Bottom);
// Chart centres: the charts take the upper 92 % of displays 247.94 high, so
// the centre lies 0.46 · 247.94 = 114.0524 below each display's top.
constexpr double noteCentreY = 0.46 * 247.94;
constexpr double octaveCentreY = 258.06 + 0.46 * 247.94;

// One chart of N values where the editor places it, and its packets.
template <template <int> class Chart, int N, int32_t Tag>
struct ChartFixture : ::testing::Test {
    explicit ChartFixture(const IRECT& area) : area(area) {}
    void SetUp() override
    {
        chart = rec.graphics.AttachControl(std::make_unique<Chart<N>>(area, SpectrineChartStyle()), Tag);
    }
    void Send(const std::array<double, N>& v) { rec.Send(Tag, MakePacket<N>(Tag, v)); }

    IRECT area;
    Recorder rec;
    Chart<N>* chart = nullptr;
};

struct ChromaFixture : ChartFixture<IChromaFeature, 12, noteDistributionTag> {
    ChromaFixture() : ChartFixture(IRECT(880, 0, 1100, 247.94f)) {}
};

struct OctaveFixture : ChartFixture<IOctaveMagnitudes, 9, octaveMagnitudesTag> {
    OctaveFixture() : ChartFixture(IRECT(880, 258.06f, 1100, 506)) {}
};

// Label m's centre at 0.7·r = 77 px from (cx, cy), firstDegrees + m·step
// clockwise from 12 o'clock. The rectangles travel by eight to eleven
// single-precision translations of about 100 px (ulp 7.6e-6 each); 1e-3
// covers that with room.
void ExpectLabels(const std::vector<RecordedCall>& texts, const std::vector<const char*>& names, float cx, float cy,
                  double firstDegrees, double step)
{
    ASSERT_EQ(texts.size(), names.size());
    for (std::size_t m = 0; m < names.size(); ++m) {
        SCOPED_TRACE(names[m]);
        const double a = (firstDegrees + step * m) * std::numbers::pi / 180;
        EXPECT_EQ(texts[m].str, names[m]);
        EXPECT_EQ(texts[m].text, labelStyle);
        EXPECT_NEAR(CentreX(texts[m].rect), cx + 77 * std::sin(a), 1e-3);
        EXPECT_NEAR(CentreY(texts[m].rect), cy - 77 * std::cos(a), 1e-3);
        // Each rectangle is the chart area moved, so its size is kept.
        EXPECT_NEAR(texts[m].rect.R - texts[m].rect.L, 220, 1e-3);
    }
}

TEST_F(ChromaFixture, EmptyChartShowsDiscNamesAndTitle)
{
    const auto calls = rec.Frame();
    ASSERT_EQ(calls.size(), 1u + 1u + 12u); // title, disc, names: no sector
    EXPECT_EQ(calls[0].op, EDrawOp::DrawText);
    EXPECT_EQ(calls[0].str, "Note Distribution");
    EXPECT_EQ(calls[0].text, titleStyle);
    EXPECT_NEAR(calls[0].rect.T, 0.92 * 247.94, 1e-4);
    EXPECT_EQ(calls[0].rect.B, 247.94f);
    EXPECT_EQ(calls[1].op, EDrawOp::FillCircle);
    EXPECT_EQ(calls[1].color, IColor(255, 0, 0, 0));
    EXPECT_NEAR(calls[1].cx, 990, 1e-4);
    EXPECT_NEAR(calls[1].cy, noteCentreY, 1e-4);
    EXPECT_NEAR(calls[1].r, 110, 1e-4);
    const std::vector<RecordedCall> names(calls.begin() + 2, calls.end());
    ExpectLabels(names, {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}, 990, calls[1].cy, 15, 30);
    // The figures as a person would check them: C up and right, F# mirrored.
    EXPECT_NEAR(CentreX(names[0].rect) - 990, 19.9, 0.05);
    EXPECT_NEAR(calls[1].cy - CentreY(names[0].rect), 74.4, 0.05);
    EXPECT_NEAR(990 - CentreX(names[6].rect), 19.9, 0.05);
    EXPECT_NEAR(CentreY(names[6].rect) - calls[1].cy, 74.4, 0.05);

    // Values at or below 0 still draw no sector.
    std::array<double, 12> negative;
    negative.fill(-1.0);
    Send(negative);
    EXPECT_EQ(OfType(rec.Frame(), EDrawOp::FillArc).size(), 0u);
}

TEST_F(ChromaFixture, SectorGrowsTenPercentPerPacket)
{
    std::array<double, 12> v;
    v.fill(-0.2);
    v[3] = 1.0;
    for (double fraction : {0.1, 0.19, 0.271}) {
        Send(v);
        EXPECT_TRUE(chart->IsDirty());
        const auto arcs = OfType(rec.Frame(), EDrawOp::FillArc);
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_EQ(arcs[0].color, PitchClassColor(3));
        EXPECT_EQ(arcs[0].a1, 90.0f);
        EXPECT_EQ(arcs[0].a2, 120.0f);
        EXPECT_NEAR(arcs[0].r, fraction * 110, 1e-4); // one single rounding near 30
        EXPECT_NEAR(arcs[0].cy, noteCentreY, 1e-4);
    }
}

TEST_F(ChromaFixture, ShortAndNonFiniteMessagesCountAsZeros)
{
    std::array<double, 12> v{};
    v[0] = 1.0;
    Send(v);
    const PitchClassPacket p = MakePacket<12>(1, v);
    rec.graphics.ReceiveControlMsg(noteDistributionTag, 0, static_cast<int>(sizeof p) - 8, &p);
    EXPECT_DOUBLE_EQ(chart->values[0], 0.09);
    v[0] = nan;
    v[1] = inf;
    Send(v);
    EXPECT_DOUBLE_EQ(chart->values[0], 0.081);
    EXPECT_EQ(chart->values[1], 0.0);
}

TEST_F(OctaveFixture, StartsAtMinusEightyWithoutSectors)
{
    for (double d : chart->decibels)
        EXPECT_EQ(d, -80.0);
    const auto calls = rec.Frame();
    ASSERT_EQ(calls.size(), 1u + 1u + 9u + 2u); // title, disc, names, radius, dot
    EXPECT_EQ(calls[0].str, "Octave Magnitudes");
    EXPECT_EQ(calls[0].text, titleStyle);
    EXPECT_EQ(calls[1].op, EDrawOp::FillCircle);
    EXPECT_NEAR(calls[1].cx, 990, 1e-4);
    EXPECT_NEAR(calls[1].cy, octaveCentreY, 1e-4);
    EXPECT_NEAR(calls[1].r, 110, 1e-4);
    const std::vector<RecordedCall> names(calls.begin() + 2, calls.begin() + 11);
    ExpectLabels(names, {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9"}, 990, calls[1].cy, 20, 40);

    // The white radius to 12 o'clock, then the centre dot, over everything.
    const auto& line = calls[11];
    EXPECT_EQ(line.op, EDrawOp::DrawLine);
    EXPECT_EQ(line.color, white);
    EXPECT_EQ(line.thickness, 3.0f);
    EXPECT_EQ(line.x1, calls[1].cx);
    EXPECT_EQ(line.x2, calls[1].cx);
    EXPECT_EQ(line.y1, calls[1].cy);
    EXPECT_EQ(line.y2, calls[1].cy - calls[1].r);
    const auto& dot = calls[12];
    EXPECT_EQ(dot.op, EDrawOp::FillCircle);
    EXPECT_EQ(dot.color, white);
    EXPECT_EQ(dot.r, 1.5f);
    EXPECT_EQ(dot.cx, calls[1].cx);
    EXPECT_EQ(dot.cy, calls[1].cy);
}

TEST_F(OctaveFixture, LowestOctaveFillsTheFirstSector)
{
    std::array<double, 9> v{};
    v[8] = 1.0; // the lowest octave, sector 0
    v[0] = 0.01; // the highest, sector 8: level 0.001, -60 dB
    rec.Frame(); // clears the dirty flag
    Send(v);
    EXPECT_TRUE(chart->IsDirty());
    EXPECT_NEAR(chart->decibels[8], -20.0, 1e-12);
    auto arcs = OfType(rec.Frame(), EDrawOp::FillArc);
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_EQ(arcs[0].color, OctaveColor(0));
    EXPECT_EQ(arcs[0].a1, 0.0f);
    EXPECT_EQ(arcs[0].a2, 40.0f);
    EXPECT_NEAR(arcs[0].r, 0.75 * 110, 1e-4);
    EXPECT_EQ(arcs[1].color, OctaveColor(8));
    EXPECT_EQ(arcs[1].a1, 320.0f);
    EXPECT_EQ(arcs[1].a2, 360.0f);
    EXPECT_NEAR(arcs[1].r, 0.25 * 110, 1e-4);

    Send(v);
    EXPECT_NEAR(chart->levels[8], 0.19, 1e-15);
    arcs = OfType(rec.Frame(), EDrawOp::FillArc);
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_NEAR(arcs[0].r, (20 * std::log10(0.19) + 80) / 80 * 110, 1e-4); // about -14.4 dB
}

TEST_F(OctaveFixture, ShortAndNonFiniteMessagesCountAsZeros)
{
    std::array<double, 9> v{};
    v[4] = 1.0;
    Send(v);
    rec.graphics.ReceiveControlMsg(octaveMagnitudesTag, 0, 4, &v);
    EXPECT_DOUBLE_EQ(chart->levels[4], 0.09);
    EXPECT_EQ(chart->decibels[0], -inf); // level 0: no sector, no NaN
    v[4] = nan;
    v[5] = inf;
    Send(v);
    EXPECT_DOUBLE_EQ(chart->levels[4], 0.081);
    EXPECT_EQ(chart->levels[5], 0.0);
    const auto arcs = OfType(rec.Frame(), EDrawOp::FillArc);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].color, OctaveColor(4)); // octave 4 is sector 4
}

} // namespace
