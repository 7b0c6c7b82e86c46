// The thread's flush-to-zero mode, and silence after a loud tone in the
// cascade: with the flush, no filter state ever becomes subnormal and all of
// them reach exactly 0; without it, the same decay does pass through the
// subnormal range (so the first check is not vacuous).

#include "engine/DenormalFlush.h"
#include "engine/InputStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <future>
#include <numbers>
#include <thread>
#include <vector>

namespace {

TEST(DenormalFlush, GuardSetsBothBitsAndRestoresTheMode) {
    const uint32_t original = Cqt::floatingPointMode();
    {
        Cqt::ScopedDenormalFlush outer;
        EXPECT_TRUE(Cqt::denormalsFlushed());
        // Only the two bits change: rounding and exception masks stay.
        EXPECT_EQ(Cqt::floatingPointMode() & ~(Cqt::flushToZeroBit | Cqt::denormalsAreZeroBit),
                  original & ~(Cqt::flushToZeroBit | Cqt::denormalsAreZeroBit));
        {
            Cqt::ScopedDenormalFlush inner;
            EXPECT_TRUE(Cqt::denormalsFlushed());
        }
        // The inner guard restores the outer one's mode, not the original.
        EXPECT_TRUE(Cqt::denormalsFlushed());
        {
            Cqt::ScopedDenormalFlush nothing(false);
            EXPECT_TRUE(Cqt::denormalsFlushed());
        }
    }
    EXPECT_EQ(Cqt::floatingPointMode(), original);

    const uint32_t previous = Cqt::flushDenormals();
    EXPECT_EQ(previous, original);
    EXPECT_TRUE(Cqt::denormalsFlushed());
    Cqt::setFloatingPointMode(previous);
    EXPECT_EQ(Cqt::floatingPointMode(), original);
}

TEST(DenormalFlush, SubnormalsBecomeZeroOnTheFlushedThreadOnly) {
    volatile double tiny = 1e-310;  // subnormal; volatile keeps it from being folded
    volatile double small = 1e-300;
    // The mode belongs to each thread: one started before the guard keeps
    // computing subnormals while this thread flushes. (A thread started
    // later inherits its creator's mode, so workers set it themselves.)
    std::promise<void> flushing;
    double elsewhere = 0.0;
    std::thread other([&, go = flushing.get_future()]() mutable {
        go.wait();
        elsewhere = small * 1e-10;
    });
    {
        Cqt::ScopedDenormalFlush flush;
        EXPECT_EQ(tiny * 1.0, 0.0);     // subnormal input read as 0
        EXPECT_EQ(small * 1e-10, 0.0);  // subnormal result written as 0
        flushing.set_value();
        other.join();
    }
    EXPECT_NE(elsewhere, 0.0);
    EXPECT_NE(small * 1e-10, 0.0);
}

bool subnormal(double x) { return std::fpclassify(x) == FP_SUBNORMAL; }

struct Decay {
    bool sawSubnormal = false;
    bool allZero = false;
    int blocksToZero = -1;
};

// A full-scale tone through the 48 kHz / 512 cascade, then silence until
// every section's state is exactly 0 (or the cap is reached), watching each
// state after every block.
Decay silenceAfterTone(bool flushed, int maximumBlocks) {
    Cqt::ScopedDenormalFlush flush(flushed);
    Cqt::InputStage stage;
    stage.initialise(48000.0, 512, 1024);
    std::vector<double> block(512);
    int64_t n = 0;
    for (int b = 0; b < 100; ++b) {
        for (double& x : block) x = std::sin(2 * std::numbers::pi * 997.0 * static_cast<double>(n++) / 48000.0);
        stage.process(block.data(), 512);
    }
    std::fill(block.begin(), block.end(), 0.0);
    Decay decay;
    for (int b = 0; b < maximumBlocks && !decay.allZero; ++b) {
        stage.process(block.data(), 512);
        bool zero = true;
        for (const Cqt::HalfBandDecimator& d : stage.cascade) {
            const Cqt::HalfBandDecimator::Memory memory = d.memory();
            for (const Cqt::AllpassSection* path : {memory.pathA, memory.pathB}) {
                for (int k = 0; k < 3; ++k) {
                    for (const double v : {path[k].previousInput, path[k].previousOutput}) {
                        decay.sawSubnormal = decay.sawSubnormal || subnormal(v);
                        zero = zero && v == 0.0;
                    }
                }
            }
            zero = zero && memory.blockCarry == 0.0;
        }
        if (zero) {
            decay.allZero = true;
            decay.blocksToZero = b + 1;
        }
    }
    return decay;
}

TEST(DenormalFlush, SilenceAfterALoudToneLeavesTheCascadeAtZero) {
    // Cap: the slowest section pole is about -0.96 per output sample of its
    // stage, and the deepest stage gives 2 outputs per block, so a state of
    // 1 falls below the smallest normal (2.2e-308, 708 natural log units) in
    // about 708 / 0.04 / 2 = 8700 blocks; 20000 leaves room.
    constexpr int cap = 20000;
    const Decay flushed = silenceAfterTone(true, cap);
    EXPECT_FALSE(flushed.sawSubnormal);
    EXPECT_TRUE(flushed.allZero) << "states still nonzero after " << cap << " silent blocks";

    // The same decay unflushed lingers in the subnormal range on its way down.
    const Decay unflushed = silenceAfterTone(false, cap);
    EXPECT_TRUE(unflushed.sawSubnormal);
    if (unflushed.allZero) {
        EXPECT_GT(unflushed.blocksToZero, flushed.blocksToZero);
    }
    RecordProperty("blocks_to_zero_flushed", flushed.blocksToZero);
}

} // namespace
