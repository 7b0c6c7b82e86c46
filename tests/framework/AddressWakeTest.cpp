// The idle thread's wake (platform/framework/AddressWake.h): a waiter comes
// back once the word changes and it is woken, and the waking side returns
// without taking a lock or allocating, also while the waiter rests.
#include "platform/framework/AddressWake.h"
#include "tests/framework/AudioThreadCounters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace {

TEST(AddressWake, ReturnsAtOnceWhenTheWordAlreadyDiffers)
{
    std::atomic<uint32_t> word{5};
    iplug::WaitWhileEqual(word, 4);
    EXPECT_EQ(word.load(), 5u);
}

// Ping-pong: each round the waker raises the word and wakes; the waiter
// acknowledges and rests again on the new value, so most wakes find it
// resting in the kernel. The counters watch the waker's side.
void PingPong(bool all)
{
    constexpr uint32_t kRounds = 2000;
    std::atomic<uint32_t> word{0};
    std::atomic<uint32_t> seen{0};
    std::thread waiter([&] {
        uint32_t value = 0;
        while (value < kRounds) {
            iplug::WaitWhileEqual(word, value);
            value = word.load(std::memory_order_acquire);
            seen.store(value, std::memory_order_release);
        }
    });

    testing_rt::Counts counts;
    {
        testing_rt::CountOnThisThread counting;
        for (uint32_t round = 1; round <= kRounds; ++round) {
            word.store(round, std::memory_order_release);
            if (all)
                iplug::WakeAll(word);
            else
                iplug::WakeOne(word);
            // Spinning, not waiting: the wait itself may lock.
            while (seen.load(std::memory_order_acquire) != round)
                std::this_thread::yield();
        }
        counts = counting.Counted();
    }
    waiter.join();
    EXPECT_EQ(seen.load(), kRounds);
    if (testing_rt::CountersAvailable()) {
        EXPECT_EQ(counts.locks, 0u);
        EXPECT_EQ(counts.allocations, 0u);
    }
}

TEST(AddressWake, WakeOneWakesTheWaiterAndTakesNoLock)
{
    PingPong(false);
}

TEST(AddressWake, WakeAllWakesTheWaiterAndTakesNoLock)
{
    PingPong(true);
}

// A wake with nobody resting, or from several threads at once, returns.
TEST(AddressWake, WakesFromOtherThreadsReturn)
{
    std::atomic<uint32_t> word{0};
    iplug::WakeOne(word);
    iplug::WakeAll(word);
    std::thread a([&] {
        for (int i = 0; i < 1000; ++i) {
            word.fetch_add(1, std::memory_order_release);
            iplug::WakeOne(word);
        }
    });
    std::thread b([&] {
        for (int i = 0; i < 1000; ++i) {
            word.fetch_add(1, std::memory_order_release);
            iplug::WakeAll(word);
        }
    });
    a.join();
    b.join();
    EXPECT_EQ(word.load(), 2000u);
}

} // namespace
