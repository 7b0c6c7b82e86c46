// The plug-in itself, driven the way a host drives it (ProcessBuffers on
// stereo blocks after SetupProcessing and activation):
//  - audio_block/RATE_L: one block of the audio path, per input sample,
//    with the workers stopped so that only the audio thread's work counts;
//  - audio_block/silence_after_tone: 48 kHz / 512 on silence while the
//    cascade's state decays through the subnormal range (and _flushed: the
//    same with the calling thread flushing denormals);
//  - octave_job: one ProcessOctave run (transform, magnitudes, packet, and
//    in one run of eight the frame pair for the cents); _no_estimates: the
//    same with the musical estimates switched off;
//    octave_job/cold: the same with the core's caches swept before each run;
//  - estimates_job: the musical estimates of one 20 ms pitch-class job on a
//    chord (note spectrum, tuning, chord, key, packet); estimates_job/cold:
//    the same with the core's caches swept before each run;
//  - instance_cpu/...: instances behind the VST 3 glue as a host holds them,
//    fed stereo 32-bit blocks of 512 at 48 kHz in real time, reporting the
//    process's CPU time as a percentage of one core (and the audio thread's
//    share):
//      live: initialised and active with an editor open (the editor's idle
//        tick every 20 ms on the feeding thread, no window), the musical
//        estimates switched off;
//      closed: the same with no editor open;
//      inactive: initialised, set up, then deactivated (no blocks, and the
//        feeding thread only sleeps);
//      audio_path: never initialised and without worker threads, so only
//        the audio path runs;
//      closed_32: thirty-two closed instances fed by one thread;
//      estimates_paired: two live instances side by side, one with the
//        estimates as it ships and one without, swapped round by round,
//        each measured by its own threads' CPU clocks: the estimates' cost
//        as a median ratio with its confidence interval and spread,
//        steady on a loaded machine;
//    beside instance_cpu/floor: eleven bare workers with the live
//    intervals whose jobs do nothing, in the same run.

#include "bench/MedianInterval.h"
#include "bench/Registry.h"
#include "engine/AllpassSection.h"
#include "engine/DenormalFlush.h"
#include "platform/vst3/PluginInstance.h"
#include "plugin/Spectrine.h"
#include "tests/support/SpectrineTestAccess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace Bench {

namespace {

// Seconds of real time each instance_cpu benchmark runs; --instance_seconds.
double instanceSeconds = 10.0;

void stopWorkers(Spectrine& s) {
    for (PeriodicWorker* w : SpectrineTestAccess::Workers(s)) w->stop();
}

std::unique_ptr<Spectrine> preparedInstance(double rate, int blockLength) {
    auto s = std::make_unique<Spectrine>();
    s->OnParamReset();
    if (!s->SetupProcessing(rate, blockLength)) return nullptr;
    s->SetActive(true);
    return s;
}

// Two channels of a loud two-tone signal, cycled block by block.
struct StereoSource {
    int blockLength;
    std::vector<double> left, right, outLeft, outRight;
    static constexpr int cycle = 64;
    int block = 0;

