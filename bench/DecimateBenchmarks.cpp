// The input stage at 48 kHz with blocks of 512: one gathered block through
// all eight cascade stages, written to the nine octave rings, reported per
// input sample. "plain" is the same work with each stage's straightforward
// block form, one section over its whole buffer at a time: the yardstick
// the pipelined form is measured against.

#include "bench/Registry.h"
#include "engine/CircularBuffer.h"
#include "engine/Constants.h"
#include "engine/DenormalFlush.h"
#include "engine/HalfBandDecimator.h"
#include "engine/InputStage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace Bench {

namespace {

constexpr int32_t blockLength = 512;
constexpr double rate = 48000.0;

// One block of a loud two-tone signal; the filters' state keeps moving from
// block to block, so every iteration does real work.
std::vector<double> toneBlock() {
    std::vector<double> x(blockLength);
    for (int32_t n = 0; n < blockLength; ++n)
        x[n] = 0.7 * std::sin(2 * std::numbers::pi * 440.0 * n / rate)
               + 0.3 * std::sin(2 * std::numbers::pi * 3520.0 * n / rate);
    return x;
}

void perSample(benchmark::State& state) {
    state.counters["per_sample"] =
        benchmark::Counter(blockLength, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The input stage's work for one block of L = 512 at 48 kHz, with the
// straightforward stage form.
struct PlainCascade {
    Cqt::CircularBuffer inputRing;
    std::vector<double> scratch = std::vector<double>(blockLength);
    Cqt::HalfBandDecimator stages[Cqt::cascadeLength];
    Cqt::CircularBuffer rings[Cqt::octaveCount];

    PlainCascade() {
        inputRing.resize(2 * blockLength);
        for (int32_t s = 0; s < Cqt::cascadeLength; ++s)
            stages[s].configure(blockLength >> s, false, Cqt::transitionWidth);
        for (Cqt::CircularBuffer& ring : rings) ring.resize(blockLength + Cqt::frameLength);
    }

    void process(const double* samples) noexcept {
        inputRing.write(samples, blockLength);
        inputRing.read(scratch.data(), blockLength - 1, blockLength);
        const double* x = scratch.data();
        int32_t n = blockLength;
        rings[0].write(x, n);
        for (int32_t s = 0; s < Cqt::cascadeLength; ++s) {
            x = stages[s].processBlockPlain(x, n);
            n /= 2;
            rings[s + 1].write(x, n);
        }
    }
};

void spectrine(benchmark::State& state) {
    Cqt::ScopedDenormalFlush flush;
    Cqt::InputStage stage;
    stage.initialise(rate, blockLength, blockLength + Cqt::frameLength);
    const std::vector<double> x = toneBlock();
    for (auto _ : state) {
        stage.process(x.data(), blockLength);
        benchmark::ClobberMemory();
    }
    perSample(state);
}

void plain(benchmark::State& state) {
    Cqt::ScopedDenormalFlush flush;
    PlainCascade cascade;
    const std::vector<double> x = toneBlock();
    for (auto _ : state) {
        cascade.process(x.data());
        benchmark::ClobberMemory();
    }
    perSample(state);
}

// Silence after a loud tone. Once the tone stops, every section's state
// decays geometrically towards zero and, unflushed, spends hundreds of
// samples (the deep stages seconds) in the subnormal range, where each
// operation can cost a hundred cycles. To hold the cascade at that point,
// every iteration restores the state the tone left, scaled down into the
// subnormal range (the filters are linear, so the scaled state is the one
// the same decay reaches later), and then decimates one silent block.
// `flushed` runs under the flush guard, as the plug-in's threads do.
void silenceAfterTone(benchmark::State& state, bool flushed) {
    Cqt::InputStage stage;
    stage.initialise(rate, blockLength, blockLength + Cqt::frameLength);
    const std::vector<double> tone = toneBlock();
    for (int i = 0; i < 200; ++i) stage.process(tone.data(), blockLength);

    constexpr double intoSubnormals = 1e-310;
    Cqt::AllpassSection decayed[Cqt::cascadeLength][6];
    for (int32_t s = 0; s < Cqt::cascadeLength; ++s) {
        for (int k = 0; k < 3; ++k) {
            for (int path = 0; path < 2; ++path) {
                const Cqt::HalfBandDecimator::Memory memory = stage.cascade[s].memory();
                Cqt::AllpassSection section = path == 0 ? memory.pathA[k] : memory.pathB[k];
                section.previousInput *= intoSubnormals;
                section.previousOutput *= intoSubnormals;
                decayed[s][2 * k + path] = section;
            }
        }
    }
    const std::vector<double> silence(blockLength, 0.0);

    Cqt::ScopedDenormalFlush flush(flushed);
    for (auto _ : state) {
        for (int32_t s = 0; s < Cqt::cascadeLength; ++s) {
            Cqt::HalfBandDecimator& d = stage.cascade[s];
            Cqt::HalfBandDecimator::Memory memory = d.memory();
            for (int k = 0; k < 3; ++k) {
                memory.pathA[k] = decayed[s][2 * k];
                memory.pathB[k] = decayed[s][2 * k + 1];
            }
            memory.blockCarry = 0.0;
            d.setMemory(memory);
        }
        stage.process(silence.data(), blockLength);
        benchmark::ClobberMemory();
    }
    perSample(state);
}

} // namespace

void registerDecimateBenchmarks() {
    benchmark::RegisterBenchmark("decimate_cascade/spectrine", spectrine)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("decimate_cascade/plain", plain)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("decimate_cascade/silence_after_tone", silenceAfterTone, true)
        ->Unit(benchmark::kNanosecond);
    // The same without the flush guard: what the guard saves.
    benchmark::RegisterBenchmark("decimate_cascade/silence_after_tone_unflushed", silenceAfterTone, false)
        ->Unit(benchmark::kNanosecond);
}

} // namespace Bench
