// The instance driven in-process through its VST 3 interfaces, where the
// real-time counters and the thread sanitizer can see every thread.
#include "platform/vst3/PluginInstance.h"
#include "platform/vst3/abi/IAudioProcessor.h"
#include "platform/vst3/abi/IComponent.h"
#include "platform/vst3/abi/IEditController.h"
#include "plugin/Spectrine.h"
#include "tests/support/SpectrineTestAccess.h"
#include "tests/framework/AudioThreadCounters.h"
#include "tests/plugin/FakeHost.h"
#include "tests/support/FactoryInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr ParamID kBypassId = 0x62797073;

struct Instance : testsupport::FactoryInstance {
    // Before the handler it was given goes.
    ~Instance() { Release(); }

    void Start(double rate, int32 maxBlock, int32 sampleSize)
    {
        ASSERT_EQ(component->initialize(nullptr), kResultOk);
        ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
        ProcessSetup setup{kRealtime, sampleSize, maxBlock, rate};
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(component->setActive(1), kResultOk);
        ASSERT_EQ(processor->setProcessing(1), kResultOk);
    }

    void Stop()
    {
        processor->setProcessing(0);
        component->setActive(0);
        component->terminate();
    }

    fakehost::Handler handler;
};

// One block's buffers, fixed before processing starts.
template <typename Sample>
struct Block {
    Block(int channels, int frames)
        : in(static_cast<size_t>(channels), std::vector<Sample>(static_cast<size_t>(frames)))
        , out(in)
    {
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < frames; ++k)
                in[static_cast<size_t>(c)][static_cast<size_t>(k)] =
                    static_cast<Sample>(0.001f * static_cast<float>(k) - 0.37f * static_cast<float>(c + 1));
        for (int c = 0; c < channels; ++c) {
            inPtrs[static_cast<size_t>(c)] = in[static_cast<size_t>(c)].data();
            outPtrs[static_cast<size_t>(c)] = out[static_cast<size_t>(c)].data();
        }
        inBus.numChannels = channels;
        outBus.numChannels = channels;
        if constexpr (sizeof(Sample) == 4) {
            inBus.channelBuffers32 = inPtrs.data();
            outBus.channelBuffers32 = outPtrs.data();
        } else {
            inBus.channelBuffers64 = inPtrs.data();
            outBus.channelBuffers64 = outPtrs.data();
        }
        data.processMode = kRealtime;
        data.symbolicSampleSize = sizeof(Sample) == 4 ? kSample32 : kSample64;
        data.numSamples = frames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = &changes;
    }

    void ScrubOutputs()
    {
        for (auto& ch : out)
            std::fill(ch.begin(), ch.end(), Sample(-9));
    }

    bool PassedThrough() const { return in == out; }

    std::vector<std::vector<Sample>> in, out;
    std::array<Sample*, 2> inPtrs{}, outPtrs{};
    AudioBusBuffers inBus{}, outBus{};
    ProcessData data{};
    fakehost::Changes changes;
};

TEST(Vst3Instance, AudioPathNeitherAllocatesNorLocks)
{
    Instance plugin;
    plugin.Start(48000, 256, kSample64);
    Block<float> stereo32(2, 1000); // longer than the maximum: split
    Block<double> stereo64(2, 256);
    Block<double> mono64(1, 100);
    Block<double> flush(2, 0);
    flush.data.inputs = nullptr;
    flush.data.outputs = nullptr;

    bool allPassed = true;
    if (!testing_rt::CountersAvailable())
        GTEST_SKIP() << "sanitizer build: allocation and lock counters unavailable";
    testing_rt::CountOnThisThread guard;
    for (int i = 0; i < 40; ++i) {
        stereo64.changes.Clear();
        stereo64.changes.Add(0, (i % 10) / 10.0);       // Tuning
        stereo64.changes.Add(1, i % 2);                 // Channel
        stereo64.changes.Add(kBypassId, i % 5 == 4);    // bypass now and then
        stereo64.changes.Add(0x7777, 0.5);              // unknown id: ignored
        stereo64.ScrubOutputs();
        plugin.processor->process(stereo64.data);
        allPassed = allPassed && stereo64.PassedThrough();
        stereo32.ScrubOutputs();
        plugin.processor->process(stereo32.data);
        allPassed = allPassed && stereo32.PassedThrough();
        // From two inputs to one and back: each change asks the resting idle
        // thread for a run, from this thread.
        mono64.ScrubOutputs();
        plugin.processor->process(mono64.data);
        allPassed = allPassed && mono64.PassedThrough();
        flush.changes.Clear();
        flush.changes.Add(3, 0.25);
        plugin.processor->process(flush.data);
    }
    const testing_rt::Counts counts = guard.Counted();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.locks, 0u);
    EXPECT_TRUE(allPassed);
    EXPECT_EQ(plugin.controller->getParamNormalized(3), 0.25); // the flush's change arrived
    plugin.Stop();
}

