// The octave unit reads its kernels packed (only the listed taps, bin after
// bin). Its results must be those of the plain form, bit for bit: for each
// bin, the sum over the list of the scaled spectrum times the full kernel
// at that position, in list order.
#include "EngineTestSupport.h"

#include "engine/CircularBuffer.h"
#include "engine/OctaveTransform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// The plain form, from the unit's own scaled spectrum and published set.
std::vector<Cqt::Complex> plainResults(const Cqt::OctaveTransform& unit) {
    std::vector<Cqt::Complex> out;
    for (int32_t b = 0; b < Cqt::binsPerOctave; ++b) {
        const Cqt::Complex* k = unit.publishedKernels()[b].data();
        double re = 0.0, im = 0.0;
        for (const int32_t j : unit.publishedBins()[b]) {
            const Cqt::Complex s = unit.lastSpectrum()[j];
            re += s.re * k[j].re - s.im * k[j].im;
            im += s.re * k[j].im + s.im * k[j].re;
        }
        out.push_back(Cqt::Complex{re, im});
    }
    return out;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(PackedKernels, ResultsEqualThePlainFormBitForBit) {
    struct Case {
        double rate, tuning;
    };
    for (const Case c : {Case{44100, 440}, Case{48000, 440}, Case{48000, 415}, Case{44100, 465}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, tuning " << c.tuning);
        auto engine = TestSupport::makeEngine(c.rate, c.tuning);
        Cqt::CircularBuffer ring;
        ring.resize(1024);
        auto unit = std::make_unique<Cqt::OctaveTransform>();
        unit->setSource(&ring);
        std::mt19937 rng(7);
        std::normal_distribution<double> noise;
        // Installed twice, so both sets are used, and after a re-tuning.
        for (int install = 0; install < 3; ++install) {
            auto kernels = install == 2 ? TestSupport::makeEngine(c.rate, c.tuning * 1.01) : nullptr;
            const auto& source = kernels ? *kernels : *engine;
            ASSERT_TRUE(unit->setKernels(source.spectralKernels(), source.kernelBins()));
            for (int frame = 0; frame < 4; ++frame) {
                std::vector<double> samples(512);
                for (double& x : samples) x = noise(rng);
                ring.write(samples.data(), 512);
                unit->compute({});
                const auto expected = plainResults(*unit);
                for (int32_t b = 0; b < Cqt::binsPerOctave; ++b) {
                    EXPECT_TRUE(sameBits(unit->results()[b].re, expected[b].re)) << "bin " << b;
                    EXPECT_TRUE(sameBits(unit->results()[b].im, expected[b].im)) << "bin " << b;
                    EXPECT_NE(expected[b].re, 0.0);
                }
            }
        }
    }
}

} // namespace
