// The analysis runs only while an editor is open: with none open the eleven
// workers rest (no wake-up, no job, no packet) while the audio thread keeps
// the octave histories current; the first packet after an editor opens shows
// the sound of that moment; a deactivation leaves no worker thread.
#include "tests/processor/SpectrineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using namespace spectrine_test;
using Clock = std::chrono::steady_clock;

uint64_t TotalWakeUps(Spectrine& s)
{
    uint64_t n = 0;
    for (PeriodicWorker* w : Access::Workers(s))
        n += w->wakeUps();
    return n;
}

bool AllResting(Spectrine& s, bool resting)
{
    for (PeriodicWorker* w : Access::Workers(s))
        if (w->resting() != resting)
            return false;
    return true;
}

// Octave 5 holds C4 to B4: A4 (440 Hz) is its bin 9, C4 (261.63 Hz) its bin 0.
constexpr int kOctave = 5;

// Set up at 48 kHz in blocks of 480 (10 ms), active, no editor open.
class Rest : public testing::Test {
protected:
    void SetUp() override
    {
        s.OnParamReset();
        ASSERT_TRUE(s.SetupProcessing(48000, 480));
        s.SetActive(true);
        s.AttachControlMessageReceiver(&receiver);
    }
    void TearDown() override
    {
        s.DetachControlMessageReceiver(&receiver);
        s.SetActive(false);
    }

    // Blocks of a sine at the pace of real time, so that workers with a
    // clock would wake as in a host; nothing asserts on how long it took.
    void Play(double frequency, int blocks, bool editorTicks = false)
    {
        Blocks b(480);
        sine.frequency = frequency;
        const auto start = Clock::now();
        for (int i = 0; i < blocks; ++i) {
            sine.Fill(b.in0.data(), 480);
            b.Process(s, 1, 480);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (i + 1)));
            if (editorTicks && i % 2 == 1)
                s.OnIdle();
        }
    }

    // What the editor's view does when it closes: the receiver goes, the
    // analysis rests, and the idle callback runs once more (dropping what
    // was queued).
    void CloseEditor()
    {
        receiver.Take();
        s.DetachControlMessageReceiver(&receiver);
        s.EditorClosed();
        s.OnIdle();
        s.AttachControlMessageReceiver(&receiver);
    }

    // Opens the editor and ticks its idle callback every 20 ms of audio until
    // octave 5 sends; returns that first packet and the audio played until
    // then (in ms).
    OctavePacket FirstPacketAfterOpening(double frequency, int& waitedMs)
    {
        s.EditorOpened();
        Blocks b(480);
        sine.frequency = frequency;
        const auto start = Clock::now();
        // Bounded against a hang only: 20 s of audio.
        for (int i = 0; i < 2000; ++i) {
            sine.Fill(b.in0.data(), 480);
            b.Process(s, 1, 480);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (i + 1)));
            if (i % 2 == 1) {
                s.OnIdle();
                for (const Message& m : receiver.WithTag(cqtDisplayTag)) {
                    const auto p = m.As<OctavePacket>();
                    if (p.values[0] == kOctave) {
                        waitedMs = 10 * (i + 1);
                        return p;
                    }
                }
            }
        }
        ADD_FAILURE() << "no packet after the editor opened";
        return {};
    }

    Spectrine s;
    Receiver receiver;
    Sine sine{440.0, 48000.0};
};

