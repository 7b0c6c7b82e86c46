#include "editor/ICqtMagnitudes.h"

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace editortest;
using Cqt = ICqtMagnitudes<12, 9>;

const IRECT displayRect(0, 22, 880, 506);
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

std::array<double, 12> Filled(double m)
{
    std::array<double, 12> a;
    a.fill(m);
    return a;
}

struct CqtFixture : ::testing::Test {
    Recorder rec;
    Cqt* display = nullptr;

    void SetUp() override { display = rec.graphics.AttachControl(std::make_unique<Cqt>(displayRect), cqtDisplayTag); }

    std::vector<double> Levels() const
    {
        std::vector<double> out;
        for (const auto& m : display->meters)
            out.push_back(m->level);
        return out;
    }
    // Bars are the only primitives drawn without blending.
    std::size_t BarsDrawn()
    {
        std::size_t n = 0;
        for (const auto& c : OfType(rec.Frame(), EDrawOp::FillRect))
            n += c.blend == BLEND_COPY;
        return n;
    }
};

TEST_F(CqtFixture, BarsTileTheAreaRightOfTheMarginColouredByPitchClass)
{
    ASSERT_EQ(display->meters.size(), 108u);
    for (int i = 0; i < 108; ++i) {
        SCOPED_TRACE(i);
        const IRECT& r = display->meters[i]->GetRECT();
        // The width comes from edges near 880 (ulp 6.1e-5) and is added 107
        // times, so the drift can reach 108 · 6.1e-5 = 0.0066 px.
        EXPECT_NEAR(r.L, 52.8 + i * (827.2 / 108), 0.01);
        EXPECT_NEAR(r.R - r.L, 7.659259, 1e-4);
        EXPECT_EQ(r.T, 22.0f);
        EXPECT_NEAR(r.B, 457.6, 1e-4);
        EXPECT_EQ(display->meters[i]->colour, PitchClassColor(i % 12));
        EXPECT_EQ(display->meters[i]->level, 0.0);
    }
}

TEST_F(CqtFixture, OctaveStripLabelsFramesAndSeparators)
{
    const auto calls = rec.Frame();
    const auto texts = OfType(calls, EDrawOp::DrawText);
    const auto frames = OfType(calls, EDrawOp::DrawRect);
    const auto dotted = OfType(calls, EDrawOp::DrawDottedLine);
    const char* labels[] = {"A1: 55 Hz",    "A2: 110 Hz",   "A3: 220 Hz",   "A4: 440 Hz",   "A5: 880 Hz",
                            "A6: 1.76 kHz", "A7: 3.52 kHz", "A8: 7.04 kHz", "A9: 14.08 kHz"};
    ASSERT_EQ(frames.size(), 9u);
    ASSERT_EQ(dotted.size(), 9u);
    ASSERT_GE(texts.size(), 9u);
    const IText labelStyle(12, IColor(255, 255, 255, 255), "Roboto-Regular", EAlign::Center, EVAlign::Middle);
    const double cell = 827.2 / 9;
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(texts[k].str, labels[k]);
        EXPECT_EQ(texts[k].text, labelStyle);
        EXPECT_NEAR(texts[k].rect.L, 52.8 + k * cell, 1e-3);
        EXPECT_NEAR(texts[k].rect.R, 52.8 + (k + 1) * cell, 1e-3);
        EXPECT_NEAR(texts[k].rect.T, 457.6, 1e-4);
        EXPECT_EQ(texts[k].rect.B, 506.0f);
        // The frame is the cell scaled by 0.925 about its centre.
        EXPECT_EQ(frames[k].color, OctaveColor(k));
        EXPECT_EQ(frames[k].thickness, 6.0f);
        EXPECT_NEAR(frames[k].rect.L, 52.8 + (k + 0.0375) * cell, 1e-3);
        EXPECT_NEAR(frames[k].rect.T, 457.6 + 0.0375 * 48.4, 1e-3);
        EXPECT_EQ(dotted[k].color, IColor(255, 255, 255, 255));
        EXPECT_EQ(dotted[k].thickness, 1.0f);
        EXPECT_EQ(dotted[k].dashLength, 2.0f);
        EXPECT_EQ(dotted[k].x1, texts[k].rect.R);
        EXPECT_EQ(dotted[k].x2, texts[k].rect.R);
        EXPECT_EQ(dotted[k].y1, 22.0f);
        EXPECT_EQ(dotted[k].y2, 506.0f);
    }
}

