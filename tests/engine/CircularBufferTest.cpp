/*
 * Checks a ring's index arithmetic through resize, write and read, with a new ring in each test.
 * The write index names the newest sample, so the first lap fills slot 1 first and slot 0 last. A
 * read starts a given distance behind the newest sample and runs forward in time, so a distance of
 * count - 1 ends on the newest.
 */
#include "engine/CircularBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CircularBuffer, CapacityIsNextPowerOfTwo) {
    struct Case { uint64_t request, capacity; };
    // Exact powers stay as they are, 1025 rounds up to 2048, and a request of 0 still gives one
    // slot with mask 0.
    for (const Case c : {Case{1, 1}, {128, 128}, {1024, 1024}, {1025, 2048}, {1536, 2048}, {0, 1}}) {
        Cqt::CircularBuffer ring;
        ring.resize(c.request);
        EXPECT_EQ(ring.capacity(), c.capacity) << "request " << c.request;
        EXPECT_EQ(ring.mask(), c.capacity - 1);
        EXPECT_EQ(ring.writeIndex(), 0u);
    }
}

TEST(CircularBuffer, FirstSampleLandsInSlotOneAndReadsBackAsNewest) {
    Cqt::CircularBuffer ring;
    ring.resize(8);
    const double x = 0.25;
    ring.write(&x, 1);
    EXPECT_EQ(ring.writeIndex(), 1u);
    double out = 0;
    ring.read(&out, 0, 1);
    EXPECT_EQ(out, x);
}

TEST(CircularBuffer, ReadWrapsAroundTheEnd) {
    // 8 slots, writeIndex 2: slot s holds 100 + s after writing slots 1..7, 0, 1, 2.
    Cqt::CircularBuffer ring;
    ring.resize(8);
    std::vector<double> in;
    for (int s : {1, 2, 3, 4, 5, 6, 7, 0, 1, 2}) in.push_back(100 + s);
    ring.write(in.data(), static_cast<int32_t>(in.size()));
    ASSERT_EQ(ring.writeIndex(), 2u);
    double out[5] = {};
    // Starts at slot (2 - 4) & 7 = 6 and crosses the end: 6, 7, 0, 1, 2.
    ring.read(out, 4, 5);
    const double expected[5] = {106, 107, 100, 101, 102};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(CircularBuffer, KeepsOnlyTheNewestCapacitySamples) {
    Cqt::CircularBuffer ring;
    ring.resize(4);
    const double in[6] = {1, 2, 3, 4, 5, 6};
    ring.write(in, 6);
    double out[4] = {};
    // Samples 5 and 6 replaced 1 and 2 in slots 1 and 2, so the oldest survivor is 3, in slot 3.
    ring.read(out, 3, 4);
    EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{3, 4, 5, 6}));
}

TEST(CircularBuffer, ResizeKeepsSamplesAndRestartsWriting) {
    Cqt::CircularBuffer ring;
    ring.resize(4);
    const double in[3] = {1, 2, 3};
    ring.write(in, 3);  // slots 1, 2, 3
    ring.resize(4);
    EXPECT_EQ(ring.writeIndex(), 0u);
    const double next = 9;
    ring.write(&next, 1);  // overwrites slot 1, keeps 2 and 3
    double out[4] = {};
    ring.read(out, 3, 4);  // slots 2, 3, 0, 1
    EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{2, 3, 0, 9}));

    ring.resize(8);  // grows: old slots kept, new ones zero
    double grown[8] = {};
    ring.read(grown, 7, 8);  // slots 1..7, 0
    EXPECT_EQ(std::vector<double>(grown, grown + 8), (std::vector<double>{9, 2, 3, 0, 0, 0, 0, 0}));
}

TEST(CircularBuffer, OutOfRangeBackStaysInsideTheRing) {
    Cqt::CircularBuffer ring;
    ring.resize(4);
    const double in[4] = {1, 2, 3, 4};
    ring.write(in, 4);
    double out[2] = {-1, -1};
    ring.read(out, 1000, 2);  // outside the contract, but must not touch memory outside
    // No written sample is -1, so a changed value shows that the read stored something.
    EXPECT_NE(out[0], -1);
}

} // namespace
