// The idle callback's hand-over between the instance's timer thread and an
// editor: at no moment do two threads run it, and once a hand-over returns
// only the new holder runs it. An editor thread calls RunFromEditor as fast
// as it can while the test hands the callback back and forth.
#include "platform/framework/IdleTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

enum Phase : int { kEither, kTimer, kEditor, kNobody };

TEST(IdleHandOver, OneHolderAtATimeAndNoLateRunOfTheOldOne)
{
    iplug::IdleDriver driver;
    std::atomic<int> phase{kTimer};
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> wrongPlace{0};
    std::atomic<int> timerRuns{0};
    std::atomic<int> editorRuns{0};
    std::atomic<std::thread::id> editorId{};

    driver.Start(std::chrono::milliseconds(1), [&] {
        if (inside.fetch_add(1) != 0)
            ++overlaps;
        const bool onEditor = std::this_thread::get_id() == editorId.load();
        const int now = phase.load();
        if ((now == kTimer && onEditor) || (now == kEditor && !onEditor) || now == kNobody)
            ++wrongPlace;
        ++(onEditor ? editorRuns : timerRuns);
        std::this_thread::yield();
        inside.fetch_sub(1);
    });
    // A failed assertion below leaves the test through the thread's
    // destructor, which stops and joins it.
    std::jthread editor([&](std::stop_token stop) {
        editorId.store(std::this_thread::get_id());
        while (!stop.stop_requested())
            driver.RunFromEditor();
    });
    while (editorId.load() == std::thread::id())
        std::this_thread::yield();

    // Waits (bounded by a count, not a clock) until the holder has run.
    auto ranAgain = [](std::atomic<int>& runs) {
        const int before = runs.load();
        for (int i = 0; i < 200000 && runs.load() == before; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        return runs.load() > before;
    };

    for (int round = 0; round < 50; ++round) {
        phase.store(kEither);
        driver.HandToEditor();
        phase.store(kEditor);
        EXPECT_TRUE(driver.EditorHolds());
        EXPECT_FALSE(driver.TimerRunning());
        ASSERT_TRUE(ranAgain(editorRuns));
        phase.store(kEither);
        driver.HandBack();
        phase.store(kTimer);
        EXPECT_TRUE(driver.TimerRunning());
        ASSERT_TRUE(ranAgain(timerRuns));
    }
    // Stopped while the editor holds it: nobody runs it any more.
    phase.store(kEither);
    driver.HandToEditor();
    driver.Stop();
    phase.store(kNobody);
    const int runs = editorRuns.load() + timerRuns.load();
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(driver.RunFromEditor());
    // Given back while stopped: no timer thread either.
    driver.HandBack();
    EXPECT_FALSE(driver.TimerRunning());
    editor.request_stop();
    editor.join();

    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(wrongPlace.load(), 0);
    EXPECT_EQ(editorRuns.load() + timerRuns.load(), runs);
}

} // namespace