struct GridCase {
    double lo, hi;
    bool sendPacket; // false: the display's initial range
    int lines;
    int labels;
    std::vector<std::string> firstLastLabels; // empty: no labels
};

TEST_F(CqtFixture, GridLinesAndDecibelLabels)
{
    const GridCase cases[] = {
        {-120, 0, false, 24, 24, {"-5 dB", "-120 dB"}},
        {-50, 10, true, 12, 12, {"5 dB", "-50 dB"}},
        {-120, 0, true, 24, 24, {"-5 dB", "-120 dB"}},
        // Not a whole number of steps: lines round up (the lowest at -50,
        // above lo), labels round down (none for -52 itself).
        {-52, 10, true, 13, 12, {"5 dB", "-50 dB"}},
        {10, 10, true, 0, 0, {}},   // empty range
        {10, -50, true, 0, 0, {}},  // inverted range
        {-inf, 0, true, 0, 0, {}},
        {nan, 0, true, 0, 0, {}},
        {-1e6, 0, true, 0, 0, {}},  // beyond any parameter range: no runaway grid
    };
    const double plotHeight = 484 - 48.4; // bar area height, 435.6
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
        if (c.sendPacket)
            rec.Send(cqtDisplayTag, MakeOctavePacket(3, c.lo, c.hi, 440, Filled(0)));
        const auto calls = rec.Frame();
        const auto lines = OfType(calls, EDrawOp::DrawLine);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.lines));
        for (int i = 0; i < c.lines; ++i) {
            // Lines at hi, hi - 5, ...: the lowest lies a step above lo.
            const double y = 22 + (5.0 * i) / (c.hi - c.lo) * plotHeight;
            EXPECT_NEAR(lines[i].y1, y, 1e-4);
            EXPECT_EQ(lines[i].y2, lines[i].y1);
            EXPECT_NEAR(lines[i].x1, 52.8, 1e-5);
            EXPECT_EQ(lines[i].x2, 880.0f);
            EXPECT_EQ(lines[i].color, IColor(255, 255, 255, 255));
            EXPECT_EQ(lines[i].thickness, 1.0f);
        }
        // The nine octave labels come first, then the decibel labels.
        const auto texts = OfType(calls, EDrawOp::DrawText);
        ASSERT_GE(texts.size(), 9u);
        const std::vector<RecordedCall> labels(texts.begin() + 9, texts.end());
        if (c.firstLastLabels.empty()) {
            EXPECT_TRUE(labels.empty());
            continue;
        }
        ASSERT_EQ(labels.size(), static_cast<std::size_t>(c.labels));
        EXPECT_EQ(labels.front().str, c.firstLastLabels[0]);
        EXPECT_EQ(labels.back().str, c.firstLastLabels[1]);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // Each label is centred on the level it names, in the margin.
            const int value = static_cast<int>(c.hi) - 5 * static_cast<int>(i + 1);
            EXPECT_EQ(labels[i].str, std::to_string(value) + " dB");
            EXPECT_NEAR(CentreY(labels[i].rect), 22 + (c.hi - value) / (c.hi - c.lo) * plotHeight, 1e-4);
            EXPECT_EQ(labels[i].rect.L, 0.0f);
            EXPECT_NEAR(labels[i].rect.R, 52.8, 1e-5);
        }
        // With a whole number of steps the last label sits on the bottom edge
        // of the bar area.
        if (c.labels == c.lines) {
            EXPECT_NEAR(CentreY(labels.back().rect), 457.6, 1e-4);
        }
    }
}

