/*
 * Proves that audio blocks and host parameter changes neither allocate nor lock on the calling
 * thread. The first test checks the counters against known activity; the second runs mixed blocks
 * under a guard and expects zeros.
 */
#include "tests/framework/AudioThreadCounters.h"
#include "tests/framework/TestPlugin.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using testplugin::TestPlugin;

namespace {

TEST(AudioThreadCounters, SeeAllocationsAndLocks)
{
    // The detector itself: without this, a zero below proves nothing.
    std::mutex m;
    if (!testing_rt::CountersAvailable())
        GTEST_SKIP() << "sanitizer build: allocation and lock counters unavailable";
    testing_rt::CountOnThisThread guard;
    {
        std::lock_guard lock(m);
    }
    // Explicit calls: a new-expression may be optimised away.
    void* volatile first = ::operator new(16);
    void* volatile second = ::operator new[](32);
    ::operator delete(first);
    ::operator delete[](second);
    // Only acquiring and allocating count: the unlock and the two deletes add nothing.
    EXPECT_EQ(guard.Counted().locks, 1u);
    EXPECT_EQ(guard.Counted().allocations, 2u);
}

TEST(Realtime, BlocksNeitherAllocateNorLock)
{
    TestPlugin p;
    ASSERT_TRUE(p.SetupProcessing(44100, 128));
    p.SetActive(true);

    // Every buffer is allocated before the guard starts, and holds the 1000 frames of the longest
    // call.
    std::vector<float> f(1000, 0.25f);
    std::vector<double> d(1000, 0.5);
    float* f2[2] = {f.data(), f.data()};
    double* d2[2] = {d.data(), d.data()};
    std::vector<float> fo(1000);
    std::vector<double> dout(1000);
    float* fo2[2] = {fo.data(), fo.data()};
    double* do2[2] = {dout.data(), dout.data()};

    if (!testing_rt::CountersAvailable())
        GTEST_SKIP() << "sanitizer build: allocation and lock counters unavailable";
    testing_rt::CountOnThisThread guard;
    for (int block = 0; block < 50; ++block) {
        p.SetParameterFromHost(block % 4, (block % 10) / 10.0);
        // Bypassed in blocks 3, 10, 17 and so on, so switching both ways is measured too.
        p.SetBypassed(block % 7 == 3);
        p.ProcessBuffers(f2, 2, fo2, 2, 128);
        p.ProcessBuffers(d2, 2, do2, 2, 128);
        p.ProcessBuffers(f2, 1, fo2, 1, 1000); // split into pieces
        p.ProcessBuffers(d2, 2, do2, 2, 0);    // a flush
        p.ProcessBuffers(static_cast<float**>(nullptr), 0, fo2, 2, 64);
    }
    // Copied before the checks, so nothing they do is counted.
    const testing_rt::Counts counts = guard.Counted();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.locks, 0u);
    // Guards against zeros that come merely from blocks never reaching the plug-in.
    EXPECT_GT(p.blockCount, 100);
}

} // namespace
