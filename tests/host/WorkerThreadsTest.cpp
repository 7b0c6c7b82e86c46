// The analysis threads of the loaded module across a host's life cycle,
// counted in the kernel's task list of this process: none before set-up,
// eleven workers (beside the idle thread) from every set-up on, whatever
// number of resets, none after a deactivation until processing is set up
// or activated again, and none once the instance is terminated.
#include "tests/host/HostedPlugin.h"
#include "tests/support/ThreadCount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace TestHost;
using testsupport::SettledThreadCount;
using testsupport::ThreadCount;

// A joined thread may stay in the task list for a moment: wait (bounded,
// against a hang only) for the count to settle at the expected value.
bool SettlesAt(int expected)
{
    for (int i = 0; i < 2000 && ThreadCount() != expected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ThreadCount() == expected;
}

TEST(WorkerThreads, ElevenFromSetUpOnNoneWhileDeactivatedOrTerminated)
{
    REQUIRE_MODULE();
    // Some runtimes (the thread sanitizer's) add a thread of their own at the
    // first thread start: have it before the baseline is taken.
    std::thread([] {}).join();
    const int baseline = SettledThreadCount();
    {
        HostedPlugin plugin;
        ASSERT_TRUE(plugin.created());
        EXPECT_EQ(ThreadCount(), baseline); // construction starts nothing
        ASSERT_EQ(plugin.initialize(), kResultOk);
        EXPECT_TRUE(SettlesAt(baseline + 1)) << ThreadCount(); // the idle timer
        ASSERT_EQ(plugin.arrange(SpeakerArr::kStereo, SpeakerArr::kStereo), kResultOk);
        ASSERT_EQ(plugin.setup(kSample32, 256, 48000.0), kResultOk);
        EXPECT_TRUE(SettlesAt(baseline + 12)) << ThreadCount();

        ASSERT_EQ(plugin.activate(true), kResultOk);
        for (int i = 0; i < 20; ++i) {
            AudioBlock<float> block(2, 256, static_cast<uint32_t>(i));
            ASSERT_EQ(plugin.processor->process(block.data), kResultOk);
            EXPECT_TRUE(block.passedThrough());
        }
        ASSERT_EQ(plugin.activate(false), kResultOk); // a reset that stops the workers
        EXPECT_TRUE(SettlesAt(baseline + 1)) << ThreadCount();
        ASSERT_EQ(plugin.activate(true), kResultOk); // back without a new set-up
        EXPECT_TRUE(SettlesAt(baseline + 12)) << ThreadCount();
        ASSERT_EQ(plugin.activate(false), kResultOk);
        ASSERT_EQ(plugin.setup(kSample64, 512, 44100.0), kResultOk); // and another
        EXPECT_TRUE(SettlesAt(baseline + 12)) << ThreadCount();

        // Set up but not active: the terminate still stops every thread.
        ASSERT_EQ(plugin.terminate(), kResultOk);
        EXPECT_TRUE(SettlesAt(baseline)) << ThreadCount();
    }
    EXPECT_TRUE(SettlesAt(baseline)) << ThreadCount();
}

} // namespace
