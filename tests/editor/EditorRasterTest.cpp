// Renders the whole editor through the Cairo raster back end after a C major
// chord (C, E and G in octaves 3 and 4, that is C6 to G7) has been fed to the
// three displays, checks a handful of pixels at scale 1 and 2, and leaves the
// pictures in the build folder (spectrine-editor-x1.png, -x2.png) for a
// person to look at.
#include "editor/EditorLayout.h"
#include "editor/HslColor.h"

#include "platform/graphics/IGraphicsDelegate.h"
#include "platform/graphics/RasterBackend.h"
#include "protocol/MeterPacket.h"
#include "resources/fonts/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace iplug::igraphics;

// The four parameters at their defaults, as the captions read them.
struct DefaultParameters : IGraphicsDelegate {
    int NParams() const override { return 4; }
    std::string GetParamDisplayText(int i) const override
    {
        const char* texts[] = {"440.00", "0", "-50", "10"};
        return texts[i];
    }
    std::string GetParamLabel(int i) const override
    {
        const char* units[] = {"Hz", "", "dB", "dB"};
        return units[i];
    }
    bool IsParamList(int i) const override { return i == 1; }
    std::vector<std::string> GetParamListTexts(int i) const override
    {
        return i == 1 ? std::vector<std::string>{"0", "1"} : std::vector<std::string>{};
    }
    void BeginInformHostOfParamChangeFromUI(int) override {}
    bool SetParamFromText(int, std::string_view) override { return false; }
    void EndInformHostOfParamChangeFromUI(int) override {}
};

constexpr int chordOctaves[] = {3, 4};
constexpr int chordClasses[] = {0, 4, 7};

bool InChord(int pitchClass)
{
    return pitchClass == 0 || pitchClass == 4 || pitchClass == 7;
}

// Thirty rounds of what the processor would send: nine octave packets,
// one pitch-class profile and one set of octave means. Chord notes have
// magnitude 1 (0 dB), everything else 1e-4 (-80 dB, below the range).
void FeedChord(IGraphics& g)
{
    for (int round = 0; round < 30; ++round) {
        std::array<double, 9> means{};
        for (int o = 0; o < 9; ++o) {
            OctavePacket p;
            p.controlTag = cqtDisplayTag;
            p.values[0] = o;
            p.values[1] = -50;
            p.values[2] = 10;
            p.values[3] = 440;
            const bool lit = o == chordOctaves[0] || o == chordOctaves[1];
            double sum = 0;
            for (int j = 0; j < 12; ++j) {
                p.values[4 + j] = lit && InChord(j) ? 1.0 : 1e-4;
                sum += p.values[4 + j];
            }
            means[o] = sum * 0.08333333333333333;
            g.ReceiveControlMsg(cqtDisplayTag, 0, sizeof p, &p);
        }
        // Zero-mean profile scaled to a peak of 1: the chord at 1, the rest -1/3.
        PitchClassPacket classes;
        classes.controlTag = noteDistributionTag;
        for (int k = 0; k < 12; ++k)
            classes.values[k] = InChord(k) ? 1.0 : -1.0 / 3.0;
        g.ReceiveControlMsg(noteDistributionTag, 0, sizeof classes, &classes);
        OctaveMeanPacket octaveMeans;
        octaveMeans.controlTag = octaveMagnitudesTag;
        for (int o = 0; o < 9; ++o)
            octaveMeans.values[o] = means[o];
        g.ReceiveControlMsg(octaveMagnitudesTag, 0, sizeof octaveMeans, &octaveMeans);
    }
}

struct Probe {
    const char* what;
    float x, y; // base coordinates
    IColor expected;
};

TEST(EditorRaster, ChordRendersAtScaleOneAndTwo)
{
    DefaultParameters parameters;
    auto g = MakeSpectrineGraphics(&Resources::ModuleResources(), &parameters);
    LayoutSpectrineEditor(*g);
    EXPECT_TRUE(g->HasFont("Roboto-Regular"));
    EXPECT_TRUE(g->HasFont("Ariblk"));
    FeedChord(*g);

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
        RasterBackend raster;
        g->SetBackend(&raster);
        g->SetScale(scale);
        g->Draw();
        ASSERT_EQ(raster.Width(), static_cast<int>(1100 * scale));
        ASSERT_EQ(raster.Height(), static_cast<int>(550 * scale));
        for (const Probe& p : probes) {
            const IColor got = raster.GetPixel(static_cast<int>(p.x * scale), static_cast<int>(p.y * scale));
            EXPECT_EQ(got, p.expected) << p.what << ": got (" << got.A << ", " << got.R << ", " << got.G << ", "
                                       << got.B << ")";
        }
        const std::string path = std::string(SPECTRINE_EDITOR_ARTEFACT_DIR) + "/spectrine-editor-x" +
                                 std::to_string(static_cast<int>(scale)) + ".png";
        EXPECT_TRUE(raster.WritePng(path)) << path;
        g->SetBackend(nullptr);
    }
}

} // namespace
