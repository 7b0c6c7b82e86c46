// render_frames/jobs_N: spectrine-render --frames on a mono 44.1 kHz file
// (60 s unless --render_seconds says otherwise) at 30 frames per second,
// with N threads writing the frames' PNG files, as a child process; the
// figure is the run's wall-clock time ("wall_seconds"), which is what more
// jobs shorten (the child's CPU time is not this process's). Only when the
// renderer is part of the build; without it only the option is kept.

#include "bench/Registry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace Bench {

namespace {

double gRenderSeconds = 60.0;

#if SPECTRINE_BENCH_RENDER
void put16(std::ofstream& out, std::uint16_t v) { out.put(char(v & 0xff)).put(char(v >> 8)); }
void put32(std::ofstream& out, std::uint32_t v) {
    put16(out, std::uint16_t(v & 0xffff));
    put16(out, std::uint16_t(v >> 16));
}

// 16-bit PCM WAV: a chord whose notes swell and fade in turn, so bars and
// sectors move in every frame.
void writeInput(const std::filesystem::path& path, double seconds) {
    constexpr int rate = 44100;
    const auto frames = std::uint32_t(seconds * rate);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    put32(out, 36 + frames * 2);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, frames * 2);
    const double notes[] = {130.81, 261.63, 329.63, 392.0, 493.88};
    for (std::uint32_t n = 0; n < frames; ++n) {
        const double t = double(n) / rate;
        double v = 0.0;
        for (int k = 0; k < 5; ++k)
            v += 0.15 * (0.5 + 0.5 * std::sin(0.7 * t + k)) * std::sin(2.0 * std::numbers::pi * notes[k] * t);
        put16(out, std::uint16_t(std::int16_t(std::lround(v * 32767.0))));
    }
}

// Wall-clock seconds of one run; -1 when it failed.
double runRender(const std::vector<std::string>& args) {
    std::vector<std::string> all = {SPECTRINE_RENDER_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1.0;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void renderFrames(benchmark::State& state, int jobs) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "spectrine-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path dir = pattern;
    writeInput(dir / "input.wav", gRenderSeconds);
    double total = 0.0;
    for (auto _ : state) {
        fs::remove_all(dir / "frames");
        const double seconds =
            runRender({(dir / "input.wav").string(), "-q", "-o", (dir / "picture.png").string(), "--frames",
                       (dir / "frames").string(), "--fps", "30", "--jobs", std::to_string(jobs)});
        if (seconds < 0.0) {
            state.SkipWithError("spectrine-render failed");
            break;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["wall_seconds"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    fs::remove_all(dir);
}

#endif

} // namespace

void setRenderSeconds(double seconds) {
    if (seconds > 0.0) gRenderSeconds = seconds;
}

#if SPECTRINE_BENCH_RENDER
void registerRenderBenchmarks() {
    for (const int jobs : {1, 4})
        benchmark::RegisterBenchmark(("render_frames/jobs_" + std::to_string(jobs)).c_str(), renderFrames, jobs)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
}

#endif

} // namespace Bench
