// The engine's two real-time entry points on their own, without the plug-in
// around them: octave_transform/compute is one octave unit's analysis (copy
// of the newest frame, window, real FFT, kernel products), the engine's
// share of an octave worker's job; engine_block/RATE_L is one block of the
// engine's audio-thread work (gathering, initial stages, cascade), per input
// sample, at the host set-ups the audio path is measured at.

#include "bench/Registry.h"
#include "engine/ConstantQTransform.h"
#include "engine/DenormalFlush.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace Bench {

namespace {

std::vector<double> tone(int32_t count, double rate, int64_t start) {
    std::vector<double> x(static_cast<std::size_t>(count));
    for (int32_t n = 0; n < count; ++n) {
        const double t = static_cast<double>(start + n) / rate;
        x[n] = 0.5 * std::sin(2 * std::numbers::pi * 261.63 * t) + 0.3 * std::sin(2 * std::numbers::pi * 1318.5 * t);
    }
    return x;
}

// An engine after a reset and enough signal that every octave ring is full.
std::unique_ptr<Cqt::ConstantQTransform> runningEngine(double rate, int32_t blockLength) {
    auto engine = std::make_unique<Cqt::ConstantQTransform>();
    engine->computeBinFrequencies();
    engine->initialise(rate, blockLength);
    const int64_t samples = static_cast<int64_t>(rate) * 3;  // 3 s reaches octave 8's ring
    for (int64_t n = 0; n < samples; n += blockLength) {
        const std::vector<double> x = tone(blockLength, rate, n);
        engine->processBlock(x.data(), blockLength);
    }
    return engine;
}

void octaveCompute(benchmark::State& state, int32_t octave) {
    Cqt::ScopedDenormalFlush flush;
    auto engine = runningEngine(48000.0, 512);
    Cqt::OctaveTransform& unit = engine->octaves()[octave];
    for (auto _ : state) {
        unit.compute(Cqt::ScheduleElement{0, octave, 0});
        benchmark::DoNotOptimize(unit.results().data());
        benchmark::ClobberMemory();
    }
}

void engineBlock(benchmark::State& state, double rate, int32_t blockLength) {
    Cqt::ScopedDenormalFlush flush;
    auto engine = runningEngine(rate, blockLength);
    // A stretch of signal cycled block by block, so the filters keep working.
    constexpr int cycle = 64;
    const std::vector<double> x = tone(blockLength * cycle, rate, 0);
    int b = 0;
    for (auto _ : state) {
        engine->processBlock(x.data() + static_cast<std::size_t>(b) * blockLength, blockLength);
        b = (b + 1) % cycle;
        benchmark::ClobberMemory();
    }
    state.counters["per_sample"] = benchmark::Counter(
        blockLength, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

void registerEngineBenchmarks() {
    benchmark::RegisterBenchmark("octave_transform/compute", octaveCompute, 0)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("engine_block/48000_512", engineBlock, 48000.0, 512)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("engine_block/44100_441", engineBlock, 44100.0, 441)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("engine_block/192000_32", engineBlock, 192000.0, 32)->Unit(benchmark::kNanosecond);
}

} // namespace Bench