TEST_F(CqtFixture, FullScaleRisesBySmoothingAndSilenceDecaysToTheCutOff)
{
    const int first = 12 * (8 - 4); // octave 4 is column 4
    // 20 dB is above the 10 dB maximum: normalised 1.
    for (double expected : {0.3, 0.51, 0.657}) {
        rec.Frame(); // clears the dirty flag
        rec.Send(cqtDisplayTag, MakeOctavePacket(4, -50, 10, 440, Filled(10.0)));
        EXPECT_DOUBLE_EQ(display->meters[first + 5]->level, expected);
        EXPECT_TRUE(display->IsDirty());
    }
    EXPECT_EQ(BarsDrawn(), 12u);

    // Silence (minus infinity dB) and a magnitude below the minimum both
    // normalise to 0: the level falls by 30 % per packet.
    std::array<double, 12> quiet = Filled(0.0);
    quiet[1] = 1e-4; // -80 dB
    double level = 0.657;
    int packets = 0;
    while (level > 0.001) {
        rec.Send(cqtDisplayTag, MakeOctavePacket(4, -50, 10, 440, quiet));
        level *= 0.7;
        ++packets;
        EXPECT_NEAR(display->meters[first]->level, level, 1e-15);
        EXPECT_EQ(display->meters[first + 1]->level, display->meters[first]->level);
        EXPECT_EQ(BarsDrawn(), level > 0.001 ? 12u : 0u) << "after " << packets << " quiet packets";
    }
    EXPECT_EQ(packets, 19); // 0.657·0.7^18 = 0.00106, ·0.7 = 0.00074
}

TEST_F(CqtFixture, MagnitudesNormaliseWithinTheRange)
{
    // 0.1 is -20 dB, half way up -50..10; 1 is 0 dB, 5/6 of the way.
    std::array<double, 12> m = Filled(0.0);
    m[0] = 0.1;
    m[1] = 1.0;
    m[2] = nan; // fails lo <= d: counts as the minimum
    m[3] = inf; // clamps to the maximum
    m[4] = -1.0; // only the size counts: 0 dB
    rec.Send(cqtDisplayTag, MakeOctavePacket(8, -50, 10, 440, m));
    const auto levels = Levels();
    EXPECT_NEAR(levels[0], 0.3 * 0.5, 1e-15);
    EXPECT_NEAR(levels[1], 0.3 * 5.0 / 6.0, 1e-15);
    EXPECT_EQ(levels[2], 0.0);
    EXPECT_EQ(levels[3], 0.3);
    EXPECT_EQ(levels[4], levels[1]);
}

TEST_F(CqtFixture, EachPacketMovesOnlyItsOctavesColumn)
{
    struct Case {
        double octave;
        int firstBar;
    };
    // Octave 0, the highest, is the rightmost column; a fractional index
    // truncates.
    for (const Case c : {Case{0, 96}, Case{8, 0}, Case{3.9, 60}}) {
        SCOPED_TRACE(c.octave);
        for (auto& meter : display->meters)
            meter->level = 0.0;
        rec.Send(cqtDisplayTag, MakeOctavePacket(c.octave, -50, 10, 440, Filled(10.0)));
        const auto levels = Levels();
        for (int i = 0; i < 108; ++i)
            EXPECT_EQ(levels[i], i >= c.firstBar && i < c.firstBar + 12 ? 0.3 : 0.0) << "bar " << i;
    }
}

