// The reset: what it lays out and clears, the workers' intervals and
// threads, waiting for running jobs, and construction and destruction.
#include "tests/processor/SpectrineTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace {

using namespace spectrine_test;

TEST(Reset, IntervalsForEveryRateAndBlockSizeAHostCanAskFor)
{
    struct Case {
        double rate;
        int block;
        int64_t octaveInterval; // 512 samples of ring 0 in ms, truncated, 1 to 1000
        double baseRate;        // true rate of ring 0
    };
    // Ring 0 runs at the host rate after the initial stages, so the hop
    // period is 512 of its samples: 11.61 and 10.67 ms for the families,
    // 16 ms at 32 kHz, 64 ms at 8 kHz; a rate that is hardly one waits the
    // longest interval; blocks beyond 65536 are capped by the framework.
    const Case cases[] = {
        {44100, 512, 11, 44100},   {48000, 480, 10, 48000},    {96000, 1, 10, 48000},
        {88200, 65536, 11, 44100}, {768000, 4096, 10, 48000},  {176400, 512, 11, 44100},
        {384000, 512, 10, 48000},  {8000, 64, 64, 8000},       {11025, 512, 46, 11025},
        {16000, 512, 32, 16000},   {22050, 512, 23, 22050},    {24000, 512, 21, 24000},
        {32000, 100, 16, 32000},   {50000, 512, 10, 50000},    {64000, 512, 8, 64000},
        {100000, 512, 10, 50000},  {1, 64, 1000, 1},           {4.0e9, 1000000, 7, 2147483647.0 / 32768},
    };
    Spectrine s;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, block " << c.block);
        ASSERT_TRUE(s.SetupProcessing(c.rate, c.block));
        EXPECT_EQ(Access::Engine(s).baseRate(), c.baseRate);
        for (int o = 0; o < 9; ++o)
            EXPECT_EQ(s.WorkerInterval(o), c.octaveInterval) << o;
        EXPECT_EQ(s.WorkerInterval(9), 20);  // pitch-class worker
        EXPECT_EQ(s.WorkerInterval(10), 20); // octave-mean worker
        EXPECT_EQ(RunningWorkers(s), 11);
        EXPECT_EQ(Access::InputCopySize(s), static_cast<size_t>(s.GetBlockSize()));
    }
    // The bound for a hop period no layout produces today.
    EXPECT_EQ(Spectrine::IntervalFor(0.2), 1);
    EXPECT_EQ(Spectrine::IntervalFor(std::nan("")), 1);
    EXPECT_EQ(Spectrine::IntervalFor(1.0e12), 1000);
    EXPECT_EQ(Spectrine::IntervalFor(10.999), 10);
}

TEST(Reset, LaysOutTheEngineClearsResultsAndStampsHeaders)
{
    Spectrine s;
    s.OnParamReset();
    s.SetParameterFromHost(kTuning, s.GetParam(kTuning)->ToNormalized(450));
    // Idle workers in place of the real ones: what the reset leaves behind
    // is then not overwritten before the test looks.
    for (int i = 0; i < Spectrine::kWorkerCount; ++i)
        Access::ReplaceWorker(s, i, std::make_unique<PeriodicWorker>([] {}));
    for (auto& row : Access::BinMagnitudes(s))
        for (auto& m : row)
            m = 3.0;
    std::fill(std::begin(Access::PitchClassValues(s)), std::end(Access::PitchClassValues(s)), 3.0);
    std::fill(std::begin(Access::OctaveMeans(s)), std::end(Access::OctaveMeans(s)), 3.0);
    Access::OctavePacketOf(s, 4) = {7, 7, 7, {42.0}};
    Access::PitchClassPacketOf(s) = {7, 7, 7, {42.0}};
    Access::OctaveMeanPacketOf(s) = {7, 7, 7, {42.0}};

    ASSERT_TRUE(s.SetupProcessing(48000, 333));
    for (const auto& row : Access::BinMagnitudes(s))
        for (const auto& m : row)
            EXPECT_EQ(m.load(), 0.0);
    for (double v : Access::PitchClassValues(s))
        EXPECT_EQ(v, 0.0);
    for (double v : Access::OctaveMeans(s))
        EXPECT_EQ(v, 0.0);
    for (int o = 0; o < 9; ++o) {
        const OctavePacket& p = Access::OctavePacketOf(s, o);
        EXPECT_EQ(p.controlTag, 0);
        EXPECT_EQ(p.channelCount, 1);
        EXPECT_EQ(p.channelOffset, 0);
    }
    EXPECT_EQ(Access::OctavePacketOf(s, 4).values[0], 42.0); // values are left alone
    const PitchClassPacket& pitchClasses = Access::PitchClassPacketOf(s);
    const OctaveMeanPacket& means = Access::OctaveMeanPacketOf(s);
    EXPECT_EQ((std::array{pitchClasses.controlTag, pitchClasses.channelCount, pitchClasses.channelOffset}),
              (std::array{1, 1, 0}));
    EXPECT_EQ((std::array{means.controlTag, means.channelCount, means.channelOffset}), (std::array{2, 1, 0}));
    EXPECT_EQ(pitchClasses.values[0], 42.0);

    const Cqt::ConstantQTransform& engine = Access::Engine(s);
    const int32_t hops[9] = {512, 256, 128, 64, 32, 16, 8, 4, 2};
    for (int o = 0; o < 9; ++o)
        EXPECT_EQ(engine.hopSizes()[o], hops[o]);
    EXPECT_NEAR(engine.hopPeriodsMs()[3], 10.666666666666666, 1e-12);
    // Bin frequencies from the tuning in force, not the constructor's 440.
    EXPECT_NEAR(engine.binFrequencies()[5][9], s.Tuning(), 1e-9);
    EXPECT_NEAR(s.Tuning(), 450, 1e-9);
    EXPECT_TRUE(engine.kernelsDirty());
    EXPECT_EQ(Access::InputCopySize(s), 333u);
    EXPECT_EQ(RunningWorkers(s), 11);
}

