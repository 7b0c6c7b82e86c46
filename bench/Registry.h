#pragma once
// What the benchmark files register, and the comparisons the program prints.

#include <string>
#include <vector>

namespace Bench {

struct Ratio {
    std::string group;        // e.g. "fft_real_512"
    std::string numerator;    // benchmark "group/numerator"
    std::string denominator;  // benchmark "group/denominator"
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
    };
}

void registerFftBenchmarks();
void registerDecimateBenchmarks();
void registerEngineBenchmarks();
// Only when the editor and its fonts are part of the build.
void registerEditorBenchmarks();

} // namespace Bench
