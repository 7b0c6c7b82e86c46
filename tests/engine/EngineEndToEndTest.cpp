#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using TestSupport::magnitude;

// A sine at the centre of one bin, at the host rate, through the whole
// engine in host-sized blocks: that bin of that octave must be the largest
// of all 108, close to the 4.2342 A a unit gives for the bare tone. Octave o
// needs 512 samples at baseRate / 2^o plus the cascade's settling, so the
// feed lasts 3 s (octave 7 fills its frame in 1.5 s at 44100 Hz).
// The decimators' passband ripple (1e-5 dB per stage, 1e-4 dB over eight)
// and the residue of their start-up transient bound the peak's deviation;
// measured 1e-6, so 1e-4 relative.
TEST(EngineEndToEnd, SineAtABinCentrePeaksInThatBin) {
    struct Target { int octave, bin; };
    const Target targets[] = {{7, 3}, {4, 9}, {1, 6}};
    const double amplitude = 0.5;
    const double gain = TestSupport::sineAtCentreGain();
    double worst = 0;
    for (const double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
        for (const Target t : targets) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, octave " << t.octave << ", bin " << t.bin);
            const int32_t blockLength = 512;
            auto engine = TestSupport::makeEngine(rate, 440.0, blockLength);
            const double f = engine->binFrequencies()[t.octave][t.bin];
            std::vector<double> block(blockLength);
            const long total = static_cast<long>(3 * rate);
            // Blocks of varying length, none above the maximum.
            const int32_t sizes[] = {512, 200, 512, 77, 300};
            long n = 0;
            for (int i = 0; n < total; ++i) {
                const int32_t count = sizes[i % 5];
                for (int32_t k = 0; k < count; ++k, ++n)
                    block[k] = amplitude * std::sin(2 * std::numbers::pi * f * static_cast<double>(n) / rate);
                engine->processBlock(block.data(), count);
            }
            int bestOctave = -1, bestBin = -1;
            double best = -1;
            for (int o = 0; o < 9; ++o) {
                engine->octaves()[o].compute({0, o, 0});
                for (int b = 0; b < 12; ++b) {
                    const double m = magnitude(engine->octaves()[o].results()[b]);
                    if (m > best) {
                        best = m;
                        bestOctave = o;
                        bestBin = b;
                    }
                }
            }
            const double peak = best / (gain * amplitude);
            EXPECT_EQ(bestOctave, t.octave);
            EXPECT_EQ(bestBin, t.bin);
            EXPECT_NEAR(peak, 1.0, 1e-4);
            worst = std::max(worst, std::abs(peak - 1.0));
        }
    }
    std::printf("[ measured ] largest peak deviation from 4.2342 A: %.3g\n", worst);
}

} // namespace