TEST_F(Rest, ClosedNothingWakesOpenedTheFirstPacketShowsTheSoundOfTheMomentClosedRestsAgain)
{
    // A second of audio with no editor: no worker woke, none ran, nothing
    // was queued.
    Play(440.0, 100);
    EXPECT_EQ(TotalWakeUps(s), 0u);
    for (PeriodicWorker* w : Access::Workers(s))
        EXPECT_EQ(w->runs(), 0u);
    s.OnIdle();
    EXPECT_TRUE(receiver.Take().empty());
    EXPECT_EQ(RunningWorkers(s), 11);

    // Opened: the histories are full already, so the first packet of the
    // octave holds the tone, lit well above the display's floor.
    int waitedMs = 0;
    const auto start = Clock::now();
    const OctavePacket first = FirstPacketAfterOpening(440.0, waitedMs);
    const double realMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double* bins = first.values + 4;
    EXPECT_EQ(std::max_element(bins, bins + 12) - bins, 9);
    EXPECT_GT(20 * std::log10(bins[9]), s.MagnitudeFloor() + 20);
    // One hop period for the worker, then the editor's next idle tick.
    std::printf("[ measured ] first packet after opening: %d ms of audio, %.1f ms real time\n", waitedMs, realMs);

    // The tone changes while the editor is closed: what was analysed before
    // is gone by the next opening, whose first packet shows the new tone.
    Play(440.0, 20, true);
    CloseEditor();
    EXPECT_TRUE(Eventually([&] { return AllResting(s, true); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // each worker's last wake-up
    const uint64_t settled = TotalWakeUps(s);
    std::vector<uint64_t> runs;
    for (PeriodicWorker* w : Access::Workers(s))
        runs.push_back(w->runs());
    Play(261.63, 100);
    EXPECT_EQ(TotalWakeUps(s), settled);
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(Access::Workers(s)[i]->runs(), runs[i]) << "worker " << i;
    s.OnIdle();
    EXPECT_TRUE(receiver.Take().empty());

    const OctavePacket reopened = FirstPacketAfterOpening(261.63, waitedMs);
    const double* now = reopened.values + 4;
    EXPECT_EQ(std::max_element(now, now + 12) - now, 0) << "a packet from before the editor closed";
    s.EditorClosed();
}

TEST_F(Rest, DeactivationLeavesNoWorkerAndEachActivationBringsThemBackAsTheEditorIs)
{
    // A table of states: closed and open editors, with and without a new
    // set-up between the cycles.
    struct Case {
        bool editorOpen;
        bool setUpAgain;
    };
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.editorOpen ? "open" : "closed")
                                        << (c.setUpAgain ? ", set up again" : ""));
        if (c.editorOpen)
            s.EditorOpened();
        for (int cycle = 0; cycle < 3; ++cycle) {
            s.SetActive(false);
            EXPECT_EQ(RunningWorkers(s), 0);
            if (c.setUpAgain) {
                // A set-up while inactive prepares and starts the threads,
                // resting as long as no editor is open.
                ASSERT_TRUE(s.SetupProcessing(cycle % 2 ? 44100 : 48000, 480));
                EXPECT_EQ(RunningWorkers(s), 11);
            }
            s.SetActive(true);
            EXPECT_EQ(RunningWorkers(s), 11);
            EXPECT_TRUE(AllResting(s, !c.editorOpen));
        }
        if (c.editorOpen)
            s.EditorClosed();
    }
    // A reset while closed starts nothing that wakes.
    s.SetActive(false);
    ASSERT_TRUE(s.SetupProcessing(48000, 480));
    s.SetActive(true);
    const uint64_t before = TotalWakeUps(s);
    Play(440.0, 30);
    EXPECT_EQ(TotalWakeUps(s), before);
}

TEST_F(Rest, SeveralEditorsCountAsOpenUntilTheLastCloses)
{
    s.EditorOpened();
    s.EditorOpened();
    EXPECT_TRUE(s.IsEditorOpen());
    EXPECT_TRUE(AllResting(s, false));
    s.EditorClosed();
    EXPECT_TRUE(s.IsEditorOpen());
    EXPECT_TRUE(AllResting(s, false));
    s.EditorClosed();
    EXPECT_FALSE(s.IsEditorOpen());
    EXPECT_TRUE(AllResting(s, true));
    // A closing too many (a host's stray call) keeps the count at none.
    s.EditorClosed();
    s.EditorOpened();
    EXPECT_TRUE(AllResting(s, false));
    s.EditorClosed();
    EXPECT_TRUE(AllResting(s, true));
}

} // namespace
