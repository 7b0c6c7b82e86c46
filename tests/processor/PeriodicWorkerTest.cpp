#include "plugin/PeriodicWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits (bounded) until pred holds; tests never assert on how long it took.
template <typename Pred>
bool eventually(Pred pred) {
    for (int i = 0; i < 2000 && !pred(); ++i) std::this_thread::sleep_for(5ms);
    return pred();
}

TEST(PeriodicWorker, StopWithoutThreadReturnsAtOnceAndDestroyDoesNotBlock) {
    std::atomic<int> runs{0};
    PeriodicWorker worker([&] { ++runs; });
    worker.stop();
    EXPECT_FALSE(worker.running());
    EXPECT_EQ(runs.load(), 0);
}

TEST(PeriodicWorker, RunsRepeatedlyUntilStoppedAndRestarts) {
    std::atomic<int> runs{0};
    PeriodicWorker worker([&] { ++runs; });
    worker.setInterval(1);
    worker.start();
    EXPECT_TRUE(eventually([&] { return runs.load() >= 3; }));
    worker.stop();
    const int afterStop = runs.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(runs.load(), afterStop);  // no run after stop returned

    worker.start();
    worker.start();  // start on a running worker stops and joins it first
    EXPECT_TRUE(worker.running());
    EXPECT_TRUE(eventually([&] { return runs.load() > afterStop; }));
}

TEST(PeriodicWorker, StopWaitsForARunningJobToFinish) {
    std::atomic<bool> inJob{false}, finished{false};
    PeriodicWorker worker([&] {
        inJob = true;
        std::this_thread::sleep_for(50ms);
        finished = true;
        inJob = false;
    });
    worker.setInterval(1);
    worker.start();
    ASSERT_TRUE(eventually([&] { return inJob.load(); }));
    worker.stop();
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(inJob.load());
}

TEST(PeriodicWorker, StopFromItsOwnThreadIsASystemError) {
    std::atomic<int> code{0};
    std::atomic<bool> tried{false};
    PeriodicWorker* self = nullptr;
    PeriodicWorker worker([&] {
        if (tried.exchange(true)) return;
        try {
            self->stop();
        } catch (const std::system_error& e) {
            code = e.code().value();
        }
    });
    self = &worker;
    worker.setInterval(1);
    worker.start();
    ASSERT_TRUE(eventually([&] { return tried.load(); }));
    worker.stop();
    EXPECT_EQ(code.load(), static_cast<int>(std::errc::resource_deadlock_would_occur));
}

} // namespace

namespace {

TEST(PeriodicWorker, RestingWaitsWithoutAnyWakeUpAndHoldsAcrossRestarts) {
    std::atomic<int> runs{0};
    PeriodicWorker worker([&] { ++runs; });
    worker.setInterval(1);
    worker.setResting(true);
    worker.start();
    // Fifty intervals: a worker that kept a clock would have woken by now.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(worker.wakeUps(), 0u);
    EXPECT_EQ(runs.load(), 0);
    worker.start();  // a restart keeps the rest
    const uint64_t restarted = worker.wakeUps();  // the old thread's wake-up for the stop
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(worker.wakeUps(), restarted);
    EXPECT_TRUE(worker.resting());

    worker.setResting(false);
    EXPECT_TRUE(eventually([&] { return runs.load() >= 3; }));
    EXPECT_EQ(worker.runs(), static_cast<uint64_t>(runs.load()));

    const uint64_t restsBefore = worker.restsBegun();
    worker.setResting(true);
    // The one wake-up that ends the interval in progress, then none. Waiting
    // for the rest to begin (not for a quiet spell) keeps this true on a
    // loaded machine, where the thread may not run for a while.
    ASSERT_TRUE(eventually([&] { return worker.restsBegun() > restsBefore; }));
    const uint64_t settled = worker.wakeUps();
    const int ranBefore = runs.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(worker.wakeUps(), settled);
    EXPECT_EQ(runs.load(), ranBefore);
    worker.stop();  // a resting thread stops and joins like any other
    EXPECT_FALSE(worker.running());
}

TEST(PeriodicWorker, SettingTheRestWaitsForARunningJob) {
    std::atomic<bool> inJob{false}, finished{false};
    PeriodicWorker worker([&] {
        inJob = true;
        std::this_thread::sleep_for(30ms);
        finished = true;
    });
    worker.setInterval(1);
    worker.start();
    ASSERT_TRUE(eventually([&] { return inJob.load(); }));
    worker.setResting(true);
    EXPECT_TRUE(finished.load());  // once it returns, no job of the worker runs
    worker.stop();
}

} // namespace
