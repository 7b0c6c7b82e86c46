// The whole engine at host rates with initial stages, for block sizes that
// the initial stages cannot halve evenly (1, 3, 97, 441, 511 ...) next to
// ones they can: whatever the host's maximum block size, a sine at a bin
// centre must come out in that bin at the full 4.2342 A.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using TestSupport::magnitude;

struct Peak {
    int octave = -1, bin = -1;
    double value = -1;
};

// The largest of the 108 bins, each octave analysing its newest frame.
Peak largestBin(Cqt::ConstantQTransform& engine) {
    Peak p;
    for (int o = 0; o < 9; ++o) {
        engine.octaves()[o].compute({0, o, 0});
        for (int b = 0; b < 12; ++b) {
            const double m = magnitude(engine.octaves()[o].results()[b]);
            if (m > p.value) p = {o, b, m};
        }
    }
    return p;
}

class EngineGather : public testing::TestWithParam<double> {};

// As in EngineEndToEnd: octave 7 needs 512 samples at baseRate / 128 plus
// the cascade's settling, so the feed lasts 3 s. The peak's deviation is
// bounded by the half-band stages' passband ripple (1e-5 dB each, so about
// 1e-4 dB over the eight cascade stages and up to three initial ones, near
// 1.3e-5 relative) and the residue of their start-up transient; the same
// 1e-4 relative as there covers it with room.
TEST_P(EngineGather, SineAtABinCentrePeaksInThatBinForEveryBlockSize) {
    struct Target { int octave, bin; };
    const Target targets[] = {{7, 3}, {4, 9}, {1, 6}};
    const double rate = GetParam();
    const double amplitude = 0.5;
    const double gain = TestSupport::sineAtCentreGain();
    const long total = static_cast<long>(3 * rate);
    double worst = 0;
    for (const int32_t L : {1, 2, 3, 97, 441, 480, 511, 512, 4096}) {
        for (const bool randomSizes : {false, true}) {
            for (const Target t : targets) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, L " << L << (randomSizes ? ", random" : ", fixed")
                                                << " blocks, octave " << t.octave << ", bin " << t.bin);
                auto engine = TestSupport::makeEngine(rate, 440.0, L);
                const double f = engine->binFrequencies()[t.octave][t.bin];
                std::mt19937 random(static_cast<uint32_t>(L) * 31u + static_cast<uint32_t>(t.octave));
                std::uniform_int_distribution<int32_t> size(0, L);
                std::vector<double> block(static_cast<std::size_t>(L));
                for (long n = 0; n < total;) {
                    const int32_t count = static_cast<int32_t>(std::min<long>(randomSizes ? size(random) : L, total - n));
                    for (int32_t k = 0; k < count; ++k, ++n)
                        block[k] = amplitude * std::sin(2 * std::numbers::pi * f * static_cast<double>(n) / rate);
                    engine->processBlock(block.data(), count);
                }
                const Peak p = largestBin(*engine);
                const double peak = p.value / (gain * amplitude);
                EXPECT_EQ(p.octave, t.octave);
                EXPECT_EQ(p.bin, t.bin);
                EXPECT_NEAR(peak, 1.0, 1e-4);
                worst = std::max(worst, std::abs(peak - 1.0));
            }
        }
    }
    std::printf("[ measured ] %.0f Hz: largest peak deviation from 4.2342 A: %.3g\n", rate, worst);
}

INSTANTIATE_TEST_SUITE_P(HostRates, EngineGather, testing::Values(88200.0, 96000.0, 176400.0, 192000.0, 384000.0),
                         [](const testing::TestParamInfo<double>& info) {
                             return "Rate" + std::to_string(static_cast<int>(info.param));
                         });

} // namespace
