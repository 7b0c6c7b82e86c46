#include "engine/InputStage.h"

#include "engine/OctaveLayout.h"
#include "tests/engine/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Cqt::InputStage;
using Counts = std::array<int64_t, 9>;

// A deterministic signal; sample n of the stream is signal(n).
double signal(int64_t n) { return std::sin(0.001 * static_cast<double>(n * n % 100003)) + 1e-3 * static_cast<double>(n % 7); }

// Feeds the stream to a stage in calls of a fixed size.
struct Feeder {
    int64_t next = 0;
    std::vector<double> block;
    void feed(InputStage& stage, int32_t count) {
        block.resize(static_cast<std::size_t>(std::max(count, 0)));
        for (double& x : block) x = signal(next++);
        stage.process(block.data(), count);
    }
};

std::array<uint64_t, 9> positions(const InputStage& stage) {
    std::array<uint64_t, 9> p{};
    for (int o = 0; o < 9; ++o) p[o] = stage.octaveBuffers[o].writeIndex();
    return p;
}

// Samples appended to each octave ring by one call of `step`; valid while a
// call appends fewer samples than a ring holds.
template <typename Step>
Counts appended(const InputStage& stage, Step&& step) {
    const std::array<uint64_t, 9> before = positions(stage);
    step();
    const std::array<uint64_t, 9> after = positions(stage);
    Counts c{};
    for (int o = 0; o < 9; ++o) c[o] = static_cast<int64_t>((after[o] - before[o]) & stage.octaveBuffers[o].mask());
    return c;
}

// The `count` newest samples of a ring, oldest first.
std::vector<double> newest(const Cqt::CircularBuffer& ring, int32_t count) {
    std::vector<double> v(static_cast<std::size_t>(count));
    ring.read(v.data(), count - 1, count);
    return v;
}

// The ring's contents indexed by slot.
std::vector<double> slots(const Cqt::CircularBuffer& ring) {
    const uint64_t capacity = ring.capacity();
    std::vector<double> oldestFirst(capacity), bySlot(capacity);
    ring.read(oldestFirst.data(), static_cast<int32_t>(capacity - 1), static_cast<int32_t>(capacity));
    for (uint64_t i = 0; i < capacity; ++i) bySlot[(ring.writeIndex() + 1 + i) & ring.mask()] = oldestFirst[i];
    return bySlot;
}

std::unique_ptr<InputStage> initialised(double rate, int32_t L) {
    auto stage = std::make_unique<InputStage>();
    stage->initialise(rate, L, L + 512);
    return stage;
}

TEST(InputStage, ConstructionIsTheEmptyStateAndStaysQuiet) {
    InputStage stage;
    EXPECT_EQ(stage.transitionWidth, 0.02);
    EXPECT_EQ(stage.inputBuffer.capacity(), 128u);
    for (const auto& ring : stage.octaveBuffers) EXPECT_EQ(ring.capacity(), 128u);
    EXPECT_EQ(stage.blockLength, 0);
    EXPECT_EQ(stage.baseBlockLength, 0);
    EXPECT_EQ(stage.initialStageCount, 0);
    EXPECT_EQ(stage.blockStageCount, 0);
    EXPECT_EQ(stage.perSampleCount, 0);
    EXPECT_EQ(stage.perSampleStageCount, 0);
    EXPECT_TRUE(stage.initialDecimators.empty());
    EXPECT_TRUE(stage.producedFlags.empty());
    EXPECT_TRUE(stage.blockScratch.empty());
    Feeder feeder;
    EXPECT_EQ(appended(stage, [&] { for (int i = 0; i < 5; ++i) feeder.feed(stage, 300); }), Counts{});
}

