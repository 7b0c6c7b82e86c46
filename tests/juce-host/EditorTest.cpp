// The editor in a host window on a virtual display: opened while another
// thread plays a 440 Hz sine in real time, captured to PNG, closed, opened
// again, and the instance destroyed with the audio still running up to the
// end of processing.
#include "tests/juce-host/AssertionLog.h"
#include "tests/juce-host/EditorWindow.h"
#include "tests/juce-host/HostGlobals.h"
#include "tests/juce-host/HostedPlugin.h"
#include "tests/juce-host/SinePlayer.h"
#include "tests/juce-host/WindowCapture.h"
#include "tests/juce-host/XlibHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <thread>

namespace {

using JuceHost::Close;
using JuceHost::Open;
using JuceHost::Opened;
using JuceHost::SinePlayer;

constexpr double kRate = SinePlayer::kRate;
constexpr int kBlock = SinePlayer::kBlock;

// Captures the host window; a file in the build folder.
void CaptureInto(const Opened& o, const char* fileName, juce::Image& out)
{
    ASSERT_NE(o.window->getPeer(), nullptr);
    std::string error;
    const auto window = reinterpret_cast<unsigned long>(o.window->getPeer()->getNativeHandle());
    const juce::Image image = WindowCapture::Capture(window, error);
    ASSERT_TRUE(image.isValid()) << error;
    const juce::File file = juce::File(SPECTRINE_CAPTURE_DIR).getChildFile(fileName);
    ASSERT_TRUE(WindowCapture::WritePng(image, file)) << file.getFullPathName();
    std::printf("captured %dx%d to %s\n", image.getWidth(), image.getHeight(), file.getFullPathName().toRawUTF8());
    // A drawn editor has many colours; an empty embedding has one or two.
    EXPECT_GT(WindowCapture::CountColours(image, 64), 16) << "the window looks blank";
    out = image;
}

juce::Image CaptureTo(const Opened& o, const char* fileName)
{
    juce::Image image;
    CaptureInto(o, fileName, image);
    return image;
}

// Bars of the constant-Q display, read from a capture of the editor at
// 1100 x 550. The meter's extent is found from its horizontal grid lines
// (the longest light runs in the spectrum area, left 80 % of the width);
// its 108 semitone columns run C1 to B9 across that extent. A column is lit
// when at least 20 of its pixels between the header and the octave labels
// are strongly coloured (bars are saturated; grid and text are grey).
struct Bars {
    int meterLeft = -1, meterRight = -1;
    int tallestColumn = -1, tallestHeight = 0;
    std::vector<int> litSemitones; // 0 = C1 ... 107 = B9
};

Bars ReadBars(const juce::Image& image, juce::Point<int> origin)
{
    Bars bars;
    const int top = origin.y + 30, bottom = origin.y + 440; // header to octave labels
    const int right = origin.x + 880;                        // the spectrum's 0.8 of 1100
    // Runs of 100 px or more are grid; a bar crossing a line splits it,
    // so a row's extent is from its first such run to its last.
    int bestRun = 0;
    for (int y = top; y < bottom; ++y) {
        int run = 0, start = 0, total = 0, first = -1, last = -1;
        for (int x = origin.x; x <= right; ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            const bool light = c.getBrightness() > 0.6f && c.getSaturation() < 0.2f;
            if (light && run++ == 0)
                start = x;
            if (!light || x == right) {
                if (run >= 100) {
                    total += run;
                    first = first < 0 ? start : first;
                    last = start + run;
                }
                run = 0;
            }
        }
        if (total > bestRun) {
            bestRun = total;
            bars.meterLeft = first;
            bars.meterRight = last;
        }
    }
    if (bestRun < 400)
        return bars;
    const double semitoneWidth = (bars.meterRight - bars.meterLeft) / 108.0;
    std::vector<int> heightOf(108, 0);
    for (int x = bars.meterLeft; x < bars.meterRight; ++x) {
        int height = 0;
        for (int y = top; y < bottom; ++y) {
            const juce::Colour c = image.getPixelAt(x, y);
            height += c.getSaturation() > 0.4f && c.getBrightness() > 0.25f ? 1 : 0;
        }
        const int semitone = std::min(107, static_cast<int>((x - bars.meterLeft) / semitoneWidth));
        heightOf[static_cast<size_t>(semitone)] = std::max(heightOf[static_cast<size_t>(semitone)], height);
    }
    for (int s = 0; s < 108; ++s) {
        if (heightOf[static_cast<size_t>(s)] >= 20)
            bars.litSemitones.push_back(s);
        if (heightOf[static_cast<size_t>(s)] > bars.tallestHeight) {
            bars.tallestHeight = heightOf[static_cast<size_t>(s)];
            bars.tallestColumn = s;
        }
    }
    return bars;
}

std::string SemitoneName(int s)
{
    static const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(names[s % 12]) + std::to_string(s / 12 + 1);
}

// One instance in the host on its virtual display, the editor offered;
// Prepare() lays out two channels and prepares it as for playback. The
// instance is released and destroyed at the end whatever the test did.
class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string displayError;
        ASSERT_TRUE(JuceHost::EnsureDisplay(displayError)) << "no virtual display: " << displayError;
        juce::String error;
        const auto description = JuceHost::ScanOne(error);
        ASSERT_NE(description, nullptr) << error;
        instance = JuceHost::Create(*description, kRate, kBlock);
        ASSERT_NE(instance.plugin, nullptr) << instance.error;
    }
    void TearDown() override { Destroy(); }

    juce::AudioPluginInstance& Plugin() { return *instance.plugin; }
    void Prepare()
    {
        ASSERT_TRUE(JuceHost::SetLayout(Plugin(), 2));
        Plugin().prepareToPlay(kRate, kBlock);
        prepared = true;
        JuceHost::PumpMessages(100);
    }
    void Destroy()
    {
        if (instance.plugin != nullptr && prepared)
            instance.plugin->releaseResources();
        prepared = false;
        instance.plugin.reset();
    }

    JuceHost::Instance instance;
    bool prepared = false;
};

