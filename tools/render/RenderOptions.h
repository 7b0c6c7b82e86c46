#pragma once
// The command line of spectrine-render, parsed and range-checked. Numbers are
// read without regard to the locale ("440.5" everywhere).

#include <optional>
#include <string>

namespace Render {

// Threads that write video frames, at most.
inline constexpr int kMaxJobs = 64;

struct RenderOptions {
    enum class Action { Render, Help, Version };
    Action action = Action::Render;

    std::string input;                    // empty: the built-in demo signal
    std::string output = "spectrine.png";
    std::string csv;                      // empty: no table
    std::string lab;                      // empty: no chord lab file
    std::string report;                   // empty: no JSON report
    std::string framesDir;                // empty: no frames
    double scale = 1.0;                   // 0.5 .. 2
    double tuning = 440.0;                // 415 .. 465 Hz
    double magMin = -50.0;                // -120 .. 20 dB
    double magMax = 10.0;                 // -120 .. 40 dB
    int channel = 0;                      // 0 or 1
    int block = 512;                      // 1 .. 65536 frames
    std::optional<double> at;             // seconds; empty: the end of the input
    int fps = 30;                         // 1 .. 240, with framesDir only
    int jobs = 0;                         // 1 .. kMaxJobs, with framesDir only; 0: one per core
    bool quiet = false;
};

// Throws RenderError naming the offending option. --help and --version win
// over everything else on the line.
RenderOptions ParseOptions(int argc, const char* const* argv);

std::string HelpText();
std::string VersionText();

} // namespace Render