    StereoSource(double rate, int length)
        : blockLength(length), left(static_cast<std::size_t>(length) * cycle),
          right(static_cast<std::size_t>(length) * cycle), outLeft(static_cast<std::size_t>(length)),
          outRight(static_cast<std::size_t>(length)) {
        for (std::size_t n = 0; n < left.size(); ++n) {
            const double t = static_cast<double>(n) / rate;
            left[n] = 0.5 * std::sin(2 * std::numbers::pi * 440.0 * t) + 0.3 * std::sin(2 * std::numbers::pi * 2093.0 * t);
            right[n] = 0.5 * std::sin(2 * std::numbers::pi * 330.0 * t);
        }
    }
    void silence() {
        std::fill(left.begin(), left.end(), 0.0);
        std::fill(right.begin(), right.end(), 0.0);
    }
    void process(Spectrine& s) noexcept {
        const std::size_t at = static_cast<std::size_t>(block) * static_cast<std::size_t>(blockLength);
        double* ins[2] = {left.data() + at, right.data() + at};
        double* outs[2] = {outLeft.data(), outRight.data()};
        s.ProcessBuffers(ins, 2, outs, 2, blockLength);
        block = (block + 1) % cycle;
    }
};

void perSample(benchmark::State& state, int blockLength) {
    state.counters["per_sample"] = benchmark::Counter(
        blockLength, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void audioBlock(benchmark::State& state, double rate, int blockLength) {
    auto s = preparedInstance(rate, blockLength);
    if (!s) {
        state.SkipWithError("set-up failed");
        return;
    }
    stopWorkers(*s);
    StereoSource source(rate, blockLength);
    // Three seconds first: the kernels are built and every octave ring is full.
    for (int i = 0; i < static_cast<int>(3 * rate / blockLength); ++i) source.process(*s);
    for (auto _ : state) {
        source.process(*s);
        benchmark::ClobberMemory();
    }
    perSample(state, blockLength);
}

// As decimate_cascade/silence_after_tone: every block starts from the state
// a loud tone leaves, scaled into the subnormal range, where its decay would
// pass later on (the filters are linear).
void audioSilenceAfterTone(benchmark::State& state, bool flushed) {
    constexpr double rate = 48000.0;
    constexpr int blockLength = 512;
    auto s = preparedInstance(rate, blockLength);
    if (!s) {
        state.SkipWithError("set-up failed");
        return;
    }
    stopWorkers(*s);
    StereoSource source(rate, blockLength);
    for (int i = 0; i < static_cast<int>(3 * rate / blockLength); ++i) source.process(*s);
    Cqt::InputStage& stage = SpectrineTestAccess::Engine(*s).inputStage();
    Cqt::AllpassSection decayed[Cqt::cascadeLength][6];
    for (int32_t c = 0; c < Cqt::cascadeLength; ++c) {
        for (int k = 0; k < 3; ++k) {
            for (int path = 0; path < 2; ++path) {
                const Cqt::HalfBandDecimator::Memory memory = stage.cascade[c].memory();
                Cqt::AllpassSection section = path == 0 ? memory.pathA[k] : memory.pathB[k];
                section.previousInput *= 1e-310;
                section.previousOutput *= 1e-310;
                decayed[c][2 * k + path] = section;
            }
        }
    }
    source.silence();
    Cqt::ScopedDenormalFlush flush(flushed);
    for (auto _ : state) {
        for (int32_t c = 0; c < Cqt::cascadeLength; ++c) {
            Cqt::HalfBandDecimator::Memory memory = stage.cascade[c].memory();
            for (int k = 0; k < 3; ++k) {
                memory.pathA[k] = decayed[c][2 * k];
                memory.pathB[k] = decayed[c][2 * k + 1];
            }
            memory.blockCarry = 0.0;
            stage.cascade[c].setMemory(memory);
        }
        source.process(*s);
        benchmark::ClobberMemory();
    }
    perSample(state, blockLength);
}

void octaveJob(benchmark::State& state, bool estimates) {
    auto s = preparedInstance(48000.0, 512);
    if (!s) {
        state.SkipWithError("set-up failed");
        return;
    }
    stopWorkers(*s);
    SpectrineTestAccess::SetEstimatesEnabled(*s, estimates);
    StereoSource source(48000.0, 512);
    for (int i = 0; i < 300; ++i) source.process(*s);
    OctavePacket drained;
    for (auto _ : state) {
        s->ProcessOctave(Cqt::ScheduleElement{0, 0, 0});
        // Keep the queue from filling, as the idle thread would.
        while (SpectrineTestAccess::OctaveQueue(*s, 0).pop(drained)) {
        }
        benchmark::ClobberMemory();
    }
}

// octave_job/cold: the same job after the core's private caches lost the
// unit's data (a 2 MB sweep, outside the timing), as when a worker wakes
// every 10 ms after other work ran on its core.
void octaveJobCold(benchmark::State& state) {
    auto s = preparedInstance(48000.0, 512);
    if (!s) {
        state.SkipWithError("set-up failed");
        return;
    }
    stopWorkers(*s);
    StereoSource source(48000.0, 512);
    for (int i = 0; i < 300; ++i) source.process(*s);
    std::vector<double> sweep(256 * 1024, 1.0);
    OctavePacket drained;
    for (auto _ : state) {
        state.PauseTiming();
        for (double& x : sweep) x += 1.0;
        benchmark::DoNotOptimize(sweep.data());
        benchmark::ClobberMemory();
        state.ResumeTiming();
        s->ProcessOctave(Cqt::ScheduleElement{0, 0, 0});
        while (SpectrineTestAccess::OctaveQueue(*s, 0).pop(drained)) {
        }
        benchmark::ClobberMemory();
    }
}

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// One instance behind the VST 3 glue, as a host holds it: set up for
// stereo 32-bit blocks of 512 at 48 kHz and active.
class HostedInstance {
public:
    HostedInstance(bool initialise, bool workers) {
        auto plugin = std::make_unique<Spectrine>();
        spectrine = plugin.get();
        spectrine->SetWorkersEnabled(workers);
        glue = new iplug::vst3::PluginInstance(std::move(plugin));
        if (initialise) ok = glue->initialize(nullptr) == Steinberg::kResultOk;
        Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 512, 48000.0};
        ok = ok && glue->setupProcessing(setup) == Steinberg::kResultOk && glue->setActive(1) == Steinberg::kResultOk;
        glue->setProcessing(1);
        for (std::size_t c = 0; c < 2; ++c) {
            inPtrs[c] = in[c].data();
            outPtrs[c] = out[c].data();
        }
        inBus.numChannels = 2;
        inBus.channelBuffers32 = inPtrs;
        outBus.numChannels = 2;
        outBus.channelBuffers32 = outPtrs;
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = 512;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
    }
    ~HostedInstance() {
        if (editorOpen) closeEditor();
        glue->setProcessing(0);
        glue->setActive(0);
        glue->terminate();
        glue->release();
    }
    HostedInstance(const HostedInstance&) = delete;
    HostedInstance& operator=(const HostedInstance&) = delete;

    // What the editor's view does when it opens and closes, without a window.
    void openEditor() {
        glue->HandIdleToEditor();
        spectrine->EditorOpened();
        editorOpen = true;
    }
    void closeEditor() {
        spectrine->EditorClosed();
        glue->HandIdleBack();
        editorOpen = false;
    }
    void editorTick() {
        if (editorOpen) glue->RunIdleFromEditor();
    }
    void deactivate() { glue->setActive(0); }
    void setEstimates(bool on) { SpectrineTestAccess::SetEstimatesEnabled(*spectrine, on); }

    void process(const float* left, const float* right) noexcept {
        std::copy(left, left + 512, in[0].begin());
        std::copy(right, right + 512, in[1].begin());
        glue->process(data);
    }

    bool ok = true;

private:
    Spectrine* spectrine = nullptr;
    iplug::vst3::PluginInstance* glue = nullptr;
    bool editorOpen = false;
    std::array<std::vector<float>, 2> in{std::vector<float>(512), std::vector<float>(512)};
    std::array<std::vector<float>, 2> out{std::vector<float>(512), std::vector<float>(512)};
    float* inPtrs[2] = {};
    float* outPtrs[2] = {};
    Steinberg::Vst::AudioBusBuffers inBus{};
    Steinberg::Vst::AudioBusBuffers outBus{};
    Steinberg::Vst::ProcessData data{};
};

// Feeds blocks of 512 at 48 kHz to every instance on this thread, each block
// at its due time, for `seconds`, and runs the open editors' idle tick
// about every 20 ms; returns the CPU seconds spent in the blocks. With no
// instance it only waits. perInstance, when given, receives each instance's
// own share: the CPU seconds of its blocks and its idle ticks.
double feedInRealTime(const std::vector<HostedInstance*>& instances, double seconds,
                      std::vector<double>* perInstance = nullptr) {
    StereoSource source(48000.0, 512);
    std::vector<float> left(512), right(512);
    const auto period = std::chrono::nanoseconds(static_cast<int64_t>(512.0 / 48000.0 * 1e9));
    const auto idlePeriod = std::chrono::milliseconds(20);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::nanoseconds(static_cast<int64_t>(seconds * 1e9));
    auto idleDue = start + idlePeriod;
    double audio = 0.0;
    if (perInstance) perInstance->assign(instances.size(), 0.0);
    for (auto due = start; due < end; due += period) {
        std::this_thread::sleep_until(due);
        const std::size_t at = static_cast<std::size_t>(source.block) * 512;
        std::copy(source.left.begin() + static_cast<std::ptrdiff_t>(at),
                  source.left.begin() + static_cast<std::ptrdiff_t>(at + 512), left.begin());
        std::copy(source.right.begin() + static_cast<std::ptrdiff_t>(at),
                  source.right.begin() + static_cast<std::ptrdiff_t>(at + 512), right.begin());
        source.block = (source.block + 1) % StereoSource::cycle;
        double before = threadSeconds();
        const double blockStart = before;
        for (std::size_t i = 0; i < instances.size(); ++i) {
            instances[i]->process(left.data(), right.data());
            if (perInstance) {
                const double now = threadSeconds();
                (*perInstance)[i] += now - before;
                before = now;
            }
        }
        audio += (perInstance ? before : threadSeconds()) - blockStart;
        if (due >= idleDue) {
            for (std::size_t i = 0; i < instances.size(); ++i) {
                const double tickStart = perInstance ? threadSeconds() : 0.0;
                instances[i]->editorTick();
                if (perInstance) (*perInstance)[i] += threadSeconds() - tickStart;
            }
            idleDue += idlePeriod;
        }
    }
    return audio;
}

double feedInRealTime(const std::vector<HostedInstance*>& instances) {
    return feedInRealTime(instances, instanceSeconds);
}

void reportCpu(benchmark::State& state, double process, double audio) {
    state.SetIterationTime(process);
    state.counters["cpu_percent"] = 100.0 * process / instanceSeconds;
    state.counters["audio_percent"] = 100.0 * audio / instanceSeconds;
}

// The musical estimates of one pitch-class job, on three tones.
void estimatesJob(benchmark::State& state, bool cold) {
    auto s = preparedInstance(48000.0, 512);
    if (!s) {
        state.SkipWithError("set-up failed");
        return;
    }
    stopWorkers(*s);
    StereoSource source(48000.0, 512);
    for (int i = 0; i < 300; ++i) {
        source.process(*s);
        for (int o = 0; o < Spectrine::kOctaves; ++o) s->ProcessOctave(Cqt::ScheduleElement{0, o, 0});
    }
    std::vector<double> sweep(cold ? 256 * 1024 : 0, 1.0);
    EstimatePacket drained;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            for (double& x : sweep) x += 1.0;
            benchmark::DoNotOptimize(sweep.data());
            benchmark::ClobberMemory();
            state.ResumeTiming();
        }
        s->ComputeEstimates();
        while (SpectrineTestAccess::EstimateQueue(*s).pop(drained)) {
        }
        benchmark::ClobberMemory();
    }
}

