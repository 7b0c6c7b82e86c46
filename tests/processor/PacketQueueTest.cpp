#include "protocol/MeterPacket.h"
#include "plugin/PacketQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(PacketQueue, HoldsSixtyFourAndDropsTheNextUntilDrained) {
    PacketQueue<PitchClassPacket> queue;
    PitchClassPacket packet;
    for (int i = 0; i < 64; ++i) {
        packet.values[0] = i;
        ASSERT_TRUE(queue.push(packet)) << i;
    }
    packet.values[0] = 64;
    EXPECT_FALSE(queue.push(packet));

    PitchClassPacket out;
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(queue.pop(out));
        EXPECT_EQ(out.values[0], i);  // the queued ones survive, in order
    }
    EXPECT_FALSE(queue.pop(out));
    EXPECT_TRUE(queue.push(packet));  // accepts again once drained
    ASSERT_TRUE(queue.pop(out));
    EXPECT_EQ(out.values[0], 64);
}

TEST(PacketQueue, ProducerAndConsumerOnTwoThreadsSeeWholePacketsInOrder) {
    // Run under the thread sanitizer too: slot contents must be published by
    // the position stores, never raced.
    PacketQueue<OctavePacket> queue;
    constexpr int total = 200000;
    // A failed assertion below leaves the test through the thread's
    // destructor, which stops and joins it.
    std::jthread producer([&](std::stop_token stop) {
        OctavePacket p;
        for (int i = 0; i < total && !stop.stop_requested();) {
            for (double& v : p.values) v = i;
            if (queue.push(p)) ++i;
            else std::this_thread::yield();
        }
    });
    OctavePacket p;
    int expected = 0;
    while (expected < total) {
        if (!queue.pop(p)) {
            std::this_thread::yield();
            continue;
        }
        for (double v : p.values) ASSERT_EQ(v, expected);
        ++expected;
    }
    producer.join();
}

} // namespace
