// The pipelined block mode of HalfBandDecimator against its plain form
// (each section over the whole buffer in turn): same outputs and same state,
// bit for bit, at every awkward block length and across many blocks, alone
// and inside the input stage's cascade; and the pipelined runs of per-sample
// mode against feeding one sample at a time.

#include "engine/HalfBandDecimator.h"
#include "engine/InputStage.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Cqt::HalfBandDecimator;

// Noise whose amplitude jumps by orders of magnitude every 97 samples, with
// zeros of both signs mixed in, so the comparison sees large and tiny
// states alike.
std::vector<double> testSignal(std::size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::uniform_int_distribution<int> decade(-30, 30);
    std::vector<double> x(count);
    double scale = 1.0;
    for (std::size_t n = 0; n < count; ++n) {
        if (n % 97 == 0) scale = std::pow(10.0, decade(random));
        x[n] = n % 53 == 0 ? (n % 2 ? -0.0 : 0.0) : scale * uniform(random);
    }
    return x;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

HalfBandDecimator blockStage(int32_t length) {
    HalfBandDecimator d;
    d.configure(length, false, Cqt::transitionWidth);
    return d;
}

// Everything block processing may change, bit for bit.
void expectSameState(const HalfBandDecimator& fast, const HalfBandDecimator& plain, int32_t length) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(sameBits(fast.memory().pathA[k].previousInput, plain.memory().pathA[k].previousInput)) << length << " A" << k;
        EXPECT_TRUE(sameBits(fast.memory().pathA[k].previousOutput, plain.memory().pathA[k].previousOutput)) << length << " A" << k;
        EXPECT_TRUE(sameBits(fast.memory().pathB[k].previousInput, plain.memory().pathB[k].previousInput)) << length << " B" << k;
        EXPECT_TRUE(sameBits(fast.memory().pathB[k].previousOutput, plain.memory().pathB[k].previousOutput)) << length << " B" << k;
    }
    EXPECT_TRUE(sameBits(fast.memory().blockCarry, plain.memory().blockCarry)) << length;
}

TEST(DecimatorPipeline, BlockModeEqualsThePlainFormBitForBit) {
    // 2 and 4: the pipeline's shortest cases (one and two pairs, no steady
    // loop); 6 to 62: odd pair counts; 480, 512, 4096: lengths the engine
    // meets. 40 blocks each, so the state carried between blocks counts too.
    for (const int32_t length : {2, 4, 6, 8, 10, 14, 30, 62, 480, 512, 4096}) {
        HalfBandDecimator fast = blockStage(length), plain = blockStage(length);
        constexpr int blocks = 40;
        const std::vector<double> x = testSignal(static_cast<std::size_t>(length) * blocks, 77u + length);
        for (int b = 0; b < blocks; ++b) {
            const double* in = x.data() + static_cast<std::size_t>(b) * length;
            const double* yf = fast.processBlock(in, length);
            const double* yp = plain.processBlockPlain(in, length);
            for (int32_t m = 0; m < length / 2; ++m)
                ASSERT_TRUE(sameBits(yf[m], yp[m])) << "length " << length << " block " << b << " output " << m;
        }
        expectSameState(fast, plain, length);
    }
}

TEST(DecimatorPipeline, OutOfContractCountsAgreeWithThePlainForm) {
    // Odd, oversized, negative and zero counts, and a stage without buffers:
    // both forms decimate the same whole pairs (or none) and end in the same state.
    const std::vector<double> x = testSignal(200, 5u);
    struct Case { int32_t configured, count; bool coefficientsOnly; };
    for (const Case c : {Case{7, 7, false}, {1, 1, false}, {8, 100, false}, {8, -3, false}, {8, 0, false},
                         {0, 100, false}, {16, 16, true}}) {
        HalfBandDecimator fast = blockStage(c.configured), plain = blockStage(c.configured);
        if (c.coefficientsOnly) {
            fast.configure(c.configured, true, Cqt::transitionWidth);
            plain.configure(c.configured, true, Cqt::transitionWidth);
        }
        for (int b = 0; b < 3; ++b) {
            const double* yf = fast.processBlock(x.data() + 50 * b, c.count);
            const double* yp = plain.processBlockPlain(x.data() + 50 * b, c.count);
            for (int32_t m = 0; m < fast.outputCapacity(); ++m) ASSERT_TRUE(sameBits(yf[m], yp[m])) << m;
        }
        expectSameState(fast, plain, c.configured);
    }
}

TEST(DecimatorPipeline, RunsEqualSampleBySampleFeeding) {
    // Runs of every length from 0 to 9, then longer odd and even ones, each
    // starting in either phase: the run and the one-at-a-time stage must
    // produce the same outputs and end in the same state, bit for bit.
    std::vector<int32_t> lengths;
    for (int32_t c = 0; c <= 9; ++c) lengths.push_back(c);
    for (const int32_t c : {15, 16, 63, 441, 1000}) lengths.push_back(c);
    const std::vector<double> x = testSignal(40000, 31u);
    for (const bool startPhase : {false, true}) {
        HalfBandDecimator run = blockStage(0), single = blockStage(0);
        if (startPhase) {
            (void)run.processSample(0.25);
            (void)single.processSample(0.25);
        }
        std::size_t at = 0;
        for (int repeat = 0; repeat < 3; ++repeat) {
            for (const int32_t c : lengths) {
                std::vector<double> got(static_cast<std::size_t>(c / 2 + 1));
                const int32_t made = run.processRun(x.data() + at, c, got.data());
                std::vector<double> expected;
                for (int32_t i = 0; i < c; ++i) {
                    const HalfBandDecimator::SampleOutput out = single.processSample(x[at + i]);
                    if (out.produced) expected.push_back(out.y);
                }
                ASSERT_EQ(static_cast<std::size_t>(made), expected.size()) << "run of " << c;
                for (int32_t i = 0; i < made; ++i) ASSERT_TRUE(sameBits(got[i], expected[i])) << c << " " << i;
                ASSERT_EQ(run.midPair(), single.midPair()) << c;
                ASSERT_TRUE(sameBits(run.memory().previousInput, single.memory().previousInput)) << c;
                expectSameState(run, single, c);
                at += static_cast<std::size_t>(c);
            }
        }
    }
}

