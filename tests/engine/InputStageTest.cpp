#include "engine/InputStage.h"

#include "engine/OctaveLayout.h"
#include "tests/engine/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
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
    // G is the gathered block: L, or for an L that does not halve evenly
    // through the initial stages, L rounded down to a multiple of
    // 2^initialStages (that power itself when L is smaller).
    struct Case { double rate; int32_t L, G; int32_t initialStages, base, blockStages, perSample; uint64_t inputSlots, octaveSlots; };
    const Case cases[] = {
        {44100, 512, 512, 0, 512, 8, 0, 1024, 1024},
        {44100, 1024, 1024, 0, 1024, 8, 0, 2048, 2048},
        {48000, 480, 480, 0, 480, 5, 15, 1024, 1024},
        {96000, 512, 512, 1, 256, 8, 0, 1024, 1024},
        {192000, 512, 512, 2, 128, 7, 1, 1024, 1024},
        {88200, 441, 440, 1, 220, 2, 55, 1024, 1024},
        {44100, 1, 1, 0, 1, 0, 1, 2, 1024},
        // Input ring L + max(L, G): 194 and 5 slots asked for.
        {96000, 97, 96, 1, 48, 4, 3, 256, 1024},
        {192000, 1, 4, 2, 1, 0, 1, 8, 1024},
    };
    for (const Case& c : cases) {
        const auto stage = initialised(c.rate, c.L);
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, L " << c.L);
        EXPECT_EQ(stage->blockLength, c.L);
        EXPECT_EQ(stage->gatherLength, c.G);
        EXPECT_EQ(stage->initialStageCount, c.initialStages);
        ASSERT_EQ(stage->initialDecimators.size(), static_cast<std::size_t>(c.initialStages));
        for (int32_t i = 0; i < c.initialStages; ++i) EXPECT_EQ(stage->initialDecimators[i]->inputLength(), c.G >> i);
        EXPECT_EQ(stage->baseBlockLength, c.base);
        EXPECT_EQ(stage->blockStageCount, c.blockStages);
        EXPECT_EQ(stage->perSampleCount, c.perSample);
        EXPECT_EQ(stage->producedFlags.size(), static_cast<std::size_t>(c.perSample));
        for (int32_t s = 0; s < c.blockStages; ++s) {
            EXPECT_EQ(stage->cascade[s].inputLength(), c.base >> s);
            EXPECT_EQ(stage->cascade[s].outputCapacity(), static_cast<std::size_t>(c.base >> (s + 1)));
        }
        for (int32_t s = c.blockStages; s < 8; ++s) {
            EXPECT_EQ(stage->cascade[s].outputCapacity(), 0u);
            EXPECT_EQ(stage->cascade[s].coefficients().size(), 6u);
        }
        EXPECT_EQ(stage->inputBuffer.capacity(), c.inputSlots);
        EXPECT_EQ(stage->blockScratch.size(), static_cast<std::size_t>(c.G));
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

// Runs a stage call by call and keeps everything it appended to each octave
// ring, in order, and the allocations its process() calls made.
struct Recorder {
    std::array<std::vector<double>, 9> octaves;
    int64_t allocations = 0;
    int64_t largestAppend = 0;   // most samples one call appended to one octave
    int64_t doubleGathers = 0;   // calls that gathered two blocks
    void call(InputStage& stage, const double* x, int32_t count) {
        const std::array<uint64_t, 9> before = positions(stage);
        allocations += TestSupport::allocationsDuring([&] { stage.process(x, count); });
        const std::array<uint64_t, 9> after = positions(stage);
        for (int o = 0; o < 9; ++o) {
            const auto added = static_cast<int32_t>((after[o] - before[o]) & stage.octaveBuffers[o].mask());
            const std::vector<double> v = newest(stage.octaveBuffers[o], added);
            octaves[o].insert(octaves[o].end(), v.begin(), v.end());
            largestAppend = std::max<int64_t>(largestAppend, added);
        }
        const auto first = static_cast<int32_t>((after[0] - before[0]) & stage.octaveBuffers[0].mask());
        if (first > stage.baseBlockLength) ++doubleGathers;
    }
};

TEST(InputStage, BlocksThatDoNotHalveEvenlyLoseNoSampleWhateverTheCallSizes) {
    // Host rates with initial stages and block sizes L that 2^stages may not
    // divide. The stage gathers blocks of G (a multiple of 2^stages), so:
    // no raw sample is dropped (octave 0 is exactly the initial stages run
    // over the whole stream at once, which pairs the samples the same way);
    // every octave gets the same samples in the same order whether the
    // stream comes in calls of L, of random sizes up to L or one sample at
    // a time; octave o has floor(gathered / 2^(o + stages)) samples after
    // every call, fewer than G raw samples wait, and no call appends more
    // than L to an octave (the L + 512 octave ring holds a frame and a call);
    // process() never allocates.
    int64_t doubleGathers = 0;
    for (const double rate : {88200.0, 96000.0, 176400.0, 192000.0, 384000.0}) {
        for (const int32_t L : {1, 2, 3, 97, 441, 480, 511, 512, 4096}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, L " << L);
            const auto layout = initialised(rate, L);
            const int32_t G = layout->gatherLength;
            ASSERT_GT(G, 0);
            ASSERT_EQ(G % (1 << layout->initialStageCount), 0);
            const int64_t blocks = std::max<int64_t>(8, (40000 + G - 1) / G);
            const int64_t total = blocks * G;
            std::vector<double> x(static_cast<std::size_t>(total));
            for (int64_t n = 0; n < total; ++n) x[static_cast<std::size_t>(n)] = signal(n);

            std::vector<Recorder> runs;
            std::mt19937 random(static_cast<uint32_t>(L) * 7919u + static_cast<uint32_t>(rate));
            for (const int pattern : {0, 1, 2}) {
                const auto stage = initialised(rate, L);
                const int32_t shift = stage->initialStageCount;
                Recorder recorder;
                int64_t fed = 0;
                while (fed < total) {
                    int32_t count = pattern == 0 ? L
                                  : pattern == 1 ? std::uniform_int_distribution<int32_t>(0, L)(random)
                                                 : 1;
                    count = static_cast<int32_t>(std::min<int64_t>(count, total - fed));
                    recorder.call(*stage, x.data() + fed, count);
                    fed += count;
                    ASSERT_LT(stage->pendingCount, static_cast<uint64_t>(G));
                    const int64_t gathered = fed - static_cast<int64_t>(stage->pendingCount);
                    for (int o = 0; o < 9; ++o) {
                        ASSERT_EQ(static_cast<int64_t>(recorder.octaves[o].size()), gathered >> (o + shift))
                            << "pattern " << pattern << " octave " << o << " after " << fed;
                    }
                }
                EXPECT_EQ(stage->pendingCount, 0u);
                EXPECT_LE(recorder.largestAppend, L) << "pattern " << pattern;
                EXPECT_EQ(recorder.allocations, 0) << "pattern " << pattern;
                doubleGathers += recorder.doubleGathers;

                if (pattern == 0) {
                    std::vector<Cqt::HalfBandDecimator> reference(static_cast<std::size_t>(shift));
                    const double* y = x.data();
                    for (int32_t i = 0; i < shift; ++i) {
                        reference[i].configure(static_cast<int32_t>(total >> i), false, Cqt::transitionWidth);
                        y = reference[i].processBlock(y, static_cast<int32_t>(total >> i));
                    }
                    ASSERT_EQ(recorder.octaves[0].size(), static_cast<std::size_t>(total >> shift));
                    for (std::size_t n = 0; n < recorder.octaves[0].size(); ++n)
                        ASSERT_EQ(recorder.octaves[0][n], y[n]) << "octave 0 sample " << n;
                }
                runs.push_back(std::move(recorder));
            }
            for (std::size_t r = 1; r < runs.size(); ++r)
                for (int o = 0; o < 9; ++o) EXPECT_EQ(runs[r].octaves[o], runs[0].octaves[o]) << "pattern " << r << " octave " << o;
        }
    }
    // The two-block gather was exercised (L = 97 at 96 kHz can leave 95 + 97
    // samples pending, for instance).
    EXPECT_GT(doubleGathers, 0);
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
            const int64_t blocks = stage.gatherLength > 0 ? feeder.next / stage.gatherLength : 0;
            EXPECT_EQ(total[0], blocks * stage.baseBlockLength);
            const int64_t pending = stage.gatherLength > 0 ? feeder.next - blocks * stage.gatherLength : 0;
            EXPECT_EQ(stage.pendingCount, static_cast<uint64_t>(pending));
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