TEST_F(Editor, OpensDrawsWhilePlayingClosesReopens)
{
    Prepare();
    auto& plugin = Plugin();
    ASSERT_TRUE(JuceHost::EditorOffered(plugin));

    AssertionLog::Instance().Clear();
    SinePlayer player(plugin);
    player.Start();

    Opened first = Open(plugin);
    ASSERT_NE(first.editor, nullptr);
    std::printf("editor %dx%d\n", first.editor->getWidth(), first.editor->getHeight());
    EXPECT_EQ(first.editor->getWidth(), 1100);
    EXPECT_EQ(first.editor->getHeight(), 550);
    JuceHost::PumpMessages(2000); // about two seconds of analysis on screen
    CaptureTo(first, "juce-host-editor.png");
    Close(first);
    JuceHost::PumpMessages(200);

    Opened second = Open(plugin);
    ASSERT_NE(second.editor, nullptr);
    EXPECT_EQ(second.editor->getWidth(), 1100);
    EXPECT_EQ(second.editor->getHeight(), 550);
    JuceHost::PumpMessages(1000);
    CaptureTo(second, "juce-host-editor-reopened.png");
    Close(second);
    JuceHost::PumpMessages(200);

    player.Stop();
    std::printf("sine blocks played: %ld, changed by the plug-in: %ld\n", player.Blocks(), player.ChangedBlocks());
    EXPECT_GT(player.Blocks(), 0);
    EXPECT_EQ(player.ChangedBlocks(), 0);
    Destroy();

    // The handler calls from the idle thread are HostThread's finding;
    // anything else JUCE objects to while the editor runs fails here.
    int unexpected = 0;
    for (const auto& a : AssertionLog::Instance().Entries())
        unexpected += JuceHost::IsKnownRestartAssertion(a) ? 0 : 1;
    EXPECT_EQ(unexpected, 0) << "JUCE assertions with the editor open:\n" << AssertionLog::Instance().Describe();
    // Errors on JUCE's own connection (a server without a window manager
    // lacks WM_STATE); the plug-in keeps the errors of its own connection.
    std::printf("X errors reported to the host: %d\n", static_cast<int>(XlibHost::Errors().size()));
}

// The host asks for sizes beyond the limits and in between; the view's
// size constraint decides what the window becomes.
TEST_F(Editor, SizeConstraintsAsTheHostSeesThem)
{
    auto& plugin = Plugin();
    ASSERT_TRUE(JuceHost::EditorOffered(plugin));

    Opened o = Open(plugin);
    ASSERT_NE(o.editor, nullptr);
    JuceHost::PumpMessages(200);
    std::printf("resizable by the host: %s\n", o.editor->isResizable() ? "yes" : "no");

    struct Ask {
        int w, h;
    };
    for (const Ask ask : {Ask{4000, 2000}, Ask{100, 50}, Ask{1650, 825}, Ask{1100, 550}}) {
        o.editor->setSize(ask.w, ask.h);
        JuceHost::PumpMessages(200);
        const int w = o.editor->getWidth(), h = o.editor->getHeight();
        std::printf("asked %dx%d, got %dx%d\n", ask.w, ask.h, w, h);
        EXPECT_GE(w, 550);
        EXPECT_LE(w, 2200);
        EXPECT_GE(h, 275);
        EXPECT_LE(h, 1100);
        // Uniform scaling keeps 2:1 (one pixel of rounding either way).
        EXPECT_NEAR(w, 2 * h, 2) << "asked " << ask.w << "x" << ask.h;
    }
    Close(o);
    JuceHost::PumpMessages(100);
}

} // namespace

