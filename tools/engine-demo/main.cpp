// spectrine-engine-demo: runs the constant-Q engine on one second of a test
// tone at 48000 Hz in blocks of 512 and prints the 108 bin magnitudes, one
// row per octave from C1 to B9, with the largest marked.
//
//   spectrine-engine-demo              440 Hz sine, amplitude 0.5
//   spectrine-engine-demo --triad      C major triad (C4, E4, G4)
//   spectrine-engine-demo --frequency HZ
//   spectrine-engine-demo --tuning HZ  reference pitch for A (415 to 465)

#include "engine/ConstantQTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double sampleRate = 48000.0;
constexpr int32_t blockLength = 512;
// Indexed by bin, so bin 0 is C and bin 9 is A in every octave.
constexpr const char* noteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

void printUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: spectrine-engine-demo [--triad | --frequency HZ] [--tuning HZ]\n"
                 "Analyses one second of a test tone (default: a 440 Hz sine) at 48000 Hz\n"
                 "and prints the 108 constant-Q magnitudes, C1 to B9.\n");
}

// Accepts the text only if strtod consumes all of it: "440" passes, while "440Hz", an empty
// string, "inf", "nan", zero and negatives fail. value is overwritten even on failure, so callers
// use it only after a true result.
bool parsePositive(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value) && value > 0.0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<double> tones = {440.0};
    std::string description = "440 Hz sine";
    double tuning = Cqt::defaultTuning;
    // Options are applied left to right and a later tone option replaces an earlier one. A missing
    // or out-of-range value makes its branch's condition false, so the option ends in the
    // bad-argument branch with exit code 2.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        double value = 0.0;
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return 0;
        } else if (arg == "--triad") {
            tones = {261.6256, 329.6276, 391.9954};
            description = "C major triad (C4, E4, G4)";
        } else if (arg == "--frequency" && i + 1 < argc && parsePositive(argv[i + 1], value) && value < sampleRate / 2) {
            tones = {value};
            description = std::to_string(value) + " Hz sine";
            // Skips the value just consumed, so it is not read as an option of its own.
            ++i;
        } else if (arg == "--tuning" && i + 1 < argc && parsePositive(argv[i + 1], value) && value >= 415.0 &&
                   value <= 465.0) {
            tuning = value;
            ++i;
        } else {
            std::fprintf(stderr, "spectrine-engine-demo: bad argument '%s'\n", arg.c_str());
            printUsage(stderr);
            return 2;
        }
    }

    // The engine is large (nine octave units with their kernel sets): heap.
    auto engine = std::make_unique<Cqt::ConstantQTransform>();
    engine->setTuningNow(tuning);
    engine->computeBinFrequencies();
    engine->initialise(sampleRate, blockLength);

    // Shares 0.5 among the tones so that their sum never exceeds it: the triad gets about 0.1667
    // each.
    const double amplitude = 0.5 / static_cast<double>(tones.size());
    std::vector<double> block(blockLength);
    const long total = static_cast<long>(sampleRate);
    // n is advanced by the inner loop and runs across blocks, which keeps each sine's phase
    // continuous. 48000 samples make 93 full blocks of 512 and a last one of 384.
    for (long n = 0; n < total;) {
        const int32_t count = static_cast<int32_t>(std::min<long>(blockLength, total - n));
        for (int32_t k = 0; k < count; ++k, ++n) {
            double x = 0.0;
            for (const double f : tones) x += amplitude * std::sin(2.0 * std::numbers::pi * f * static_cast<double>(n) / sampleRate);
            block[k] = x;
        }
        engine->processBlock(block.data(), count);
    }

    double magnitudes[Cqt::octaveCount][Cqt::binsPerOctave];
    int peakOctave = 0, peakBin = 0;
    for (int32_t o = 0; o < Cqt::octaveCount; ++o) {
        // The results are computed once per octave, after all the audio has gone in, and read just
        // below.
        engine->octaves()[o].compute({0, o, 0});
        for (int32_t b = 0; b < Cqt::binsPerOctave; ++b) {
            const Cqt::Complex r = engine->octaves()[o].results()[b];
            magnitudes[o][b] = std::hypot(r.re, r.im);
            // The peak starts at [0][0], which is filled before this first comparison, so no unset
            // entry is read. The strict test keeps the earliest bin on a tie, and octave 0, the
            // highest, comes first.
            if (magnitudes[o][b] > magnitudes[peakOctave][peakBin]) {
                peakOctave = o;
                peakBin = b;
            }
        }
    }

    std::printf("Spectrine engine demo: %s, amplitude %.3g each, 1 s at %.0f Hz, blocks of %d, A = %.2f Hz\n",
                description.c_str(), amplitude, sampleRate, blockLength, tuning);
    std::printf("Linear magnitudes (a sine of amplitude A at a bin centre gives 4.2342 A); * marks the peak.\n\n");
    std::printf("%-7s", "octave");
    for (const char* name : noteNames) std::printf("%9s", name);
    std::printf("\n");
    // Lowest octave first: octave 8 holds C1..B1, octave 0 holds C9..B9.
    for (int32_t o = Cqt::octaveCount - 1; o >= 0; --o) {
        // Turns the engine's index, which counts down in pitch, into the musical octave: with nine
        // octaves, index 8 becomes 1 and index 0 becomes 9.
        const int number = Cqt::octaveCount - o;
        std::printf("C%d-B%d ", number, number);
        for (int32_t b = 0; b < Cqt::binsPerOctave; ++b) {
            const bool peak = o == peakOctave && b == peakBin;
            // A blank takes the place of the star, so all columns keep the same width.
            std::printf(" %7.4f%c", magnitudes[o][b], peak ? '*' : ' ');
        }
        std::printf("\n");
    }
    std::printf("\n(One second does not fill the frames of C1-B1 and C2-B2, which take 2.7 s and 1.4 s;\n"
                " their rows still show the onset of the tone.)\n");
    // Uses the same conversion as the rows: octave 5, bin 9 is printed as A4. The frequency comes
    // from the engine's own table, so it is the bin's frequency and not that of the input tone.
    std::printf("Peak: %s%d (octave %d, bin %d, %.2f Hz), magnitude %.4f\n", noteNames[peakBin],
                Cqt::octaveCount - peakOctave, peakOctave, peakBin, engine->binFrequencies()[peakOctave][peakBin],
                magnitudes[peakOctave][peakBin]);
    return 0;
}