TEST(Reset, ElevenWorkerThreadsAfterEachResetNoneBeforeAndNoneLeft)
{
    // Some runtimes (the thread sanitizer's) add a thread of their own at the
    // first thread start: have it before the baseline is taken.
    std::thread([] {}).join();
    const int baseline = SettledThreadCount();
    {
        // Destroyed right after construction: nothing was started, nothing
        // to join, so this returns at once.
        Spectrine untouched;
        EXPECT_EQ(RunningWorkers(untouched), 0);
    }
    EXPECT_EQ(ThreadCount(), baseline);

    auto s = std::make_unique<Spectrine>();
    s->OnParamReset();
    EXPECT_EQ(ThreadCount(), baseline);
    ASSERT_TRUE(s->SetupProcessing(44100, 256));
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == baseline + 11; })) << ThreadCount();
    s->SetActive(true);
    s->SetActive(false); // the framework's second reset
    ASSERT_TRUE(s->SetupProcessing(48000, 512));
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == baseline + 11; })) << ThreadCount();
    EXPECT_EQ(RunningWorkers(*s), 11);
    s.reset();
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == baseline; })) << ThreadCount();
}

TEST(Reset, WaitsForARunningJobToFinish)
{
    Spectrine s;
    ASSERT_TRUE(s.SetupProcessing(48000, 256));
    // A job that holds on until the test lets it go, standing in for a long
    // analysis run of the pitch-class worker. At its end it looks at a value
    // the reset clears: a reset that did not wait would have cleared it.
    constexpr int pitchClassWorker = Spectrine::kOctaves;
    Access::Workers(s)[pitchClassWorker]->stop();
    Access::PitchClassValues(s)[0] = 5.0;
    std::atomic<bool> inJob{false}, release{false}, resetReturned{false};
    std::atomic<bool> firstRunEnded{false}, firstRunEndedBeforeReturn{false};
    std::atomic<double> valueAtEnd{0.0};
    auto job = std::make_unique<PeriodicWorker>([&] {
        inJob = true;
        while (!release)
            std::this_thread::yield();
        if (!firstRunEnded.exchange(true)) {
            valueAtEnd = Access::PitchClassValues(s)[0];
            firstRunEndedBeforeReturn = !resetReturned;
        }
    });
    PeriodicWorker& worker = *job;
    Access::ReplaceWorker(s, pitchClassWorker, std::move(job));
    worker.setInterval(1);
    worker.start();
    ASSERT_TRUE(Eventually([&] { return inJob.load(); }));

    std::thread reset([&] {
        s.OnReset();
        resetReturned = true;
    });
    // Give the reset every chance to return early if it did not wait; a
    // reset that waits cannot return before release, however slow the box.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(resetReturned.load());
    release = true;
    reset.join();
    EXPECT_TRUE(firstRunEnded.load());
    EXPECT_TRUE(firstRunEndedBeforeReturn.load());
    EXPECT_EQ(valueAtEnd.load(), 5.0);
    EXPECT_EQ(Access::PitchClassValues(s)[0], 0.0);
    EXPECT_EQ(RunningWorkers(s), 11);
}

} // namespace
