// 512-point forward transforms, real and complex, by the engine, FFTW 3
// (double, FFTW_MEASURE) and KissFFT's double-precision C++ template. All
// buffers are 64-byte aligned and filled with the same noise.

#include "bench/Registry.h"
#include "engine/AlignedArray.h"
#include "engine/Fft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kissfft.hh>

#include <complex>
#include <random>
#include <string>

namespace Bench {

namespace {

// Sizes every buffer and plan below and has to stay even, because kissReal halves it. The group
// names in registerFftBenchmarks spell 512 out, so a new size needs new names there too.
constexpr int N = 512;

// The generator is seeded afresh on each call, so equal counts give identical values, and the 512
// doubles of a real input are the first half of the 1024 of a complex one.
Cqt::AlignedArray<double> noise(std::size_t count) {
    Cqt::AlignedArray<double> v(count);
    std::mt19937_64 random(512);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (double& x : v) x = uniform(random);
    return v;
}

// A complex point takes two doubles, so 512 points need 1024; a real input needs 512.
int inputDoubles(Cqt::FftKind kind) { return kind == Cqt::FftKind::Real ? N : 2 * N; }

void spectrine(benchmark::State& state, Cqt::FftKind kind, Cqt::FftVariant variant) {
    const Cqt::Fft fft(kind, variant);
    // The constructed transform may report another variant than the one asked for; skipping then
    // keeps its time from appearing under the wrong name.
    if (fft.variant() != variant) {
        state.SkipWithError("variant not available on this CPU");
        return;
    }
    const Cqt::AlignedArray<double> input = noise(static_cast<std::size_t>(inputDoubles(kind)));
    // As long as the input for both kinds: a real spectrum gets 512 doubles here, against the 514
    // that FFTW's layout takes.
    Cqt::AlignedArray<double> output(static_cast<std::size_t>(inputDoubles(kind)));
    for (auto _ : state) {
        fft.forward(input.data(), output.data());
        // Exposing the pointer and then clobbering memory makes the compiler treat each pass's
        // output as read, so the transform can't be dropped as dead work.
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}

// FFTW's planner overwrites the arrays while it measures, so they are
// filled afterwards.
void fftwReal(benchmark::State& state) {
    Cqt::AlignedArray<double> input(N);
    // FFTW writes bins 0 to N/2 in full: 257 complex values, 514 doubles.
    Cqt::AlignedArray<double> output(2 * (N / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(N, input.data(), reinterpret_cast<fftw_complex*>(output.data()),
                                          FFTW_MEASURE);
    input = noise(N);
    for (auto _ : state) {
        // The assignment above may leave input with other storage than the plan was made for, so
        // the arrays are passed explicitly. FFTW allows this for arrays aligned like the planned
        // ones and, as here, still out of place.
        fftw_execute_dft_r2c(plan, input.data(), reinterpret_cast<fftw_complex*>(output.data()));
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
}

void fftwComplex(benchmark::State& state) {
    Cqt::AlignedArray<double> input(2 * N);
    Cqt::AlignedArray<double> output(2 * N);
    auto* in = reinterpret_cast<fftw_complex*>(input.data());
    auto* out = reinterpret_cast<fftw_complex*>(output.data());
    fftw_plan plan = fftw_plan_dft_1d(N, in, out, FFTW_FORWARD, FFTW_MEASURE);
    // May replace the storage, which would leave the earlier pointer stale, so it is fetched
    // again; output isn't reassigned and its pointer stays good.
    input = noise(2 * N);
    in = reinterpret_cast<fftw_complex*>(input.data());
    for (auto _ : state) {
        fftw_execute_dft(plan, in, out);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
}

// KissFFT's real transform is a half-length complex one plus a split pass.
void kissReal(benchmark::State& state) {
    // 256 complex points cover 512 real samples; false selects the forward direction.
    const kissfft<double> fft(N / 2, false);
    const Cqt::AlignedArray<double> input = noise(N);
    // 256 complex values are enough, as transform_real packs the real-valued DC and Nyquist bins
    // into the first one.
    Cqt::AlignedArray<double> output(N);
    auto* out = reinterpret_cast<std::complex<double>*>(output.data());
    for (auto _ : state) {
        fft.transform_real(input.data(), out);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}

void kissComplex(benchmark::State& state) {
    const kissfft<double> fft(N, false);
    const Cqt::AlignedArray<double> input = noise(2 * N);
    Cqt::AlignedArray<double> output(2 * N);
    const auto* in = reinterpret_cast<const std::complex<double>*>(input.data());
    auto* out = reinterpret_cast<std::complex<double>*>(output.data());
    for (auto _ : state) {
        fft.transform(in, out);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

// Registers five benchmarks for each of the two kinds, ten in all.
void registerFftBenchmarks() {
    struct Kind {
        const char* group;
        Cqt::FftKind kind;
        void (*fftw)(benchmark::State&);
        void (*kiss)(benchmark::State&);
    };
    for (const Kind& k : {Kind{"fft_real_512", Cqt::FftKind::Real, fftwReal, kissReal},
                          Kind{"fft_complex_512", Cqt::FftKind::Complex, fftwComplex, kissComplex}}) {
        const std::string group = k.group;
        const Cqt::FftKind kind = k.kind;
        // "spectrine" is what the engine runs here: the best variant this CPU has.
        benchmark::RegisterBenchmark((group + "/spectrine").c_str(), spectrine, kind, Cqt::Fft::bestVariant())
            ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark((group + "/fftw").c_str(), k.fftw)->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark((group + "/kissfft").c_str(), k.kiss)->Unit(benchmark::kNanosecond);
        // Fixed variants for comparison. Where one of them is also the best, it is timed under
        // both names; where the CPU lacks one, its entry is skipped with an error.
        for (const Cqt::FftVariant variant : {Cqt::FftVariant::Sse2, Cqt::FftVariant::Plain}) {
            const std::string name = group + "/spectrine_" + Cqt::fftVariantName(variant);
            benchmark::RegisterBenchmark(name.c_str(), spectrine, kind, variant)->Unit(benchmark::kNanosecond);
        }
    }
}

} // namespace Bench