namespace {

// The analysis as the host's window shows it: a -6 dBFS 440 Hz sine lights
// the A4 bar and, with the default range (-50 to 10 dB), nothing outside
// the fourth octave.
TEST_F(Editor, ShowsLitBarsAroundA4)
{
    Prepare();
    auto& plugin = Plugin();
    ASSERT_TRUE(JuceHost::EditorOffered(plugin));

    SinePlayer player(plugin);
    player.Start();
    Opened o = Open(plugin);
    ASSERT_NE(o.editor, nullptr);
    JuceHost::PumpMessages(2000);
    juce::Image image;
    CaptureInto(o, "juce-host-analysis.png", image);
    const juce::Point<int> origin = o.window->getLocalPoint(o.editor, juce::Point<int>());
    Close(o);
    player.Stop();
    Destroy();
    ASSERT_TRUE(image.isValid());

    const Bars bars = ReadBars(image, origin);
    ASSERT_GE(bars.meterLeft, 0) << "no grid found in the spectrum area";
    std::string lit;
    for (int s : bars.litSemitones)
        lit += " " + SemitoneName(s);
    std::printf("meter x %d to %d; lit:%s; tallest %s (%d px)\n", bars.meterLeft, bars.meterRight, lit.c_str(),
                bars.tallestColumn >= 0 ? SemitoneName(bars.tallestColumn).c_str() : "none", bars.tallestHeight);

    ASSERT_FALSE(bars.litSemitones.empty()) << "no lit bar: the analysis did not reach the editor";
    constexpr int a4 = 3 * 12 + 9;
    EXPECT_NEAR(bars.tallestColumn, a4, 1) << "tallest bar at " << SemitoneName(bars.tallestColumn);
    for (int s : bars.litSemitones)
        EXPECT_TRUE(s >= 36 && s < 48) << SemitoneName(s) << " lit outside the fourth octave";
}

// Open and close in quick turns while the audio plays, as a user clicking
// the host's editor button does: each view is attached, drawn a little and
// removed before it settles.
TEST_F(Editor, QuickOpenCloseCycles)
{
    Prepare();
    auto& plugin = Plugin();
    ASSERT_TRUE(JuceHost::EditorOffered(plugin));
    AssertionLog::Instance().Clear();
    SinePlayer player(plugin);
    player.Start();
    for (int i = 0; i < 12; ++i) {
        Opened o = Open(plugin);
        ASSERT_NE(o.editor, nullptr) << "cycle " << i;
        JuceHost::PumpMessages(i % 3 == 0 ? 0 : 10 * i);
        Close(o);
        JuceHost::PumpMessages(i % 2 == 0 ? 0 : 20);
    }
    player.Stop();
    EXPECT_EQ(player.ChangedBlocks(), 0);
    Destroy();
    int unexpected = 0;
    for (const auto& a : AssertionLog::Instance().Entries())
        unexpected += JuceHost::IsKnownRestartAssertion(a) ? 0 : 1;
    EXPECT_EQ(unexpected, 0) << AssertionLog::Instance().Describe();
}

} // namespace

namespace {

// Two instances with their editors open side by side (one above the other,
// so neither covers the other), both redrawing long enough for everything
// they share to be used by both many times over; then the first instance's
// editor is closed and the instance destroyed. The second's window shows
// the same pixels before and after.
TEST_F(Editor, DestroyingOneInstanceLeavesTheOtherEditorsPicture)
{
    // The fixture's instance is the first; the second lives on.
    Prepare();
    ASSERT_TRUE(JuceHost::EditorOffered(Plugin()));
    juce::String error;
    const auto description = JuceHost::ScanOne(error);
    ASSERT_NE(description, nullptr) << error;
    auto second = JuceHost::Create(*description, kRate, kBlock);
    ASSERT_NE(second.plugin, nullptr) << second.error;
    ASSERT_TRUE(JuceHost::SetLayout(*second.plugin, 2));
    second.plugin->prepareToPlay(kRate, kBlock);
    JuceHost::PumpMessages(100);

    AssertionLog::Instance().Clear();
    Opened a = Open(Plugin());
    Opened b = Open(*second.plugin);
    ASSERT_NE(a.editor, nullptr);
    ASSERT_NE(b.editor, nullptr);
    b.window->setTopLeftPosition(20, 620);
    // No audio: the displays get packets of silence, so they redraw at
    // every frame but settle on one picture. 12 s: the fault this guards
    // against (glyphs shared through the X server, freed with the other
    // editor's connection: 1300 pixels lost) needed more than 6 s to show.
    JuceHost::PumpMessages(12000);
    juce::Image before;
    CaptureInto(b, "juce-host-second-before.png", before);

    Close(a);
    Destroy();
    JuceHost::PumpMessages(500);
    juce::Image after;
    CaptureInto(b, "juce-host-second-after.png", after);
    ASSERT_TRUE(before.isValid() && after.isValid());
    ASSERT_EQ(before.getWidth(), after.getWidth());
    ASSERT_EQ(before.getHeight(), after.getHeight());
    long differing = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            differing += before.getPixelAt(x, y) != after.getPixelAt(x, y) ? 1 : 0;
    std::printf("pixels of the second editor changed by the first's teardown: %ld\n", differing);
    EXPECT_EQ(differing, 0);

    Close(b);
    second.plugin->releaseResources();
    second.plugin.reset();
    int unexpected = 0;
    for (const auto& entry : AssertionLog::Instance().Entries())
        unexpected += JuceHost::IsKnownRestartAssertion(entry) ? 0 : 1;
    EXPECT_EQ(unexpected, 0) << AssertionLog::Instance().Describe();
}

} // namespace
