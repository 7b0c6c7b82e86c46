// Many instances at once, created, driven and released from several threads.
#include "tests/host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace TestHost;

TEST(Concurrency, SixteenInstancesFromFourThreads)
{
    REQUIRE_MODULE();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 4;
    std::atomic<int> failures{0};
    std::latch allCreated(kThreads);
    std::latch allProcessed(kThreads);

    auto work = [&](int threadIndex) {
        std::vector<std::unique_ptr<HostedPlugin>> plugins;
        for (int i = 0; i < kPerThread; ++i) {
            auto plugin = std::make_unique<HostedPlugin>();
            if (!plugin->created() || plugin->initialize() != kResultOk) {
                ++failures;
                continue;
            }
            plugin->start(i % 2 == 0 ? 1 : 2, i % 2 == 0 ? kSample32 : kSample64, 256);
            plugins.push_back(std::move(plugin));
        }
        // All sixteen exist at the same time from here on.
        allCreated.arrive_and_wait();
        uint32_t seed = static_cast<uint32_t>(threadIndex * 1000);
        for (int round = 0; round < 20; ++round) {
            for (std::size_t i = 0; i < plugins.size(); ++i) {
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
            const double tuning = 420.0 + threadIndex * 4 + static_cast<double>(i);
            const auto saved = encodeState({tuning, 0.0, -60.0, 0.0}, 0);
            if (plugins[i]->loadState(saved) != kResultOk)
                ++failures;
        }
        allProcessed.arrive_and_wait();
        for (std::size_t i = 0; i < plugins.size(); ++i) {
            const double tuning = 420.0 + threadIndex * 4 + static_cast<double>(i);
            if (decodeState(plugins[i]->state()).values[0] != tuning)
                ++failures;
            plugins[i]->activate(false);
            plugins[i]->terminate();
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