TEST(Vst3Instance, IdleRebuildTellsTheHostAndTerminateLetsGo)
{
    Instance plugin;
    plugin.Start(44100, 64, kSample32);
    // The first idle callback rebuilds the "Channel" list. Waiting for it has
    // a generous bound against a hang only; no timing is asserted.
    for (int i = 0; i < 2000 && plugin.handler.restarts == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(plugin.handler.restarts, 1);
    EXPECT_EQ(plugin.handler.lastRestartFlags & kParamTitlesChanged, kParamTitlesChanged);
    EXPECT_GE(plugin.handler.setDirtyFalse, 1);
    plugin.Stop();
    EXPECT_EQ(plugin.handler.refs, 1); // both handler references released
    const int after = plugin.handler.restarts;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(plugin.handler.restarts, after); // the idle thread is gone
}

// With no editor open and audio flowing, neither the eleven workers nor the
// instance's idle thread wake up at all; the "Channel" list still follows the
// inputs a block connects, through one asked-for run of the idle callback.
TEST(Vst3Instance, WithNoEditorOpenNothingWakesAndTheChannelListStillFollows)
{
    Instance plugin;
    plugin.Start(48000, 480, kSample64);
    auto& glue = *static_cast<iplug::vst3::PluginInstance*>(plugin.controller);
    auto& spectrine = dynamic_cast<Spectrine&>(glue.Plugin());
    auto workerWakeUps = [&] {
        uint64_t n = 0;
        for (const PeriodicWorker* w : SpectrineTestAccess::Workers(spectrine))
            n += w->wakeUps();
        return n;
    };
    // The activation settled the list; the idle thread's one run for the
    // new component handler follows (bounded against a hang only).
    for (int i = 0; i < 2000 && glue.IdleThreadWakeUps() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    plugin.controller->getParamNormalized(0);
    ASSERT_GE(plugin.handler.restarts, 1);
    EXPECT_TRUE(glue.IdleThreadRunning());
    const uint64_t idleBefore = glue.IdleThreadWakeUps();
    const int restartsBefore = plugin.handler.restarts;

    // A second of stereo audio at its own pace.
    Block<double> stereo(2, 480);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
        plugin.processor->process(stereo.data);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (i + 1)));
    }
    EXPECT_EQ(glue.IdleThreadWakeUps(), idleBefore);
    EXPECT_EQ(workerWakeUps(), 0u);
    EXPECT_EQ(plugin.handler.restarts, restartsBefore);

    // One input connected: the audio thread asks for the idle callback.
    Block<double> mono(1, 480);
    plugin.processor->process(mono.data);
    for (int i = 0; i < 2000 && plugin.handler.restarts == restartsBefore; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        plugin.controller->getParamNormalized(0);
    }
    EXPECT_GT(plugin.handler.restarts, restartsBefore);
    EXPECT_GT(glue.IdleThreadWakeUps(), idleBefore);
    EXPECT_EQ(workerWakeUps(), 0u);
    plugin.Stop();
}

// Blocks on one thread while another edits, queries and restores state and
// the idle thread rebuilds the channel list (the audio side keeps switching
// between mono and stereo); run under the thread sanitizer this shows the
// instance race-free. It ends after a number of rebuilds, not after a time.
TEST(Vst3Instance, ConcurrentAudioEditsStateAndIdle)
{
    Instance plugin;
    plugin.Start(48000, 128, kSample64);
    std::atomic<bool> stop{false};
    std::atomic<bool> allPassed{true};
    std::atomic<int> blocks{0};

    std::thread audio([&] {
        Block<double> stereo(2, 128);
        Block<double> mono(1, 128);
        for (int i = 0; !stop; ++i) {
            Block<double>& b = (i / 50) % 2 ? mono : stereo;
            b.changes.Clear();
            b.changes.Add(static_cast<ParamID>(i % 4), (i % 7) / 7.0);
            b.ScrubOutputs();
            plugin.processor->process(b.data);
            if (!b.PassedThrough())
                allPassed = false;
            ++blocks;
        }
    });

    String128 text{};
    ParameterInfo info{};
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60); // against a hang only
    int rounds = 0;
    while ((plugin.handler.restarts < 4 || rounds < 50 || blocks < 500) &&
           std::chrono::steady_clock::now() < giveUp) {
        plugin.controller->setParamNormalized(static_cast<ParamID>(rounds % 4), (rounds % 5) / 5.0);
        plugin.controller->getParamStringByValue(1, 1.0, text);
        plugin.controller->getParameterInfo(1, info);
        fakehost::MemoryStream stream;
        plugin.component->getState(&stream);
        stream.pos = 0;
        plugin.component->setState(&stream);
        ++rounds;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    audio.join();
    EXPECT_GE(plugin.handler.restarts, 4);
    EXPECT_TRUE(allPassed);
    plugin.Stop();
}

} // namespace