TEST(InputStage, InitialiseLaysOutStagesAndRings) {
    struct Case { double rate; int32_t L; int32_t initialStages, base, blockStages, perSample; uint64_t inputSlots, octaveSlots; };
    const Case cases[] = {
        {44100, 512, 0, 512, 8, 0, 1024, 1024},
        {44100, 1024, 0, 1024, 8, 0, 2048, 2048},
        {48000, 480, 0, 480, 5, 15, 1024, 1024},
        {96000, 512, 1, 256, 8, 0, 1024, 1024},
        {192000, 512, 2, 128, 7, 1, 1024, 1024},
        {88200, 441, 1, 220, 2, 55, 1024, 1024},
        {44100, 1, 0, 1, 0, 1, 2, 1024},
    };
    for (const Case& c : cases) {
        const auto stage = initialised(c.rate, c.L);
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, L " << c.L);
        EXPECT_EQ(stage->blockLength, c.L);
        EXPECT_EQ(stage->initialStageCount, c.initialStages);
        ASSERT_EQ(stage->initialDecimators.size(), static_cast<std::size_t>(c.initialStages));
        for (int32_t i = 0; i < c.initialStages; ++i) EXPECT_EQ(stage->initialDecimators[i]->inputLength, c.L >> i);
        EXPECT_EQ(stage->baseBlockLength, c.base);
        EXPECT_EQ(stage->blockStageCount, c.blockStages);
        EXPECT_EQ(stage->perSampleCount, c.perSample);
        EXPECT_EQ(stage->producedFlags.size(), static_cast<std::size_t>(c.perSample));
        for (int32_t s = 0; s < c.blockStages; ++s) {
            EXPECT_EQ(stage->cascade[s].inputLength, c.base >> s);
            EXPECT_EQ(stage->cascade[s].outputBuffer.size(), static_cast<std::size_t>(c.base >> (s + 1)));
        }
        for (int32_t s = c.blockStages; s < 8; ++s) {
            EXPECT_EQ(stage->cascade[s].outputBuffer.size(), 0u);
            EXPECT_EQ(stage->cascade[s].coefficients.size(), 6u);
        }
        EXPECT_EQ(stage->inputBuffer.capacity(), c.inputSlots);
        EXPECT_EQ(stage->blockScratch.size(), static_cast<std::size_t>(c.L));
        for (const auto& ring : stage->octaveBuffers) EXPECT_EQ(ring.capacity(), c.octaveSlots);
    }
}

