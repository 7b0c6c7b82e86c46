// A live instance analyses a C major chord in real time with its eleven
// workers; the idle callback hands the packets to the editor's displays as a
// host's idle timer would; the editor is then rendered by the raster back end
// at scale 1 and 2 and a handful of pixels are checked. The pictures stay in
// the build folder (spectrine-live-x1.png, -x2.png).

#include "editor/EditorLayout.h"
#include "editor/HslColor.h"
#include "platform/framework/IControlMessageReceiver.h"
#include "platform/graphics/IGraphicsDelegate.h"
#include "platform/graphics/RasterBackend.h"
#include "plugin/Spectrine.h"
#include "resources/fonts/EmbeddedResources.h"
#include "tests/support/PixelProbes.h"
#include "tests/support/ScaledFrame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace iplug::igraphics;
using namespace testsupport;

// Hands the instance's control messages to the editor, on the thread that
// runs the idle callback (here the test's own, as the user-interface thread).
struct EditorReceiver : iplug::IControlMessageReceiver {
    explicit EditorReceiver(IGraphics& g) : graphics(g) {}
    void OnMessageFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data) override {
        if (ctrlTag == cqtDisplayTag) ++octavePackets;
        if (ctrlTag == noteDistributionTag) ++pitchClassPackets;
        graphics.ReceiveControlMsg(ctrlTag, msgTag, dataSize, data);
    }
    IGraphics& graphics;
    int octavePackets = 0;
    int pitchClassPackets = 0;
};

// The captions read the instance's parameters; edits are not part of this test.
struct ParameterTexts : IGraphicsDelegate {
    explicit ParameterTexts(const Spectrine& s) : plug(s) {}
    int NParams() const override { return plug.NParams(); }
    std::string GetParamDisplayText(int i) const override { return plug.GetParam(i)->GetDisplay(); }
    std::string GetParamLabel(int i) const override { return plug.GetParam(i)->GetLabel(); }
    bool IsParamList(int i) const override { return i == kChannel; }
    std::vector<std::string> GetParamListTexts(int) const override { return {}; }
    void BeginInformHostOfParamChangeFromUI(int) override {}
    bool SetParamFromText(int, std::string_view) override { return false; }
    void EndInformHostOfParamChangeFromUI(int) override {}
    const Spectrine& plug;
};

// C4, E4 and G4 at A = 440 Hz: bins 0, 4 and 7 of octave 5.
constexpr double chord[] = {261.6255653005986, 329.6275569128699, 391.99543598174927};

TEST(LiveEditor, ChordFromTheRealProcessorLightsItsBarsAndSectors) {
    constexpr double rate = 48000;
    constexpr int block = 512;
    Spectrine plug;
    plug.OnParamReset();  // as the factory does: the copies follow the parameters
    ASSERT_TRUE(plug.SetupProcessing(rate, block));
    plug.SetActive(true);

    ParameterTexts texts(plug);
    auto g = MakeSpectrineGraphics(&Resources::ModuleResources(), &texts);
    LayoutSpectrineEditor(*g);
    EditorReceiver receiver(*g);
    plug.AttachControlMessageReceiver(&receiver);
    plug.EditorOpened();  // as the editor's view does: the workers run for it

    // Feed the chord at about the pace of real time and run the idle callback
    // every other block (about 20 ms), until the displays have had enough
    // packets to settle: 80 pitch-class packets bring the 10 % smoothing of
    // the charts within 0.9^80 (0.02 %) of the profile. Bounded against a hang
    // only; nothing here asserts on time.
    std::vector<double> in(block), out(block);
    long n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; receiver.pitchClassPackets < 80 || receiver.octavePackets < 9 * 80; ++i) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "packets stopped coming";
        for (double& x : in) {
            double v = 0;
            for (double f : chord) v += 0.2 * std::sin(2 * std::numbers::pi * f * static_cast<double>(n) / rate);
            x = v;
            ++n;
        }
        double* ins[1] = {in.data()};
        double* outs[1] = {out.data()};
        plug.ProcessBuffers(ins, 1, outs, 1, block);
        ASSERT_EQ(in, out);
        std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<long>(1e6 * n / rate)));
        if (i % 2 == 1) plug.OnIdle();
    }
    plug.EditorClosed();
    plug.DetachControlMessageReceiver(&receiver);
    plug.SetActive(false);

    // Each chord note has magnitude 4.2342 x 0.2 = 0.85 (-1.4 dB): its bar
    // stands at 0.81 of the bar area, reaching y = 105, so the middle of the
    // bar area (y = 300) is lit. Bar i spans 52.8 + i x 7.659 px.
    const auto barX = [](int bar) { return 52.8f + (static_cast<float>(bar) + 0.5f) * 7.659259f; };
    const int column = 8 - 5;  // octave 5 (C4..B4) is the fourth column
    const IColor black(255, 0, 0, 0);
    const auto polar = [](double cx, double cy, double radius, double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return std::pair<float, float>(static_cast<float>(cx + radius * std::sin(a)),
                                       static_cast<float>(cy - radius * std::cos(a)));
    };
    // Note chart centre (990, 114.05), r = 110: sectors of 30 degrees from 12
    // o'clock, C first; the chord's classes have profile values near 1.
    const auto [cX, cY] = polar(990, 114.05, 50, 15);
    const auto [csX, csY] = polar(990, 114.05, 50, 45);
    // Octave chart centre (990, 372.11): sector m shows octave 8 - m. Octave
    // 5's mean is about 3 x 0.85 / 12 = 0.21 (-13.5 dB), a radius of 0.83 r.
    const auto [o5X, o5Y] = polar(990, 372.11, 44, 3 * 40 + 20);
    const Probe probes[] = {
        {"panel in the header gap left of the Channel caption", 131, 11, IColor(255, 13, 7, 63)},
        {"black footer below its texts", 400, 548, black},
        {"lit C4 bar", barX(12 * column + 0), 300, PitchClassColor(0)},
        {"lit E4 bar", barX(12 * column + 4), 300, PitchClassColor(4)},
        {"lit G4 bar", barX(12 * column + 7), 300, PitchClassColor(7)},
        {"dark C#4 bar", barX(12 * column + 1), 300, black},
        {"dark A4 bar", barX(12 * column + 9), 300, black},
        {"C sector of the note chart", cX, cY, PitchClassColor(0)},
        {"empty C# sector of the note chart", csX, csY, black},
        {"octave 5 sector of the octave chart", o5X, o5Y, OctaveColor(3)},
    };

    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        const ScaledFrame frame(*g, scale);
        ASSERT_EQ(frame.raster.Width(), static_cast<int>(1100 * scale));
        ASSERT_EQ(frame.raster.Height(), static_cast<int>(550 * scale));
        const std::string path = std::string(SPECTRINE_ARTEFACT_DIR) + "/spectrine-live-x" +
                                 std::to_string(static_cast<int>(scale)) + ".png";
        EXPECT_TRUE(frame.raster.WritePng(path)) << path;
        ExpectProbes(frame.raster, scale, probes);
    }
}

} // namespace
