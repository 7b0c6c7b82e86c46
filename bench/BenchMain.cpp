// spectrine-bench: runs every benchmark in one process, then prints one
// "ratio NAME A/B VALUE" line per comparison, from the CPU time per iteration
// measured in this run (the smallest, when repetitions are asked for).

#include "bench/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Remembers each benchmark's time while the console reporter prints as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            const std::string name = run.run_name.function_name;
            const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto found = times.find(name);
            if (found == times.end() || seconds < found->second) times[name] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    Bench::registerFftBenchmarks();
    Bench::registerDecimateBenchmarks();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // A ratio whose benchmarks were filtered out or failed prints "n/a".
    for (const Bench::Ratio& ratio : Bench::ratios()) {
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
