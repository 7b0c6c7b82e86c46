#include "EngineTestSupport.h"

#include "engine/OctaveLayout.h"
#include "tests/engine/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using TestSupport::magnitude;
using TestSupport::makeEngine;

// The installed state, for comparing a rebuild with a fresh design.
struct KernelSnapshot {
    std::vector<std::vector<int32_t>> bins;
    std::vector<double> values;
    bool operator==(const KernelSnapshot&) const = default;
};

KernelSnapshot snapshot(const Cqt::SpectralKernels& kernels, const Cqt::KernelBins& bins) {
    KernelSnapshot s;
    for (int b = 0; b < 12; ++b) {
        s.bins.emplace_back(bins[b].begin(), bins[b].end());
        for (const auto& k : kernels[b]) {
            s.values.push_back(k.re);
            s.values.push_back(k.im);
        }
    }
    return s;
}

KernelSnapshot installed(const Cqt::OctaveTransform& unit) {
    return snapshot(unit.publishedKernels(), unit.publishedBins());
}

TEST(ConstantQTransform, ConstructionState) {
    auto engine = std::make_unique<Cqt::ConstantQTransform>();
    EXPECT_EQ(engine->tuning(), 440.0);
    EXPECT_TRUE(engine->kernelsDirty());
    const int32_t hops[9] = {512, 256, 128, 64, 32, 16, 8, 4, 2};
    for (int o = 0; o < 9; ++o) {
        EXPECT_EQ(engine->hopSizes()[o], hops[o]);
        EXPECT_EQ(engine->octaves()[o].source(), &engine->inputStage().octaveBuffers[o]);
        for (int b = 0; b < 12; ++b) EXPECT_EQ(engine->binFrequencies()[o][b], 0.0);
    }
}

TEST(ConstantQTransform, BinFrequencies) {
    auto engine = std::make_unique<Cqt::ConstantQTransform>();
    engine->computeBinFrequencies();
    EXPECT_NEAR(engine->binFrequencies()[0][0], 8372.018, 5e-4);   // C9
    EXPECT_NEAR(engine->binFrequencies()[0][11], 15804.266, 5e-4); // B9
    EXPECT_NEAR(engine->binFrequencies()[8][0], 32.703, 5e-4);     // C1
    EXPECT_NEAR(engine->binFrequencies()[8][11], 61.735, 5e-4);    // B1
    for (const double tuning : {415.0, 440.0, 465.0}) {
        engine->setTuningNow(tuning);
        engine->computeBinFrequencies();
        EXPECT_NEAR(engine->binFrequencies()[5][9], tuning, 1e-12 * tuning);
        for (int o = 0; o < 9; ++o)
            for (int b = 0; b < 12; ++b) EXPECT_EQ(engine->binFrequencies()[o][b], Cqt::binFrequency(tuning, o, b));
    }
}

TEST(ConstantQTransform, RatesAndHopPeriods) {
    struct Case { double sampleRate, baseRate; };
    for (const Case c : {Case{44100, 44100}, {48000, 48000}, {96000, 48000}, {176400, 44100}}) {
        auto engine = std::make_unique<Cqt::ConstantQTransform>();
        engine->initialise(c.sampleRate, 512);
        EXPECT_EQ(engine->baseRate(), c.baseRate);
        for (int o = 0; o < 9; ++o) {
            EXPECT_EQ(engine->octaveRates()[o], c.baseRate / (1 << o));
            // 11.609977 ms at 44100 Hz, 10.666667 ms at 48000 Hz, for every octave.
            EXPECT_NEAR(engine->hopPeriodsMs()[o], 512 / c.baseRate * 1000, 1e-12) << c.sampleRate << " Hz, octave " << o;
        }
    }
}

