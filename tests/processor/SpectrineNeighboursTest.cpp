// Instances in one process share nothing: destroying one, with its editor
// open and its workers busy, leaves another's eleven workers running, its
// audio passing through bit for bit and its packets following its own sound.
// Threads are counted in the system's list of this process's threads.
#include "tests/processor/SpectrineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace spectrine_test;
using Clock = std::chrono::steady_clock;

// Octave 5 holds C4 to B4: A4 (440 Hz) is its bin 9, C4 (261.63 Hz) its bin 0.
constexpr int kOctave = 5;

// One instance as an open editor drives it: set up at 48 kHz in blocks of
// 480, active, the editor open and its receiver attached.
struct Neighbour {
    Neighbour()
    {
        s.OnParamReset();
        EXPECT_TRUE(s.SetupProcessing(48000, 480));
        s.SetActive(true);
        s.AttachControlMessageReceiver(&receiver);
        s.EditorOpened();
    }
    ~Neighbour()
    {
        s.DetachControlMessageReceiver(&receiver);
        s.EditorClosed();
    }

    // One block of its sine; false when the output differs from the input.
    bool Play(double frequency)
    {
        sine.frequency = frequency;
        sine.Fill(blocks.in0.data(), 480);
        blocks.Process(s, 1, 480);
        return blocks.PassedThrough(1, 480);
    }

    Spectrine s;
    Receiver receiver;
    Sine sine{440.0, 48000.0};
    Blocks blocks{480};
};

// Plays the neighbours' tones at the pace of real time (so the workers'
// clocks see a host's pace; nothing asserts on how long it took), ticking
// the editors every 20 ms, until the last neighbour's octave-5 packet peaks
// at the expected bin. Every block must pass through.
bool PlayUntilPeak(std::vector<Neighbour*> neighbours, const std::vector<double>& tones, int expectedBin)
{
    const auto start = Clock::now();
    for (int i = 0; i < 2000; ++i) { // 20 s of audio, against a hang only
        for (std::size_t n = 0; n < neighbours.size(); ++n)
            EXPECT_TRUE(neighbours[n]->Play(tones[n])) << "neighbour " << n << ", block " << i;
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (i + 1)));
        if (i % 2 == 0)
            continue;
        for (Neighbour* n : neighbours)
            n->s.OnIdle();
        for (const Message& m : neighbours.back()->receiver.WithTag(cqtDisplayTag)) {
            const auto p = m.As<OctavePacket>();
            const double* bins = p.values + 4;
            if (p.values[0] == kOctave && std::max_element(bins, bins + 12) - bins == expectedBin)
                return true;
        }
    }
    return false;
}

TEST(Neighbours, DestroyingOneLeavesTheOthersWorkersAudioAndPacketsAlone)
{
    // Some runtimes (the thread sanitizer's) add a thread of their own at the
    // first thread start: have it before the baseline is taken.
    std::thread([] {}).join();
    const int baseline = SettledThreadCount();
    auto first = std::make_unique<Neighbour>();
    auto second = std::make_unique<Neighbour>();
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == baseline + 22; })) << ThreadCount();

    // Both analyse their own tone; the second's packets show C4.
    EXPECT_TRUE(PlayUntilPeak({first.get(), second.get()}, {440.0, 261.63}, 0));

    // The first goes while the second's workers run.
    first.reset();
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == baseline + 11; })) << ThreadCount();
    EXPECT_EQ(RunningWorkers(second->s), 11);

    // The second analyses on: its packets follow its new tone.
    EXPECT_TRUE(PlayUntilPeak({second.get()}, {440.0}, 9));
    EXPECT_EQ(RunningWorkers(second->s), 11);

    second.reset();
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == baseline; })) << ThreadCount();
}

} // namespace