enum class Kind { Live, Closed, Inactive, AudioPath };

void instanceCpu(benchmark::State& state, Kind kind, int count) {
    for (auto _ : state) {
        std::vector<std::unique_ptr<HostedInstance>> owned;
        std::vector<HostedInstance*> fed;
        for (int i = 0; i < count; ++i) {
            const bool threads = kind != Kind::AudioPath;
            owned.push_back(std::make_unique<HostedInstance>(threads, threads));
            if (!owned.back()->ok) {
                state.SkipWithError("set-up failed");
                return;
            }
            owned.back()->setEstimates(kind != Kind::Live);
            if (kind == Kind::Live) owned.back()->openEditor();
            if (kind == Kind::Inactive) owned.back()->deactivate();
            else fed.push_back(owned.back().get());
        }
        const double before = processSeconds();
        double audio = 0.0;
        // An inactive instance gets no blocks: nothing wakes here either.
        if (kind == Kind::Inactive)
            std::this_thread::sleep_for(std::chrono::nanoseconds(static_cast<int64_t>(instanceSeconds * 1e9)));
        else
            audio = feedInRealTime(fed);
        const double process = processSeconds() - before;
        owned.clear();
        reportCpu(state, process, audio);
        // What runs beside the blocks: the instances' threads and the
        // feeding thread's own wake-ups.
        state.counters["beside_audio_percent"] = 100.0 * (process - audio) / instanceSeconds;
    }
}

