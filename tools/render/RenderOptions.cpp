/*
 * Turns the command line into a RenderOptions and supplies the help and version texts.
 * ParseOptions walks the arguments once, splits each option into a name and a possible attached
 * value, and passes numbers through RealIn or IntegerIn, which check syntax and range. Problems
 * are thrown as RenderError with a message naming the option or argument at fault. Checks that
 * involve two options wait until the walk is over, so the order of options does not matter to
 * them.
 */
#include "tools/render/RenderOptions.h"

#include "identity/SpectrineIdentity.h"
#include "tools/render/RenderError.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace Render {

namespace {

// The whole text must be a finite number: no trailing characters, no
// "nan" or "inf", and no dependence on the locale's decimal separator.
std::optional<double> ParseDouble(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // from_chars accepts a leading minus but no plus, so the plus is dropped here.
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Three separate refusals: ec catches text with no number and values too large for a double,
    // end catches leftovers as in "1.5x", and isfinite catches "nan" and "inf", which from_chars
    // itself accepts.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long long> ParseInteger(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12.5" is refused here: parsing stops at the point, so end falls short of the text's end. A
    // lone "+" is empty by now and is refused too.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// Both bounds are allowed values. The unit brings its own leading space, or is empty: "--scale 3"
// gives "--scale: '3' is out of range (0.5 to 2)", while --tuning ends its range with "415 to 465
// Hz".
double RealIn(std::string_view option, std::string_view text, double lo, double hi, const char* unit)
{
    const std::optional<double> value = ParseDouble(text);
    if (!value)
        throw RenderError(std::string(option) + ": " + Quoted(text) + " is not a number");
    if (*value < lo || *value > hi) {
        char range[96];
        std::snprintf(range, sizeof range, "%g to %g%s", lo, hi, unit);
        throw RenderError(std::string(option) + ": " + Quoted(text) + " is out of range (" + range + ")");
    }
    return *value;
}

// lo and hi must fit an int: the range check on the long long is what keeps the final cast from
// changing the value.
int IntegerIn(std::string_view option, std::string_view text, long long lo, long long hi)
{
    const std::optional<long long> value = ParseInteger(text);
    if (!value)
        throw RenderError(std::string(option) + ": " + Quoted(text) + " is not a whole number");
    if (*value < lo || *value > hi)
        throw RenderError(std::string(option) + ": " + Quoted(text) + " is out of range (" + std::to_string(lo) +
                          " to " + std::to_string(hi) + ")");
    return static_cast<int>(*value);
}

} // namespace

RenderOptions ParseOptions(int argc, const char* const* argv)
{
    RenderOptions options;
    bool haveInput = false;
    bool fpsGiven = false;
    bool jobsGiven = false;
    bool helpAsked = false;
    bool versionAsked = false;
    bool optionsEnded = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The empty test comes before front(), which needs at least one character. A lone "-"
        // counts as an input name, not as an option.
        if (optionsEnded || arg.empty() || arg.front() != '-' || arg == "-") {
            if (haveInput)
                throw RenderError("more than one input file given: " + Quoted(options.input) + " and " +
                                  Quoted(arg));
            if (arg.empty())
                throw RenderError("the input file name is empty");
            options.input = std::string(arg);
            haveInput = true;
            continue;
        }
        // Only the first "--" is swallowed. What follows is taken as input even with a leading
        // dash, as in "-- -take.wav".
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        // "--name=value" or "--name value"; "-oFILE" or "-o FILE".
        std::string_view name = arg;
        // Unset means no attached value, which differs from an empty one: "--csv=" holds an empty
        // value and is refused by path, while "--csv" takes the next argument.
        std::optional<std::string_view> inlineValue;
        if (arg.starts_with("--")) {
            if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        } else if (arg.size() > 2) {
            // "-oout.png" splits into "-o" and "out.png". Short flags cannot be joined for the
            // same reason: "-qh" reads as -q with the value "h", which flag refuses.
            name = arg.substr(0, 2);
            inlineValue = arg.substr(2);
        }
        // One spelling from here on, so a single branch below serves both; value names both again
        // in its message.
        if (name == "--output")
            name = "-o";

        // Call this at most once per option: without an attached value it moves the loop index on,
        // and a second call would take another argument. The next argument is taken whatever it
        // looks like, which lets "--mag-min -50" work.
        auto value = [&]() -> std::string_view {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= argc)
                throw RenderError(std::string(name == "-o" ? "-o/--output" : name) + " needs a value");
            return argv[++i];
        };
        // Called by options that stand alone, so that "--quiet=1" is an error and not silently
        // accepted.
        auto flag = [&] {
            if (inlineValue)
                throw RenderError(std::string(name) + " takes no value");
        };
        // Copies the text into a string of its own; what is the option's name as the error message
        // shows it.
        auto path = [&](const char* what) {
            const std::string_view text = value();
            if (text.empty())
                throw RenderError(std::string(what) + ": the file name is empty");
            return std::string(text);
        };

