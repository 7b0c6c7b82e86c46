// Renders the whole editor through the Cairo raster back end after a C major
// chord (C, E and G in octaves 3 and 4, that is C6 to G7) has been fed to the
// three displays, checks a handful of pixels at scale 1 and 2, and leaves the
// pictures in the build folder (spectrine-editor-x1.png, -x2.png) for a
// person to look at.
#include "editor/HslColor.h"
#include "tests/support/DisplayPackets.h"
#include "tests/support/EditorUnderTest.h"
#include "tests/support/PixelProbes.h"
#include "tests/support/ScaledFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace iplug::igraphics;
using namespace testsupport;

constexpr int chordOctaves[] = {3, 4};

TEST(EditorRaster, ChordRendersAtScaleOneAndTwo)
{
    EditorUnderTest editor;
    IGraphics& g = *editor.g;
    EXPECT_TRUE(g.HasFont("Roboto-Regular"));
    EXPECT_TRUE(g.HasFont("Ariblk"));
    // Thirty rounds: chord notes at 0 dB, everything else at -80 dB, below
    // the range.
    FeedChord(g, {0, 4, 7}, -50, 10, 440, 30);

    // Bar i has its left edge at 52.8 + i · 7.659; sample the bar's middle,
    // at a height (300) between grid lines (every 36.3 px) and below the top
    // of a bar at 5/6 of 435.6 (94.6).
    const auto barX = [](int bar) { return 52.8f + (bar + 0.5f) * 7.659259f; };
    const int column = 8 - chordOctaves[1]; // octave 4 is column 4
    const IColor black(255, 0, 0, 0);
    // Sectors: C's at 15 degrees and half the radius; octave 4 is sector 4,
    // straight down at 0.4 of the radius (its level is about -12 dB, 0.85 r).
    const double c = 15 * 3.14159265358979 / 180;
    const Probe probes[] = {
        {"panel in the header gap left of the Channel caption", 131, 11, IColor(255, 13, 7, 63)},
        {"panel right of the Tuning caption", 874, 11, IColor(255, 13, 7, 63)},
        {"black footer below its texts", 400, 548, black},
        {"lit C bar of octave 4", barX(12 * column + 0), 300, PitchClassColor(0)},
        {"lit E bar of octave 4", barX(12 * column + 4), 300, PitchClassColor(4)},
        {"unlit C# bar of octave 4", barX(12 * column + 1), 300, black},
        {"unlit C bar of octave 0", barX(12 * 8 + 0), 300, black},
        {"C sector of the note chart", float(990 + 55 * std::sin(c)), float(114.05 - 55 * std::cos(c)),
         PitchClassColor(0)},
        {"empty C# sector of the note chart", float(990 + 55 * std::sin(3 * c)), float(114.05 - 55 * std::cos(3 * c)),
         black},
        {"octave 4 sector of the octave chart", 990, 372.11f + 44, OctaveColor(4)},
        {"empty octave 8 sector of the octave chart", float(990 + 44 * std::sin(4 * c / 3)),
         float(372.11 - 44 * std::cos(4 * c / 3)), black},
    };

    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        const ScaledFrame frame(g, scale);
        ASSERT_EQ(frame.raster.Width(), static_cast<int>(1100 * scale));
        ASSERT_EQ(frame.raster.Height(), static_cast<int>(550 * scale));
        ExpectProbes(frame.raster, scale, probes);
        const std::string path = std::string(SPECTRINE_EDITOR_ARTEFACT_DIR) + "/spectrine-editor-x" +
                                 std::to_string(static_cast<int>(scale)) + ".png";
        EXPECT_TRUE(frame.raster.WritePng(path)) << path;
    }
}

} // namespace
