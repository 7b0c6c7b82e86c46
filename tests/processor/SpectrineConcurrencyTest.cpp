// Every thread of a running instance at once: blocks with host automation on
// an audio thread, edits from a user-interface thread, the idle drain on a
// third, resets through the framework from a fourth, and the eleven workers.
// Meant for the thread sanitizer as much as for the plain build: any data
// race, deadlock or changed sample shows here. It ends after a number of
// resets, blocks and idle rounds, never after a time.
#include "tests/processor/SpectrineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace spectrine_test;

TEST(SpectrineConcurrency, BlocksEditsIdleAndResetsAtOnce)
{
    Spectrine s;
    Receiver receiver;
    s.AttachControlMessageReceiver(&receiver);
    s.EditorOpened(); // the workers run only for an open editor
    s.OnParamReset();
    ASSERT_TRUE(s.SetupProcessing(48000, 256));
    s.SetActive(true);

    std::atomic<bool> stop{false}, allPassed{true};
    std::atomic<long> blocks{0}, edits{0}, idles{0};
    int tags[3] = {0, 0, 0};

    std::thread audio([&] {
        Blocks b(700);
        Sine sine{440.0, 48000};
        const int sizes[] = {256, 1, 700, 0, 129};
        for (long i = 0; !stop; ++i) {
            const int frames = sizes[i % 5];
            const int channels = (i / 64) % 2 ? 1 : 2;
            sine.Fill(b.in0.data(), frames);
            sine.Fill(b.in1.data(), frames);
            if (i % 3 == 0)
                s.SetParameterFromHost(i % 2 ? kTuning : kMagMax, (i % 11) / 11.0);
            b.Process(s, channels, frames);
            if (!b.PassedThrough(channels, frames))
                allPassed = false;
            ++blocks;
        }
    });
    std::thread editor([&] {
        for (long i = 0; !stop; ++i) {
            s.SendParameterValueFromUI(static_cast<int>(i % 4), (i % 9) / 9.0);
            ++edits;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    std::thread idle([&] {
        while (!stop) {
            s.OnIdle();
            ++idles;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    // This thread is the host's set-up thread.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120); // against a hang only
    int resets = 0;
    while ((resets < 80 || blocks < 4000 || idles < 200) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        s.SetActive(false);
        EXPECT_TRUE(s.SetupProcessing(resets % 2 ? 44100 : 48000, resets % 3 ? 256 : 512));
        s.SetActive(true);
        EXPECT_EQ(RunningWorkers(s), 11);
        ++resets;
    }
    // Let the workers deliver once more after the last reset.
    const long idlesNow = idles;
    EXPECT_TRUE(Eventually([&] { return idles > idlesNow + 20; }));
    stop = true;
    audio.join();
    editor.join();
    idle.join();
    s.EditorClosed();
    s.DetachControlMessageReceiver(&receiver);

    for (const Message& m : receiver.Take())
        if (m.ctrlTag >= 0 && m.ctrlTag < 3)
            ++tags[m.ctrlTag];
    EXPECT_TRUE(allPassed);
    EXPECT_GE(resets, 80);
    EXPECT_GT(edits, 0);
    EXPECT_GT(tags[0], 0);
    EXPECT_GT(tags[1], 0);
    EXPECT_GT(tags[2], 0);
    std::printf("[ measured ] %ld blocks, %ld edits, %ld idle rounds, %d resets; packets by tag %d %d %d\n",
                blocks.load(), edits.load(), idles.load(), resets, tags[0], tags[1], tags[2]);
}

} // namespace