        if (name == "--help" || name == "-h") {
            flag();
            helpAsked = true;
        } else if (name == "--version") {
            flag();
            versionAsked = true;
        } else if (name == "--quiet" || name == "-q") {
            flag();
            options.quiet = true;
        } else if (name == "-o") {
            options.output = path("-o/--output");
        } else if (name == "--csv") {
            options.csv = path("--csv");
        } else if (name == "--lab") {
            options.lab = path("--lab");
        } else if (name == "--report") {
            options.report = path("--report");
        } else if (name == "--frames") {
            options.framesDir = path("--frames");
        } else if (name == "--scale") {
            options.scale = RealIn(name, value(), 0.5, 2.0, "");
        } else if (name == "--tuning") {
            options.tuning = RealIn(name, value(), 415.0, 465.0, " Hz");
        } else if (name == "--mag-min") {
            options.magMin = RealIn(name, value(), -120.0, 20.0, " dB");
        } else if (name == "--mag-max") {
            options.magMax = RealIn(name, value(), -120.0, 40.0, " dB");
        } else if (name == "--channel") {
            options.channel = IntegerIn(name, value(), 0, 1);
        } else if (name == "--block") {
            options.block = IntegerIn(name, value(), 1, 65536);
        } else if (name == "--at") {
            // Upper bound: the input's length, checked once it is open.
            options.at = RealIn(name, value(), 0.0, 1e9, " s");
        } else if (name == "--fps") {
            options.fps = IntegerIn(name, value(), 1, 240);
            // Records that the option was present, which the value alone cannot tell when it
            // equals the default.
            fpsGiven = true;
        } else if (name == "--jobs") {
            options.jobs = IntegerIn(name, value(), 1, kMaxJobs);
            jobsGiven = true;
        } else {
            // Quotes the whole argument, attached value included, as the user typed it.
            throw RenderError("unknown option " + Quoted(arg) + " (see --help)");
        }
    }

    // Help wins over version, and either one skips the --frames checks. Neither stops the walk
    // above, so a bad option elsewhere on the line is still reported instead. With both --fps and
    // --jobs but no --frames, the message is about --fps.
    if (helpAsked)
        options.action = RenderOptions::Action::Help;
    else if (versionAsked)
        options.action = RenderOptions::Action::Version;
    else if (fpsGiven && options.framesDir.empty())
        throw RenderError("--fps needs --frames DIR");
    else if (jobsGiven && options.framesDir.empty())
        throw RenderError("--jobs needs --frames DIR");
    return options;
}

// The ranges and defaults in this text are typed by hand. A changed limit in ParseOptions, a new
// kMaxJobs or a new default in RenderOptions needs the same change here.
std::string HelpText()
{
    return R"(usage: spectrine-render [INPUT] [options]

Analyses an audio file the way the Spectrine plug-in does in a host and
writes the picture its editor would show, and optionally the numbers behind
it. The processor and the editor's displays run on a simulated clock: the
result depends only on the input and the options, never on the machine.

INPUT is any file libsndfile reads (WAV, FLAC, Ogg, AIFF; 16/24/32-bit integer
or float); its sample rate is the host's rate. Files with more than two
channels are analysed like a stereo track of their first two. Without INPUT a
built-in demo of 6 seconds at 44100 Hz is analysed: a piano-like C major chord
(C3 C4 E4 G4), then an A minor chord (A2 A3 C4 E4), each struck and left to
ring for 3 seconds.

  -o, --output FILE   the editor's picture, PNG (default spectrine.png)
      --scale S       picture scale, 0.5 to 2 (default 1: 1100 x 550 pixels)
      --csv FILE      the analysis as a table, one row per 20 ms of audio:
                      time_s, the 108 linear magnitudes C1 .. B9, the
                      pitch-class profile pc_C .. pc_B and the octave means
                      octave_1 (C1 to B1) .. octave_9, then chord (Harte
                      syntax), key and tuning_hz (the input's reference A)
      --lab FILE      the chord segments as a MIREX lab file: start end
                      label per line, seconds, Harte syntax (C:maj, A:min,
                      G:7, C:maj/3, N for no chord)
      --report FILE   JSON: key, key_strength, tuning_hz, tuning_confidence
                      of the whole file and the chords [{start, end, label}]
      --tuning HZ     reference pitch for A, 415 to 465 (default 440)
      --mag-min DB    bottom of the display range, -120 to 20 (default -50)
      --mag-max DB    top of the display range, -120 to 40 (default 10)
      --channel N     analysed channel, 0 or 1 (default 0)
      --block N       host block size in frames, 1 to 65536 (default 512)
      --at SECONDS    the picture as the editor shows it at that time
                      (default: the end of the input)
      --frames DIR    also one PNG per video frame, DIR/frame-000001.png ...,
                      frame n showing time (n - 1) / fps; join them with, for
                      example, ffmpeg -framerate 30 -i DIR/frame-%06d.png
      --fps N         frames per second for --frames, 1 to 240 (default 30)
      --jobs N        threads that encode and write the frames' PNG files,
                      1 to 64 (default: one per core); the files are the
                      same whatever the number
  -q, --quiet         no progress bar, no summary
  -h, --help          this text
      --version       the version

Outputs are written under temporary names and renamed when complete. Any
problem with the input or the options is reported in one line on standard
error, with exit status 2 and no output written.
)";
}

// Ends with a newline, as the help text does, so both can be printed as they are.
std::string VersionText()
{
    return std::string("spectrine-render ") + SpectrineIdentity::kVersion + "\n";
}

} // namespace Render