// The ids of this process's threads now (Linux: /proc/self/task).
std::vector<pid_t> processThreads() {
    std::vector<pid_t> ids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error))
        ids.push_back(static_cast<pid_t>(std::atoi(entry.path().filename().c_str())));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The threads in `after` that are not in `before`.
std::vector<pid_t> newThreads(const std::vector<pid_t>& before, const std::vector<pid_t>& after) {
    std::vector<pid_t> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    return added;
}

// The CPU seconds another thread of this process has run, read from its
// own CPU clock: Linux numbers a thread's clock by its id as
// pthread_getcpuclockid does (~tid << 3 | per-thread | scheduler clock), so
// threads the plug-in made can be read without a handle. Negative when the
// thread is gone.
double threadSecondsOf(pid_t id) {
    const auto clock = static_cast<clockid_t>((~static_cast<unsigned>(id) << 3) | 6u);
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return -1.0;
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Pairs of rounds of instance_cpu/estimates_paired; --paired_rounds.
// A pair scatters by about 0.04 on a shared machine: 100 pairs (200 s at
// the default round) give the median's interval a half-width near 0.01.
int estimatePairs = 100;

// instance_cpu/estimates_paired: the cost of the estimates as a ratio of
// two live instances' own CPU time, measured side by side so that both see
// the same load on a shared machine. Two live instances (editor open) are
// fed together in real time; in each round one has the estimates on, the
// other off, and the next round swaps them, so that neither instance's
// placement nor its place in the feeding order favours one configuration.
// An instance's CPU time is what its own worker threads ran (their CPU
// clocks) plus its blocks and idle ticks on the feeding thread; the
// feeding thread's sleeping and waking counts for neither. A pair of rounds
// gives sqrt((with_a / without_b) * (with_b / without_a)); reported: the
// median over the pairs ("ratio", printed as live_with_estimates/live)
// with its 95 % confidence interval from the pairs' order statistics
// ("ratio_ci_low", "ratio_ci_high", and the coverage the interval has,
// "ratio_ci_percent"), the lowest and highest pair ("ratio_low",
// "ratio_high"), the two configurations' mean CPU percent of one core, and
// the load average. The interval, not the spread, says whether two builds
// differ: its width falls as one over the square root of the pairs.
void estimatesPaired(benchmark::State& state) {
    const double roundSeconds = instanceSeconds / 10.0;
    for (auto _ : state) {
        const std::vector<pid_t> before = processThreads();
        HostedInstance a(true, true);
        a.openEditor();
        const std::vector<pid_t> afterA = processThreads();
        HostedInstance b(true, true);
        b.openEditor();
        const std::vector<pid_t> afterB = processThreads();
        if (!a.ok || !b.ok) {
            state.SkipWithError("set-up failed");
            return;
        }
        // A thread of an earlier benchmark that was still ending when the
        // list was read can look new here; only the threads whose clocks
        // can be read count.
        std::vector<pid_t> threads[2] = {newThreads(before, afterA), newThreads(afterA, afterB)};
        for (std::vector<pid_t>& ids : threads)
            ids.erase(std::remove_if(ids.begin(), ids.end(), [](pid_t id) { return threadSecondsOf(id) < 0.0; }), ids.end());
        if (threads[0].empty() || threads[1].empty()) {
            state.SkipWithError("no per-thread CPU clocks");
            return;
        }
        auto workerSeconds = [&](int i) {
            double sum = 0.0;
            for (pid_t id : threads[i]) sum += std::max(0.0, threadSecondsOf(id));
            return sum;
        };
        HostedInstance* both[2] = {&a, &b};
        const std::vector<HostedInstance*> fed = {&a, &b};
        std::vector<double> blocks;
        // A round first, unmeasured: kernels built, rings full, caches warm.
        feedInRealTime(fed, roundSeconds);

        std::vector<double> pairRatios;
        double withSum = 0.0, withoutSum = 0.0;
        double half = 1.0;  // the first round's ratio of the pair
        for (int round = 0; round < 2 * estimatePairs; ++round) {
            const int with = round % 2;  // the instance with the estimates
            for (int i = 0; i < 2; ++i) both[i]->setEstimates(i == with);
            const double start[2] = {workerSeconds(0), workerSeconds(1)};
            feedInRealTime(fed, roundSeconds, &blocks);
            double cpu[2];
            for (int i = 0; i < 2; ++i) cpu[i] = workerSeconds(i) - start[i] + blocks[static_cast<std::size_t>(i)];
            withSum += cpu[with];
            withoutSum += cpu[1 - with];
            const double r = cpu[1 - with] > 0.0 ? cpu[with] / cpu[1 - with] : 1.0;
            if (with == 0) half = r;
            else pairRatios.push_back(std::sqrt(half * r));
        }
        for (pid_t id : threads[0])
            if (threadSecondsOf(id) < 0.0) {
                state.SkipWithError("a worker thread was replaced during the rounds");
                return;
            }
        const MedianInterval m = medianInterval(pairRatios);
        const auto [lowest, highest] = std::minmax_element(pairRatios.begin(), pairRatios.end());
        const double measured = 2.0 * estimatePairs * roundSeconds;
        state.SetIterationTime(withSum);
        state.counters["ratio"] = m.median;
        state.counters["ratio_ci_low"] = m.low;
        state.counters["ratio_ci_high"] = m.high;
        state.counters["ratio_ci_percent"] = 100.0 * m.coverage;
        state.counters["ratio_low"] = *lowest;
        state.counters["ratio_high"] = *highest;
        state.counters["pairs"] = static_cast<double>(pairRatios.size());
        state.counters["with_percent"] = 100.0 * withSum / measured;
        state.counters["without_percent"] = 100.0 * withoutSum / measured;
        double load[1] = {0.0};
        if (getloadavg(load, 1) == 1) state.counters["load_average"] = load[0];
    }
}

void instanceFloor(benchmark::State& state) {
    for (auto _ : state) {
        // The intervals the live instance's workers get at 48 kHz.
        std::vector<std::unique_ptr<PeriodicWorker>> workers;
        for (int o = 0; o < Spectrine::kOctaves; ++o) {
            workers.push_back(std::make_unique<PeriodicWorker>([] {}));
            workers.back()->setInterval(Spectrine::IntervalFor(512.0 / 48000.0 * 1000.0));
        }
        for (int f = 0; f < 2; ++f) {
            workers.push_back(std::make_unique<PeriodicWorker>([] {}));
            workers.back()->setInterval(Spectrine::kFeatureIntervalMs);
        }
        for (auto& w : workers) w->start();
        const double before = processSeconds();
        feedInRealTime({});
        const double process = processSeconds() - before;
        for (auto& w : workers) w->stop();
        reportCpu(state, process, 0.0);
    }
}

} // namespace

