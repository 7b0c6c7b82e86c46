// spectrine-bench: runs every benchmark in one process, then prints one
// "ratio NAME A/B VALUE" line per comparison, from the CPU time per iteration
// measured in this run (the smallest, when repetitions are asked for: the
// run least disturbed by anything else on the machine). Options: those of
// Google Benchmark, --instance_seconds=S for the real-time stretch of
// each instance_cpu benchmark (default 10), --paired_rounds=N for the pairs
// of rounds of instance_cpu/estimates_paired (default 100), and
// --render_seconds=S for the length of the render_frames input (default 60).
// A comparison one benchmark measures itself prints its median, the
// median's confidence interval, the spread and the load average.

#include "bench/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Remembers each benchmark's time while the console reporter prints as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so logs and pipes get plain text.
    RecordingReporter()
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            // With --benchmark_report_aggregates_only only the aggregates
            // arrive; the median then stands for the runs.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            const std::string name = run.run_name.function_name;
            auto percent = run.counters.find("cpu_percent");
            if (percent == run.counters.end()) percent = run.counters.find("wall_seconds");
            const double seconds = percent != run.counters.end()
                                       ? percent->second.value
                                       : run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto found = times.find(name);
            if (found == times.end() || seconds < found->second) times[name] = seconds;
            auto ratio = run.counters.find("ratio");
            if (ratio != run.counters.end()) {
                Measured& m = measured[name];
                m.ratio = ratio->second.value;
                m.low = counter(run, "ratio_low");
                m.high = counter(run, "ratio_high");
                m.intervalLow = counter(run, "ratio_ci_low");
                m.intervalHigh = counter(run, "ratio_ci_high");
                m.coverage = counter(run, "ratio_ci_percent");
                m.pairs = counter(run, "pairs");
                m.load = counter(run, "load_average");
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    struct Measured {
        double ratio = 0.0, low = 0.0, high = 0.0, pairs = 0.0;
        double intervalLow = 0.0, intervalHigh = 0.0, coverage = 0.0, load = 0.0;
    };

    std::map<std::string, double> times;
    std::map<std::string, Measured> measured;

private:
    static double counter(const Run& run, const char* name) {
        const auto found = run.counters.find(name);
        return found != run.counters.end() ? found->second.value : 0.0;
    }
};

} // namespace

int main(int argc, char** argv) {
    // Our own option, taken out before the library sees the rest.
    const std::string secondsOption = "--instance_seconds=";
    const std::string renderOption = "--render_seconds=";
    const std::string pairsOption = "--paired_rounds=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(secondsOption, 0) == 0)
            Bench::setInstanceSeconds(std::atof(argument.c_str() + secondsOption.size()));
        else if (argument.rfind(pairsOption, 0) == 0)
            Bench::setPairedRounds(std::atoi(argument.c_str() + pairsOption.size()));
        else if (argument.rfind(renderOption, 0) == 0)
            Bench::setRenderSeconds(std::atof(argument.c_str() + renderOption.size()));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;

    Bench::registerFftBenchmarks();
    Bench::registerDecimateBenchmarks();
    Bench::registerEngineBenchmarks();
#if SPECTRINE_BENCH_EDITOR
    Bench::registerEditorBenchmarks();
#endif
#if SPECTRINE_BENCH_RENDER
    Bench::registerRenderBenchmarks();
#else
    (void)Bench::setRenderSeconds;
#endif
#if SPECTRINE_BENCH_PLUGIN
    Bench::registerPluginBenchmarks();
#else
    (void)Bench::setInstanceSeconds;
    (void)Bench::setPairedRounds;
#endif

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // A ratio whose benchmarks were filtered out or failed prints "n/a".
    for (const Bench::Ratio& ratio : Bench::ratios()) {
        if (!ratio.measuredBy.empty()) {
            const auto m = reporter.measured.find(ratio.group + "/" + ratio.measuredBy);
            std::printf("ratio %s %s/%s ", ratio.group.c_str(), ratio.numerator.c_str(), ratio.denominator.c_str());
            if (m == reporter.measured.end() || !(m->second.ratio > 0))
                std::printf("n/a\n");
            else
                std::printf("%.3f (median of %.0f pairs of rounds, %.0f %% interval %.3f to %.3f; "
                            "pairs %.3f to %.3f; load %.1f)\n",
                            m->second.ratio, m->second.pairs, m->second.coverage, m->second.intervalLow,
                            m->second.intervalHigh, m->second.low, m->second.high, m->second.load);
            continue;
        }
        const auto a = reporter.times.find(ratio.group + "/" + ratio.numerator);
        const auto b = reporter.times.find(ratio.group + "/" + ratio.denominator);
        std::printf("ratio %s %s/%s ", ratio.group.c_str(), ratio.numerator.c_str(), ratio.denominator.c_str());
        if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
            std::printf("n/a\n");
        else
            std::printf("%.2f\n", a->second / b->second);
    }
    return 0;
}
