#pragma once
// What the benchmark files register, and the comparisons the program prints.

#include <string>
#include <vector>

namespace Bench {

// Compares two benchmarks of a group by CPU time per iteration, or, for
// benchmarks that report a "cpu_percent" or "wall_seconds" counter, by that
// counter. With `measuredBy`, one benchmark "group/measuredBy" measures the
// comparison itself and reports it as its "ratio" counter (with
// "ratio_low" and "ratio_high", the spread, and "pairs").
struct Ratio {
    std::string group;        // e.g. "fft_real_512"
    std::string numerator;    // benchmark "group/numerator"
    std::string denominator;  // benchmark "group/denominator"
    std::string measuredBy = {};
};

// In the order they are printed.
inline std::vector<Ratio> ratios() {
    return {
        {"fft_real_512", "spectrine", "fftw"},
        {"fft_real_512", "spectrine", "kissfft"},
        {"fft_complex_512", "spectrine", "fftw"},
        {"fft_complex_512", "spectrine", "kissfft"},
        {"decimate_cascade", "spectrine", "plain"},
        {"decimate_cascade", "silence_after_tone", "spectrine"},
        {"editor_frame", "scale_2", "scale_1"},
        {"editor_frame", "scale_2", "scale_2_full"},
        {"editor_frame", "scale_1", "scale_1_full"},
        {"audio_block", "silence_after_tone", "48000_512"},
        {"audio_block", "silence_after_tone_flushed", "48000_512"},
        {"instance_cpu", "live", "floor"},
        {"instance_cpu", "closed", "audio_path"},
        {"instance_cpu", "closed_32", "live"},
        {"instance_cpu", "live_with_estimates", "live", "estimates_paired"},
        {"render_frames", "jobs_4", "jobs_1"},
    };
}

void registerFftBenchmarks();
void registerDecimateBenchmarks();
void registerEngineBenchmarks();
// Only when the editor and its fonts are part of the build.
void registerEditorBenchmarks();
// Only when the plug-in is part of the build.
void registerPluginBenchmarks();
// Real time each instance_cpu benchmark runs (default 10 s; the paired
// rounds of estimates_paired last a tenth of it each).
void setInstanceSeconds(double seconds);
// Pairs of rounds of instance_cpu/estimates_paired (default 100).
void setPairedRounds(int pairs);
// Only when spectrine-render is part of the build.
void registerRenderBenchmarks();
// Length of the render_frames input (default 60 s).
void setRenderSeconds(double seconds);

} // namespace Bench