TEST(InputStage, OctavesReceiveTheirShareOfEachBlock) {
    // Octave o of a fresh stage has received floor(N / 2^o) samples once N
    // samples have reached the base rate, whichever stages run on blocks and
    // which sample by sample.
    struct Case { double rate; int32_t L; std::vector<Counts> firstBlocks; };
    const Case cases[] = {
        {44100, 512, {{512, 256, 128, 64, 32, 16, 8, 4, 2}, {512, 256, 128, 64, 32, 16, 8, 4, 2}}},
        // The first sample cascade stage 5 receives completes no pair.
        {48000, 480, {{480, 240, 120, 60, 30, 15, 7, 3, 1}, {480, 240, 120, 60, 30, 15, 8, 4, 2}}},
        {96000, 512, {{256, 128, 64, 32, 16, 8, 4, 2, 1}}},
        {192000, 512, {{128, 64, 32, 16, 8, 4, 2, 1, 0}, {128, 64, 32, 16, 8, 4, 2, 1, 1}}},
        {44100, 441, {{441, 220, 110, 55, 27, 13, 6, 3, 1}}},
        {44100, 1, {{1, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0, 0, 0}}},
        {88200, 441, {{220, 110, 55, 27, 13, 6, 3, 1, 0}}},
        {352800, 1000, {}},
        {132300, 96, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, L " << c.L);
        const auto stage = initialised(c.rate, c.L);
        Feeder feeder;
        Counts total{};
        for (int64_t k = 1; k <= 300; ++k) {
            const Counts got = appended(*stage, [&] { feeder.feed(*stage, c.L); });
            if (static_cast<std::size_t>(k) <= c.firstBlocks.size()) {
                EXPECT_EQ(got, c.firstBlocks[k - 1]) << "block " << k;
            }
            for (int o = 0; o < 9; ++o) {
                total[o] += got[o];
                ASSERT_EQ(total[o], k * stage->baseBlockLength >> o) << "octave " << o << " block " << k;
            }
        }
    }
}

TEST(InputStage, ProducedFlagsRecordHowDeepEachSampleWent) {
    // 48000 Hz, L = 480: stages 5 to 7 run sample by sample on 15 samples.
    // From a fresh stage, sample j passes per-sample stage l exactly when
    // j + 1 is a multiple of 2^(l + 1).
    const auto stage = initialised(48000, 480);
    ASSERT_EQ(stage->perSampleStageCount, 3);
    Feeder feeder;
    feeder.feed(*stage, 480);
    ASSERT_EQ(stage->producedFlags.size(), 15u);
    for (std::size_t j = 0; j < 15; ++j) {
        for (std::size_t l = 0; l < 3; ++l) {
            EXPECT_EQ(stage->producedFlags[j][l], (j + 1) % (std::size_t{2} << l) == 0) << j << " " << l;
        }
    }
}

TEST(InputStage, GathersBlocksInArrivalOrder) {
    // At 44100 Hz octave 0 is the raw signal, so its ring shows exactly which
    // samples were gathered.
    struct Case { int32_t call; std::vector<int64_t> appendedPerCall; std::vector<uint64_t> pendingPerCall; };
    const Case cases[] = {
        {256, {0, 512, 0, 512}, {256, 0, 256, 0}},
        {200, {0, 0, 512, 0, 0, 512}, {200, 400, 88, 288, 488, 176}},
        {0, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "calls of " << c.call);
        const auto stage = initialised(44100, 512);
        Feeder feeder;
        int64_t gathered = 0;
        for (std::size_t i = 0; i < c.appendedPerCall.size(); ++i) {
            const Counts got = appended(*stage, [&] { feeder.feed(*stage, c.call); });
            EXPECT_EQ(got[0], c.appendedPerCall[i]) << "call " << i + 1;
            if (got[0] == 0) {
                EXPECT_EQ(got, Counts{}) << "call " << i + 1;
            }
            EXPECT_EQ(stage->pendingCount, c.pendingPerCall[i]) << "call " << i + 1;
            gathered += got[0];
            if (got[0] > 0) {
                const std::vector<double> octave0 = newest(stage->octaveBuffers[0], 512);
                for (int32_t n = 0; n < 512; ++n) ASSERT_EQ(octave0[n], signal(gathered - 512 + n)) << n;
            }
        }
    }
}

TEST(InputStage, LongBlocksAreTakenInPiecesOfL) {
    // Beyond the contract, but the stage must stay inside its rings: a block
    // of 3L + 5 gives exactly what four calls of at most L would give.
    const std::vector<double> x = [] {
        std::vector<double> v(3 * 480 + 5);
        for (std::size_t n = 0; n < v.size(); ++n) v[n] = signal(static_cast<int64_t>(n));
        return v;
    }();
    const auto whole = initialised(48000, 480);
    const auto split = initialised(48000, 480);
    whole->process(x.data(), static_cast<int32_t>(x.size()));
    for (std::size_t at = 0; at < x.size(); at += 480) {
        split->process(x.data() + at, static_cast<int32_t>(std::min<std::size_t>(480, x.size() - at)));
    }
    EXPECT_EQ(whole->pendingCount, 5u);
    EXPECT_EQ(positions(*whole), positions(*split));
    for (int o = 0; o < 9; ++o) EXPECT_EQ(slots(whole->octaveBuffers[o]), slots(split->octaveBuffers[o])) << o;
}

TEST(InputStage, OddBlockForAnInitialStageDropsItsLastSample) {
    // At 88200 Hz with L = 441 the initial stage decimates the first 440
    // samples of each block; the 441st is dropped.
    const auto stage = initialised(88200, 441);
    Cqt::HalfBandDecimator reference;
    reference.configure(440, false, 0.02);
    Feeder feeder;
    for (int block = 0; block < 3; ++block) {
        std::vector<double> raw(441);
        for (int32_t n = 0; n < 441; ++n) raw[n] = signal(feeder.next + n);
        feeder.feed(*stage, 441);
        const double* expected = reference.processBlock(raw.data(), 440);
        const std::vector<double> octave0 = newest(stage->octaveBuffers[0], 220);
        for (int32_t m = 0; m < 220; ++m) ASSERT_EQ(octave0[m], expected[m]) << "block " << block << " sample " << m;
    }
}

TEST(InputStage, ReinitialisingKeepsSamplesAndFilterMemory) {
    const auto stage = initialised(44100, 512);
    const auto continuous = initialised(44100, 512);
    Feeder feeder, continuousFeeder;
    feeder.feed(*stage, 512);
    continuousFeeder.feed(*continuous, 512);
    feeder.feed(*stage, 100);  // left pending, discarded by the re-initialisation
    continuousFeeder.next += 100;

    std::vector<std::vector<double>> before;
    for (const auto& ring : stage->octaveBuffers) before.push_back(slots(ring));
    stage->initialise(44100, 512, 1024);
    EXPECT_EQ(stage->pendingCount, 0u);
    for (int o = 0; o < 9; ++o) {
        EXPECT_EQ(stage->octaveBuffers[o].writeIndex(), 0u) << o;
        EXPECT_EQ(slots(stage->octaveBuffers[o]), before[o]) << o;
    }

    // The next block lands from slot 1 on, and the cascade carries on from
    // its memory: octaves 1 to 8 match a stage that was never re-initialised.
    feeder.feed(*stage, 512);
    continuousFeeder.feed(*continuous, 512);
    for (int o = 0; o < 9; ++o) {
        const int32_t count = 512 >> o;
        EXPECT_EQ(stage->octaveBuffers[o].writeIndex(), static_cast<uint64_t>(count)) << o;
        EXPECT_EQ(newest(stage->octaveBuffers[o], count), newest(continuous->octaveBuffers[o], count)) << o;
    }
}

TEST(InputStage, HostileSetUpsStayBoundedAndDefined) {
    const double rates[] = {1, 0.5, 32000, 705600, 768000, 1e12, -48000,
                            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    const int32_t lengths[] = {0, -1, 1, 3, 441, 65536, std::numeric_limits<int32_t>::max()};
    for (const double rate : rates) {
        for (const int32_t L : lengths) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, L " << L);
            InputStage stage;
            // The engine's request L + 512 may overflow for absurd L; the
            // stage must bound whatever arrives.
            stage.initialise(rate, L, static_cast<int32_t>(std::min<int64_t>(int64_t{L} + 512, std::numeric_limits<int32_t>::max())));
            EXPECT_LE(stage.inputBuffer.capacity(), 131072u);
            for (const auto& ring : stage.octaveBuffers) EXPECT_LE(ring.capacity(), 131072u);
            const int32_t used = Cqt::clampBlockLength(L);
            EXPECT_EQ(stage.blockLength, used);

            Feeder feeder;
            Counts total{};
            for (const int32_t call : {used, used, used + 3, 0, 1000}) {
                const Counts got = appended(stage, [&] { feeder.feed(stage, call); });
                for (int o = 0; o < 9; ++o) total[o] += got[o];
            }
            const int64_t blocks = used > 0 ? feeder.next / used : 0;
            EXPECT_EQ(total[0], blocks * stage.baseBlockLength);
            if (used == 0) {
                EXPECT_EQ(total, Counts{});
            }
        }
    }
}

TEST(InputStage, ProcessNeverAllocates) {
    struct Case { double rate; int32_t L; };
    for (const Case c : {Case{44100, 512}, {48000, 480}, {192000, 441}, {44100, 1}, {96000, 4096}, {44100, 0}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, L " << c.L);
        const auto stage = initialised(c.rate, c.L);
        std::vector<double> x(static_cast<std::size_t>(3 * std::max(c.L, 1) + 7), 0.25);
        const int64_t count = TestSupport::allocationsDuring([&] {
            for (const int32_t call : {c.L, c.L / 2, 0, c.L, 1, static_cast<int32_t>(x.size())}) {
                stage->process(x.data(), call);
            }
        });
        EXPECT_EQ(count, 0);
    }
}

} // namespace