TEST_F(CqtFixture, OutOfRangeOctavesAreIgnored)
{
    rec.Send(cqtDisplayTag, MakeOctavePacket(2, -50, 10, 440, Filled(10.0)));
    const auto before = Levels();
    for (double octave : {9.0, -1.0, 1e300, nan, -inf}) {
        rec.Send(cqtDisplayTag, MakeOctavePacket(octave, -90, -10, 415, Filled(10.0)));
        EXPECT_EQ(Levels(), before) << octave;
        EXPECT_EQ(display->rangeMinimum, -50.0);
        EXPECT_EQ(display->tuning, 440.0);
    }
}

TEST_F(CqtFixture, UnusableRangeEmptiesTheOctaveAtOnce)
{
    struct Range {
        double lo, hi;
    };
    for (const Range r : {Range{10, 10}, Range{10, -50}, Range{-inf, 0}, Range{-50, nan}}) {
        SCOPED_TRACE(testing::Message() << r.lo << ".." << r.hi);
        rec.Send(cqtDisplayTag, MakeOctavePacket(5, -50, 10, 440, Filled(10.0)));
        rec.Send(cqtDisplayTag, MakeOctavePacket(6, -50, 10, 440, Filled(10.0)));
        rec.Send(cqtDisplayTag, MakeOctavePacket(5, r.lo, r.hi, 440, Filled(10.0)));
        const auto levels = Levels();
        for (int j = 0; j < 12; ++j) {
            EXPECT_EQ(levels[12 * 3 + j], 0.0);    // octave 5, column 3
            EXPECT_GT(levels[12 * 2 + j], 0.0);    // octave 6 keeps its bars
            EXPECT_FALSE(std::isnan(levels[12 * 2 + j]));
        }
    }
}

TEST_F(CqtFixture, ShortMessageIsAPacketOfZeros)
{
    rec.Send(cqtDisplayTag, MakeOctavePacket(0, -50, 10, 440, Filled(10.0)));
    rec.Send(cqtDisplayTag, MakeOctavePacket(8, -50, 10, 440, Filled(10.0)));
    const OctavePacket full = MakeOctavePacket(8, -50, 10, 440, Filled(10.0));
    // One byte short of a whole packet, then no bytes at all.
    rec.graphics.ReceiveControlMsg(cqtDisplayTag, 0, static_cast<int>(sizeof full) - 1, &full);
    rec.graphics.ReceiveControlMsg(cqtDisplayTag, 0, 0, nullptr);
    // Octave 0 with the range 0..0 and tuning 0: its bars empty, the rest stay.
    const auto levels = Levels();
    for (int j = 0; j < 12; ++j) {
        EXPECT_EQ(levels[96 + j], 0.0);
        EXPECT_EQ(levels[j], 0.3);
    }
    EXPECT_EQ(display->rangeMinimum, 0.0);
    EXPECT_EQ(display->rangeMaximum, 0.0);
    EXPECT_EQ(display->tuning, 0.0);
    const auto calls = rec.Frame();
    EXPECT_EQ(OfType(calls, EDrawOp::DrawLine).size(), 0u);
    const auto texts = OfType(calls, EDrawOp::DrawText);
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[0].str, "A1: 0 Hz");
}

TEST_F(CqtFixture, ReadsPacketsFromUnalignedBytes)
{
    const OctavePacket p = MakeOctavePacket(7, -50, 10, 432, Filled(10.0));
    alignas(8) unsigned char buffer[sizeof p + 1];
    std::memcpy(buffer + 1, &p, sizeof p);
    rec.graphics.ReceiveControlMsg(cqtDisplayTag, 0, static_cast<int>(sizeof p), buffer + 1);
    EXPECT_EQ(display->tuning, 432.0);
    EXPECT_EQ(display->meters[12]->level, 0.3);
    // At 432 Hz the labels follow: A1 is 54 Hz, A9 13.82 kHz.
    const auto texts = OfType(rec.Frame(), EDrawOp::DrawText);
    EXPECT_EQ(texts[0].str, "A1: 54 Hz");
    EXPECT_EQ(texts[8].str, "A9: 13.82 kHz");
}

} // namespace