// The input stage's work with every block stage in its plain form: what
// InputStage::decimateGatheredBlock does, written out with processBlockPlain,
// for a host rate equal to the base rate (no initial stages).
struct PlainCascade {
    HalfBandDecimator stages[Cqt::cascadeLength];
    int32_t blockStages = 0;
    std::vector<std::vector<double>> octaves = std::vector<std::vector<double>>(Cqt::octaveCount);
    // Of the last block: for each per-sample sample, which stages produced.
    std::vector<std::bitset<Cqt::cascadeLength>> flags;

    explicit PlainCascade(const Cqt::InputStage& layout) : blockStages(layout.blockStageCount) {
        for (int32_t s = 0; s < Cqt::cascadeLength; ++s)
            stages[s].configure(layout.cascade[s].inputLength(), s >= blockStages, Cqt::transitionWidth);
    }

    void process(const double* block, int32_t n) {
        const double* x = block;
        octaves[0].insert(octaves[0].end(), x, x + n);
        for (int32_t s = 0; s < blockStages; ++s) {
            x = stages[s].processBlockPlain(x, n);
            n /= 2;
            octaves[s + 1].insert(octaves[s + 1].end(), x, x + n);
        }
        flags.assign(static_cast<std::size_t>(blockStages < Cqt::cascadeLength ? n : 0), {});
        for (int32_t j = 0; j < (blockStages < Cqt::cascadeLength ? n : 0); ++j) {
            double e = x[j];
            for (int32_t s = blockStages; s < Cqt::cascadeLength; ++s) {
                const HalfBandDecimator::SampleOutput out = stages[s].processSample(e);
                flags[static_cast<std::size_t>(j)][static_cast<std::size_t>(s - blockStages)] = out.produced;
                if (!out.produced) break;
                octaves[s + 1].push_back(out.y);
                e = out.y;
            }
        }
    }
};

TEST(DecimatorPipeline, InputStageCascadeEqualsThePlainCascade) {
    // 512 at 48 kHz: all eight stages in block mode, down to blocks of 2;
    // 480: five block stages, then three per-sample ones on 15 samples;
    // 4096: long blocks; 2 and 4: mostly per-sample stages; 441 at 44.1 kHz:
    // an odd block, so all eight stages run per sample.
    struct SetUp { double rate; int32_t L; };
    for (const SetUp setUp : {SetUp{48000.0, 512}, {48000.0, 480}, {48000.0, 4096}, {48000.0, 4}, {48000.0, 2},
                              {44100.0, 441}}) {
        const int32_t L = setUp.L;
        Cqt::InputStage stage;
        stage.initialise(setUp.rate, L, L + 512);
        ASSERT_EQ(stage.initialStageCount, 0);
        PlainCascade plain(stage);
        std::vector<uint64_t> written(Cqt::octaveCount, 0);
        const int blocks = L >= 480 ? 30 : 600;
        const std::vector<double> x = testSignal(static_cast<std::size_t>(L) * blocks, 901u + L);
        for (int b = 0; b < blocks; ++b) {
            const double* block = x.data() + static_cast<std::size_t>(b) * L;
            const uint64_t before[Cqt::octaveCount] = {
                stage.octaveBuffers[0].writeIndex(), stage.octaveBuffers[1].writeIndex(),
                stage.octaveBuffers[2].writeIndex(), stage.octaveBuffers[3].writeIndex(),
                stage.octaveBuffers[4].writeIndex(), stage.octaveBuffers[5].writeIndex(),
                stage.octaveBuffers[6].writeIndex(), stage.octaveBuffers[7].writeIndex(),
                stage.octaveBuffers[8].writeIndex()};
            std::size_t expectedSize[Cqt::octaveCount];
            for (int o = 0; o < Cqt::octaveCount; ++o) expectedSize[o] = plain.octaves[o].size();
            stage.process(block, L);
            plain.process(block, L);
            for (int o = 0; o < Cqt::octaveCount; ++o) {
                const Cqt::CircularBuffer& ring = stage.octaveBuffers[o];
                const int32_t added = static_cast<int32_t>((ring.writeIndex() - before[o]) & ring.mask());
                ASSERT_EQ(static_cast<std::size_t>(added), plain.octaves[o].size() - expectedSize[o])
                    << "L " << L << " block " << b << " octave " << o;
                std::vector<double> got(static_cast<std::size_t>(added));
                if (added > 0) ring.read(got.data(), added - 1, added);
                for (int32_t i = 0; i < added; ++i)
                    ASSERT_TRUE(sameBits(got[i], plain.octaves[o][expectedSize[o] + i]))
                        << "L " << L << " block " << b << " octave " << o << " sample " << i;
                written[o] += static_cast<uint64_t>(added);
            }
            ASSERT_EQ(stage.producedFlags.size(), plain.flags.size()) << "L " << L;
            for (std::size_t j = 0; j < plain.flags.size(); ++j)
                ASSERT_EQ(stage.producedFlags[j], plain.flags[j]) << "L " << L << " block " << b << " sample " << j;
        }
        // Every octave received something, so no depth went unchecked.
        for (int o = 0; o < Cqt::octaveCount; ++o) EXPECT_GT(written[o], 0u) << "L " << L << " octave " << o;
    }
}

} // namespace