TEST(ConstantQTransform, BeforeInitialiseBlocksChangeNothingAndResultsAreZero) {
    auto engine = std::make_unique<Cqt::ConstantQTransform>();
    std::vector<double> block(256);
    std::mt19937 rng(5);
    std::normal_distribution<double> noise;
    for (int i = 0; i < 4; ++i) {
        for (double& x : block) x = noise(rng);
        engine->processBlock(block.data(), static_cast<int32_t>(block.size()));
    }
    for (int o = 0; o < 9; ++o) {
        const auto& ring = engine->inputStage().octaveBuffers[o];
        EXPECT_EQ(ring.writeIndex(), 0u);
        std::vector<double> all(ring.capacity());
        ring.read(all.data(), static_cast<int32_t>(ring.capacity() - 1), static_cast<int32_t>(ring.capacity()));
        for (const double x : all) EXPECT_EQ(x, 0.0);
        engine->octaves()[o].compute({0, o, 0});
        for (const auto& r : engine->octaves()[o].results()) EXPECT_EQ(magnitude(r), 0.0);
    }
    // The rebuild without a rate leaves finite zero kernels, not NaNs.
    for (const auto& k : engine->spectralKernels())
        for (const auto& v : k) EXPECT_TRUE(v.re == 0.0 && v.im == 0.0);
}

// Two tuning changes between blocks: one rebuild, with the second value,
// and every unit then holds exactly the kernels of a fresh design at that
// tuning. Both ways of changing the tuning are checked: writing `tuning`
// and the table directly on a thread that cannot overlap a rebuild, and
// setTuning() from anywhere.
TEST(ConstantQTransform, TwoTuningChangesCauseOneRebuildWithTheSecondValue) {
    const auto reference = makeEngine(48000, 452.0);
    const KernelSnapshot expected = snapshot(reference->spectralKernels(), reference->kernelBins());
    for (const bool viaSetTuning : {false, true}) {
        SCOPED_TRACE(viaSetTuning ? "setTuning" : "direct");
        auto engine = makeEngine(48000, 440.0);
        ASSERT_FALSE(engine->kernelsDirty());
        for (const double tuning : {430.0, 452.0}) {
            if (viaSetTuning) {
                engine->setTuning(tuning);
            } else {
                engine->setTuningNow(tuning);
                engine->computeBinFrequencies();
                engine->markKernelsDirty();
            }
        }
        std::vector<double> block(512, 0.0);
        EXPECT_TRUE(engine->processBlock(block.data(), 512));
        EXPECT_FALSE(engine->processBlock(block.data(), 512));
        EXPECT_EQ(engine->tuning(), 452.0);
        EXPECT_EQ(engine->binFrequencies()[5][9], Cqt::binFrequency(452.0, 5, 9));
        EXPECT_EQ(snapshot(engine->spectralKernels(), engine->kernelBins()), expected);
        for (const auto& unit : engine->octaves()) EXPECT_EQ(installed(unit), expected);
    }
}

// A value equal to the one in force, or to the one still waiting, asks for
// nothing; a request that returns to the value in force before the block
// still rebuilds once.
TEST(ConstantQTransform, ATuningRequestEqualToTheOneInForceRebuildsNothing) {
    auto engine = std::make_unique<Cqt::ConstantQTransform>();
    engine->initialise(44100, 512);
    std::vector<double> block(512, 0.0);
    const auto rebuildsAfter = [&](std::initializer_list<double> requests) {
        const uint64_t before = engine->kernelRebuildCount();
        for (int i = 0; i < 5; ++i) {
            for (const double hz : requests) engine->setTuning(hz);
            engine->processBlock(block.data(), 512);
        }
        return engine->kernelRebuildCount() - before;
    };
    EXPECT_EQ(rebuildsAfter({440.0}), 1u);  // the rate's rebuild only
    EXPECT_EQ(rebuildsAfter({440.0}), 0u);
    EXPECT_EQ(rebuildsAfter({441.0, 441.0}), 1u);
    EXPECT_EQ(engine->tuning(), 441.0);
    // Away and back before a block: one rebuild, with the value in force.
    engine->setTuning(445.0);
    engine->setTuning(441.0);
    EXPECT_TRUE(engine->processBlock(block.data(), 512));
    EXPECT_EQ(rebuildsAfter({441.0}), 0u);
    EXPECT_EQ(engine->tuning(), 441.0);
    EXPECT_EQ(engine->binFrequencies()[5][9], Cqt::binFrequency(441.0, 5, 9));
}

