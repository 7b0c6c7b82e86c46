// The meeting point the concurrency tests rely on (tests/support/ThreadLatch.h),
// stressed the way they use it: four threads pass thousands of latches in a
// row, so an arrival that slips between a waiter's check and its sleep comes
// round often. std::latch in this loop hung within 5000 latches in each of
// three runs under Wine (MinGW-w64 GCC 12). A lost wake-up here shows as a
// failed wait after its bound, not as a hang.
#include "tests/support/ThreadLatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using testsupport::ThreadLatch;

TEST(ThreadLatch, FourThreadsThroughThousandsOfLatchesMissNoArrivalAndLeaveNoneEarly)
{
    constexpr int kThreads = 4;
    constexpr int kLatches = 3000;
    std::vector<std::unique_ptr<ThreadLatch>> latches;
    for (int i = 0; i < kLatches; ++i)
        latches.push_back(std::make_unique<ThreadLatch>(kThreads));
    std::vector<std::atomic<int>> arrivals(kLatches);
    std::atomic<int> timedOut{0}, leftEarly{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kLatches; ++i) {
                arrivals[static_cast<std::size_t>(i)].fetch_add(1);
                if (!latches[static_cast<std::size_t>(i)]->arriveAndWait(std::chrono::seconds(60)))
                    ++timedOut;
                // Every thread counted itself in before it arrived.
                else if (arrivals[static_cast<std::size_t>(i)].load() != kThreads)
                    ++leftEarly;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(timedOut.load(), 0);
    EXPECT_EQ(leftEarly.load(), 0);
}

} // namespace
