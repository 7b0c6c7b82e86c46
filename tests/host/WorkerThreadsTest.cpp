// The analysis threads of the loaded module across a host's life cycle,
// counted in the system's list of this process's threads
// (tests/support/ThreadCount.h): none before set-up, eleven workers (beside
// the idle thread) from every set-up on, whatever number of resets, none
// after a deactivation until processing is set up or activated again, and
// none once the instance is terminated. With several instances, each takes
// exactly its own threads along, in whatever order they come and go, and
// the others' audio passes on untouched (that their analysis goes on too,
// with an editor open, is tests/processor/SpectrineNeighboursTest.cpp).
#include "tests/host/HostedPlugin.h"
#include "tests/support/ThreadCount.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <chrono>
#include <memory>
#include <string>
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

// The idle thread from initialisation on, and the eleven workers from set-up.
constexpr int kThreadsPerActiveInstance = 12;

// One step of a script: a lower-case letter creates that instance
// (initialised, set up and active), the upper-case one tears it down
// (deactivated, terminated, released).
struct Script {
    const char* name;
    const char* steps;
};

class WorkersInAnyOrder : public ::testing::TestWithParam<Script> {
protected:
    // Mono 64-bit and stereo 32-bit instances alternate, so that a teardown
    // that touched its neighbour's buffers or set-up would show in either.
    static int Channels(int slot) { return slot % 2 == 0 ? 2 : 1; }

    static void Start(HostedPlugin& plugin, int slot)
    {
        ASSERT_TRUE(plugin.created());
        ASSERT_EQ(plugin.initialize(), kResultOk);
        const SpeakerArrangement arrangement = Channels(slot) == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
        ASSERT_EQ(plugin.arrange(arrangement, arrangement), kResultTrue);
        ASSERT_EQ(plugin.setup(slot % 2 == 0 ? kSample32 : kSample64, 256, 48000.0), kResultOk);
        ASSERT_EQ(plugin.activate(true), kResultOk);
    }

    // A few blocks, every one passed through bit for bit.
    static void ExpectAudioPassesThrough(HostedPlugin& plugin, int slot, uint32_t& seed)
    {
        for (int i = 0; i < 4; ++i) {
            if (slot % 2 == 0) {
                AudioBlock<float> block(Channels(slot), 256, seed++);
                ASSERT_EQ(plugin.processor->process(block.data), kResultOk);
                EXPECT_TRUE(block.passedThrough()) << "instance " << char('a' + slot);
            } else {
                AudioBlock<double> block(Channels(slot), 256, seed++);
                ASSERT_EQ(plugin.processor->process(block.data), kResultOk);
                EXPECT_TRUE(block.passedThrough()) << "instance " << char('a' + slot);
            }
        }
    }
};

TEST_P(WorkersInAnyOrder, EachInstanceTakesExactlyItsOwnThreadsAlong)
{
    REQUIRE_MODULE();
    std::thread([] {}).join();
    // GoogleTest on Windows starts a thread of its own the first time a
    // thread uses its per-thread trace stack (to clean up after that thread
    // ends): have it before the baseline too.
    {
        SCOPED_TRACE("before the baseline");
    }
    const int baseline = SettledThreadCount();
    std::array<std::unique_ptr<HostedPlugin>, 3> plugins;
    uint32_t seed = 1;
    for (const char* step = GetParam().steps; *step != '\0'; ++step) {
        SCOPED_TRACE(std::string("after step ") + *step);
        const int slot = std::tolower(static_cast<unsigned char>(*step)) - 'a';
        auto& plugin = plugins.at(static_cast<std::size_t>(slot));
        int others = 0;
        for (const auto& p : plugins)
            others += p && p != plugin ? 1 : 0;
        const int othersThreads = baseline + kThreadsPerActiveInstance * others;
        if (std::islower(static_cast<unsigned char>(*step))) {
            ASSERT_EQ(plugin, nullptr);
            plugin = std::make_unique<HostedPlugin>();
            Start(*plugin, slot);
            EXPECT_TRUE(SettlesAt(othersThreads + kThreadsPerActiveInstance)) << ThreadCount();
        } else {
            // Each stage of the teardown stops what it must, before the
            // instance is released: a thread left to the destructor is a
            // thread the host's terminate() did not join.
            ASSERT_NE(plugin, nullptr);
            EXPECT_EQ(plugin->activate(false), kResultOk);
            EXPECT_TRUE(SettlesAt(othersThreads + 1)) << ThreadCount(); // the idle thread stays
            EXPECT_EQ(plugin->terminate(), kResultOk);
            EXPECT_TRUE(SettlesAt(othersThreads)) << ThreadCount();
            EXPECT_EQ(plugin->releaseAll(), 0u);
            plugin.reset();
            EXPECT_TRUE(SettlesAt(othersThreads)) << ThreadCount();
        }
        // The others go on as before: their audio, and their workers still
        // there to analyse it.
        for (std::size_t i = 0; i < plugins.size(); ++i)
            if (plugins[i])
                ExpectAudioPassesThrough(*plugins[i], static_cast<int>(i), seed);
    }
    for (const auto& p : plugins)
        EXPECT_EQ(p, nullptr) << "a script must tear down what it created";
    EXPECT_TRUE(SettlesAt(baseline)) << ThreadCount();
}

INSTANTIATE_TEST_SUITE_P(Scripts, WorkersInAnyOrder,
                         ::testing::Values(Script{"FirstInFirstOut", "abcABC"}, Script{"LastInFirstOut", "abcCBA"},
                                           Script{"MiddleFirst", "abcBCA"},
                                           Script{"ComingAndGoing", "abAcaCBA"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
