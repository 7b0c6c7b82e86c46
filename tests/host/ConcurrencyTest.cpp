// Many instances at once, created, driven and released from several threads.
#include "tests/host/HostedPlugin.h"
#include "tests/support/ThreadLatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace TestHost;
using testsupport::ThreadLatch;

// Workers report trouble through the atomic counter, and the main thread asserts on it once they
// are joined. Two latches split the work into phases: no thread processes until all have created
// their instances, and none reads state back until all have loaded theirs. A failed creation is
// counted but does not end the thread, because the others still wait for it at both latches.
TEST(Concurrency, SixteenInstancesFromFourThreads)
{
    REQUIRE_MODULE();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 4;
    std::atomic<int> failures{0};
    ThreadLatch allCreated(kThreads);
    ThreadLatch allProcessed(kThreads);

    auto work = [&](int threadIndex) {
        std::vector<std::unique_ptr<HostedPlugin>> plugins;
        for (int i = 0; i < kPerThread; ++i) {
            auto plugin = std::make_unique<HostedPlugin>();
            // Initialising here lets the result be checked; start then sees the instance as
            // initialised and skips that step.
            if (!plugin->created() || plugin->initialize() != kResultOk) {
                ++failures;
                continue;
            }
            // Even indexes run mono with 32-bit samples, odd ones stereo with 64-bit samples. The
            // processing loop picks its block type by the same parity.
            plugin->start(i % 2 == 0 ? 1 : 2, i % 2 == 0 ? kSample32 : kSample64, 256);
            plugins.push_back(std::move(plugin));
        }
        // All sixteen exist at the same time from here on.
        if (!allCreated.arriveAndWait())
            ++failures;
        // Each thread uses at most 80 seeds (20 rounds of 4 instances), so a stride of 1000 keeps
        // them distinct: thread 1 takes 1001 to 1080.
        uint32_t seed = static_cast<uint32_t>(threadIndex * 1000);
        for (int round = 0; round < 20; ++round) {
            for (std::size_t i = 0; i < plugins.size(); ++i) {
                // Block sizes jump about within 1 to 256, the maximum given to start: round 0
                // gives 1, round 1 gives 38, round 7 gives 4 (259 % 256 + 1).
                const int frames = 1 + (round * 37) % 256;
                bool ok = false;
                if (i % 2 == 0) {
                    AudioBlock<float> block(1, frames, ++seed);
                    ok = plugins[i]->processor->process(block.data) == kResultOk && block.passedThrough();
                } else {
                    AudioBlock<double> block(2, frames, ++seed);
                    ok = plugins[i]->processor->process(block.data) == kResultOk && block.passedThrough();
                }
                if (!ok)
                    ++failures;
            }
        }
        // Each instance keeps its own state.
        for (std::size_t i = 0; i < plugins.size(); ++i) {
            // The sixteen tunings are all different, 420 to 435: thread 2 with i = 3 gives 431.
            // Whole numbers this small are exact in a double, so the later check can compare with
            // != and no tolerance.
            const double tuning = 420.0 + threadIndex * 4 + static_cast<double>(i);
            const auto saved = encodeState({tuning, 0.0, -60.0, 0.0}, 0);
            if (plugins[i]->loadState(saved) != kResultOk)
                ++failures;
        }
        // Reading back before the other threads had loaded their states could miss one instance
        // overwriting another's tuning.
        if (!allProcessed.arriveAndWait())
            ++failures;
        for (std::size_t i = 0; i < plugins.size(); ++i) {
            const double tuning = 420.0 + threadIndex * 4 + static_cast<double>(i);
            if (decodeState(plugins[i]->state()).values[0] != tuning)
                ++failures;
            plugins[i]->activate(false);
            plugins[i]->terminate();
            // Zero means the last release reported no references left. The pointers are now null
            // and the initialised flag is off, so the destructor has nothing more to do.
            if (plugins[i]->releaseAll() != 0)
                ++failures;
        }
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace

namespace {

using namespace TestHost;

// The host's audio thread automates and processes while its user-interface
// thread reads and edits parameters and saves and restores state, as hosts
// do while playing. Run under the thread sanitizer this shows data races.
TEST(Concurrency, AudioAndUserInterfaceThreadsAtOnce)
{
    REQUIRE_MODULE();
    HostedPlugin plugin;
    ASSERT_TRUE(plugin.created());
    plugin.start(2, kSample32, 128);
    // The ids are looked up before the audio thread starts, which then reads them as constants.
    const ParamID magMin = plugin.id("MagMin"), tuning = plugin.id("Tuning"), channel = plugin.id("Channel");
    std::atomic<bool> audioDone{false};
    std::atomic<int> failures{0};

    std::thread audio([&] {
        for (int round = 0; round < 400; ++round) {
            ParameterChanges changes;
            changes.add(magMin, {{0, (round % 10) / 10.0}});
            // Sizes run from 1 to 128, the maximum passed to start. The changes object lives as
            // long as the block that points to it.
            AudioBlock<float> block(2, 1 + round % 128, static_cast<uint32_t>(round));
            block.data.inputParameterChanges = &changes;
            if (plugin.processor->process(block.data) != kResultOk || !block.passedThrough())
                ++failures;
        }
        audioDone = true;
    });

    const auto saved = encodeState({430.0, 1.0, -20.0, 5.0}, 0);
    int rounds = 0;
    // The loop lasts until the audio thread is done, so the two overlap throughout, and makes at
    // least 50 rounds even if audio finishes early.
    while (!audioDone || rounds < 50) {
        ++rounds;
        String128 text{};
        plugin.controller->getParamStringByValue(magMin, plugin.controller->getParamNormalized(magMin), text);
        plugin.controller->setParamNormalized(tuning, (rounds % 7) / 7.0);
        ParameterInfo info{};
        plugin.controller->getParameterInfo(static_cast<int32>(channel), info);
        const auto state = plugin.state();
        // A state is four doubles and a 32-bit integer, 36 bytes. A failed getState yields an
        // empty vector and so is counted here too.
        if (state.size() != 36)
            ++failures;
        if (rounds % 5 == 0 && plugin.loadState(saved) != kResultOk)
            ++failures;
    }
    // Joining comes before the count is read and before the plug-in, which the thread uses by
    // reference, is destroyed.
    audio.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace

namespace {

using namespace TestHost;
using testsupport::ThreadLatch;

TEST(Concurrency, FactoryFromManyThreadsIsOneObject)
{
    REQUIRE_MODULE();
    constexpr int kThreads = 8;
    std::vector<IPluginFactory*> seen(kThreads, nullptr);
    // Elements are char because vector<bool> packs neighbours into shared words, and threads
    // writing their own slots would then race.
    std::vector<char> arrived(kThreads, 0);
    ThreadLatch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            arrived[static_cast<std::size_t>(t)] = start.arriveAndWait();
            seen[static_cast<std::size_t>(t)] = Module::instance().factory();
        });
    for (auto& thread : threads)
        thread.join();
    for (char ok : arrived)
        EXPECT_TRUE(ok);
    for (IPluginFactory* factory : seen) {
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory, seen[0]);
    }
    // Each factory() call handed out a reference, so the same pointer is released once per thread.
    for (IPluginFactory* factory : seen)
        factory->release();
}

} // namespace