// Requests from another thread while blocks rebuild: whatever the
// interleaving, the last value asked for is the one in force once the
// requests stop, even when it equals a value in force along the way.
TEST(ConstantQTransform, TheLastTuningRequestedFromAnotherThreadWins) {
    for (int round = 0; round < 20; ++round) {
        auto engine = makeEngine(48000, 440.0, 64);
        std::atomic<bool> done{false};
        const double last = round % 2 ? 440.0 : 441.0;
        std::thread requester([&] {
            for (int i = 0; i < 300; ++i) engine->setTuning(i % 3 == 0 ? 440.0 : 441.0 + i % 2);
            engine->setTuning(last);
            done.store(true);
        });
        std::vector<double> block(64, 0.0);
        while (!done.load()) engine->processBlock(block.data(), 64);
        requester.join();
        for (int i = 0; i < 3; ++i) engine->processBlock(block.data(), 64);
        EXPECT_EQ(engine->tuning(), last) << "round " << round;
        EXPECT_EQ(engine->binFrequencies()[5][9], Cqt::binFrequency(last, 5, 9));
    }
}

TEST(ConstantQTransform, SetTuningIgnoresValuesThatAreNoPitch) {
    auto engine = makeEngine(44100, 440.0);
    for (const double bad : {0.0, -440.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        engine->setTuning(bad);
    EXPECT_FALSE(engine->processBlock(nullptr, 0));
    EXPECT_EQ(engine->tuning(), 440.0);
}

TEST(ConstantQTransform, InitialiseAtANewRateRebuildsAtTheNextBlock) {
    auto engine = makeEngine(44100, 440.0);
    engine->initialise(96000, 512);
    EXPECT_TRUE(engine->kernelsDirty());
    std::vector<double> block(512, 0.0);
    EXPECT_TRUE(engine->processBlock(block.data(), 512));
    const auto reference = makeEngine(48000, 440.0);
    EXPECT_EQ(installed(engine->octaves()[0]), snapshot(reference->spectralKernels(), reference->kernelBins()));
}

// A unit whose spare set is still being read keeps its current set; the
// block goes on at once, the others get the new set, and the next block
// finishes the job.
TEST(ConstantQTransform, InstallIntoABusyUnitIsRetriedAtTheNextBlock) {
    auto engine = makeEngine(44100, 440.0);
    const KernelSnapshot before = installed(engine->octaves()[4]);
    engine->setTuning(460.0);
    Cqt::OctaveTransform& busy = engine->octaves()[4];
    busy.holdReadingSet(1 - busy.publishedSetIndex());  // a computation still on the spare set
    std::vector<double> block(512, 0.0);
    EXPECT_TRUE(engine->processBlock(block.data(), 512));
    EXPECT_TRUE(engine->kernelsDirty());
    EXPECT_EQ(installed(busy), before);
    const KernelSnapshot fresh = snapshot(engine->spectralKernels(), engine->kernelBins());
    EXPECT_EQ(installed(engine->octaves()[3]), fresh);

    busy.holdReadingSet(Cqt::OctaveTransform::noSet);
    EXPECT_TRUE(engine->processBlock(block.data(), 512));
    EXPECT_FALSE(engine->kernelsDirty());
    EXPECT_EQ(installed(busy), fresh);
}

// After the first rebuild nothing on the audio or worker paths allocates:
// blocks with and without a rebuild, tuning requests, a direct rebuild and
// every unit's computation.
TEST(ConstantQTransform, AudioAndWorkerPathsNeverAllocate) {
    for (const double rate : {44100.0, 192000.0}) {
        auto engine = makeEngine(rate, 440.0, 480);
        std::vector<double> block(480);
        for (int i = 0; i < 480; ++i) block[i] = std::sin(0.05 * i);
        const int64_t count = TestSupport::allocationsDuring([&] {
            for (int i = 0; i < 20; ++i) {
                if (i % 5 == 0) engine->setTuning(420.0 + i);
                engine->processBlock(block.data(), i % 3 == 0 ? 480 : 200);
                for (int o = 0; o < 9; ++o) engine->octaves()[o].compute({0, o, 0});
            }
            engine->recalculateKernels();
        });
        EXPECT_EQ(count, 0) << rate << " Hz";
    }
}

} // namespace