void setInstanceSeconds(double seconds) {
    if (std::isfinite(seconds) && seconds > 0) instanceSeconds = seconds;
}

void setPairedRounds(int pairs) {
    if (pairs > 0) estimatePairs = pairs;
}

void registerPluginBenchmarks() {
    benchmark::RegisterBenchmark("audio_block/48000_512", audioBlock, 48000.0, 512)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("audio_block/44100_441", audioBlock, 44100.0, 441)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("audio_block/192000_32", audioBlock, 192000.0, 32)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("audio_block/silence_after_tone", audioSilenceAfterTone, false)
        ->Unit(benchmark::kNanosecond);
    // The same with the benchmark's thread, the audio thread here, flushing
    // denormals, as the processor's threads can with ScopedDenormalFlush.
    benchmark::RegisterBenchmark("audio_block/silence_after_tone_flushed", audioSilenceAfterTone, true)
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("octave_job", octaveJob, true)->Unit(benchmark::kNanosecond);
    // The same without the estimates' part (the input's bins and the pairs).
    benchmark::RegisterBenchmark("octave_job/no_estimates", octaveJob, false)->Unit(benchmark::kNanosecond);
    // A fixed count: each run sweeps 2 MB outside the timing.
    benchmark::RegisterBenchmark("octave_job/cold", octaveJobCold)->Iterations(3000)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("estimates_job", estimatesJob, false)->Unit(benchmark::kNanosecond);
    // As octave_job/cold: the job's state swept out of the core's caches
    // first, as after 20 ms of other work on a busy machine.
    benchmark::RegisterBenchmark("estimates_job/cold", estimatesJob, true)->Iterations(3000)
        ->Unit(benchmark::kNanosecond);
    // One real-time stretch each; the time shown is the process CPU time.
    const std::pair<const char*, std::pair<Kind, int>> instances[] = {
        {"instance_cpu/live", {Kind::Live, 1}},
        {"instance_cpu/closed", {Kind::Closed, 1}},
        {"instance_cpu/inactive", {Kind::Inactive, 1}},
        {"instance_cpu/audio_path", {Kind::AudioPath, 1}},
        {"instance_cpu/closed_32", {Kind::Closed, 32}},
    };
    for (const auto& [name, what] : instances)
        benchmark::RegisterBenchmark(name, instanceCpu, what.first, what.second)
            ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("instance_cpu/estimates_paired", estimatesPaired)
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("instance_cpu/floor", instanceFloor)
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace Bench
