// A reset whose worker threads cannot all be started. pthread_create is
// replaced in this test binary (ThreadCreateLimit.h) so that it fails with
// EAGAIN after a set number of successes, as it does when a process runs
// out of threads.
#include "tests/processor/SpectrineTestSupport.h"
#include "tests/processor/ThreadCreateLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <system_error>

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)

namespace {

using namespace spectrine_test;

struct Limit {
    explicit Limit(int n) { gThreadCreationsLeft = n; }
    ~Limit() { gThreadCreationsLeft = -1; }
};

void ExpectResetFailure(const std::function<void()>& reset)
{
    try {
        reset();
        ADD_FAILURE() << "the reset did not fail";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::resource_unavailable_try_again);
    }
}

TEST(ThreadStartFailure, SetupFailsWithASystemErrorAndLeavesPassThrough)
{
    Spectrine s;
    s.OnParamReset();
    {
        Limit limit(4);
        ExpectResetFailure([&] { s.SetupProcessing(48000, 256); });
    }
    // The workers started before the failure keep running.
    EXPECT_EQ(RunningWorkers(s), 4);
    EXPECT_FALSE(s.IsSetUp());
    s.SetActive(true);
    Blocks b(256);
    b.in0.assign(256, 0.25);
    b.Process(s, 2, 256);
    EXPECT_TRUE(b.PassedThrough(2, 256));
    EXPECT_TRUE(Access::Engine(s).kernelsDirty()); // no block reached the engine

    // The next reset succeeds and the audio path analyses again.
    s.SetActive(false);
    ASSERT_TRUE(s.SetupProcessing(48000, 256));
    s.SetActive(true);
    EXPECT_EQ(RunningWorkers(s), 11);
    b.Process(s, 2, 256);
    EXPECT_TRUE(b.PassedThrough(2, 256));
    EXPECT_FALSE(Access::Engine(s).kernelsDirty());
}

TEST(ThreadStartFailure, AFailedStartAtActivationAlsoLeavesPassThrough)
{
    // A deactivation stops the workers and starts none, so it cannot fail
    // for want of threads; the activation after it starts them again, and
    // when that fails the plug-in only passes audio through until a reset
    // succeeds.
    Spectrine s;
    s.OnParamReset();
    ASSERT_TRUE(s.SetupProcessing(44100, 128));
    s.SetActive(true);
    {
        Limit limit(0);
        s.SetActive(false);
        EXPECT_EQ(RunningWorkers(s), 0);
        ExpectResetFailure([&] { s.SetActive(true); });
    }
    EXPECT_EQ(RunningWorkers(s), 0);
    Blocks b(128);
    b.in0.assign(128, -0.5);
    b.Process(s, 1, 128);
    EXPECT_TRUE(b.PassedThrough(1, 128));
    EXPECT_TRUE(Access::Engine(s).kernelsDirty());

    // The next set-up starts them and analyses again.
    s.SetActive(false);
    ASSERT_TRUE(s.SetupProcessing(44100, 128));
    s.SetActive(true);
    EXPECT_EQ(RunningWorkers(s), 11);
    b.Process(s, 1, 128);
    EXPECT_FALSE(Access::Engine(s).kernelsDirty());
}

} // namespace

#endif
