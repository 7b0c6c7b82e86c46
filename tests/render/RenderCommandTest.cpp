// spectrine-render run as a user runs it: fixture files in, exit status,
// messages, table, pictures and frames out.
#include "RenderTestSupport.h"

#include "editor/HslColor.h"

#include <cairo.h>

#include <algorithm>
#include <unistd.h>

namespace {

using namespace render_test;

constexpr double kAmplitude = 0.5;
// A sine of amplitude A at a bin's centre frequency gives 4.2342 A: the
// window's sum over 512 (the kernel's gain) times A / 2 for the positive
// frequency, rounded to five digits.
constexpr double kBinGain = 4.2342;

const char* const kNotes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Columns of the table rows from firstSecond on, divided by the amplitude.
std::vector<double> Ratios(const Table& t, const std::string& column, double fromSeconds)
{
    std::vector<double> r;
    const size_t c = t.column.at(column);
    for (const auto& row : t.rows)
        if (row[0] >= fromSeconds)
            r.push_back(row[c] / kAmplitude);
    return r;
}

double Largest(const std::vector<double>& v)
{
    return v.empty() ? NAN : *std::max_element(v.begin(), v.end());
}

struct SineCase {
    const char* what;
    double hz;
    double tuning;
    int rate;
    int format;
};

void CheckSine(const SineCase& c, const fs::path& dir)
{
    WriteAudio(dir / "sine.wav", c.format, c.rate, 1, 3 * int64_t(c.rate),
               [&](int, int64_t n) { return Sine(kAmplitude, c.hz, c.rate, n); });
    const RunResult r =
        RunRender({"sine.wav", "--quiet", "--tuning", std::to_string(c.tuning), "--csv", "t.csv", "-o", "p.png"}, dir);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "") << "--quiet";

    const Table t = ReadTable(dir / "t.csv");
    ASSERT_EQ(t.rows.size(), 150u) << "one row per 20 ms of 3 s";
    ASSERT_EQ(t.header.size(), 1u + 108 + 12 + 9 + 3) << "time, magnitudes, profile, means, chord, key, tuning";

    // After the first second A4's octave has analysed whole frames of the
    // tone. Tolerance: 4.2342 is rounded to 5e-5; at 44.1, 48 and 96 kHz and
    // tunings 415, 440 and 465 the values measured lie within 4.234237 ..
    // 4.234252 (frame phase and the negative frequency's leakage), so 1e-4
    // holds them with a margin of two.
    const std::vector<double> a4 = Ratios(t, "A4", 1.0);
    ASSERT_FALSE(a4.empty());
    const double low = *std::min_element(a4.begin(), a4.end());
    const double high = Largest(a4);
    EXPECT_NEAR(low, kBinGain, 1e-4);
    EXPECT_NEAR(high, kBinGain, 1e-4);

    const double gSharp = Largest(Ratios(t, "G#4", 1.0));
    const double aSharp = Largest(Ratios(t, "A#4", 1.0));
    EXPECT_LT(gSharp, 0.001) << "G#4 / A";
    EXPECT_LT(aSharp, 0.001) << "A#4 / A";
    double otherInOctave = 0.0;
    for (const char* note : kNotes)
        if (std::string(note) != "A")
            otherInOctave = std::max(otherInOctave, Largest(Ratios(t, std::string(note) + "4", 1.0)));
    std::printf("%s: A4/A %.7f .. %.7f, G#4/A %.3g, A#4/A %.3g, other bins of octave 4 up to %.3g\n", c.what, low,
                high, gSharp, aSharp, otherInOctave);

    // The profile peaks at A, and the picture shows A4's bar lit in A's
    // colour with both neighbours dark (the bars' middles, just above the
    // bottom of the bar area at y = 457.6; bar i starts at 52.8 + 7.659 i).
    EXPECT_NEAR(t.rows.back()[t.column.at("pc_A")], 1.0, 1e-9);
    cairo_surface_t* png = cairo_image_surface_create_from_png((dir / "p.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    const unsigned char* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    const auto pixel = [&](int bar) {
        const int x = static_cast<int>(52.8 + (bar + 0.5) * 7.659259);
        uint32_t p = 0;
        std::memcpy(&p, data + 450 * stride + x * 4, 4);
        return p & 0xffffffu;
    };
    const iplug::igraphics::IColor a = PitchClassColor(9);
    const int barA4 = 12 * (8 - 5) + 9;
    EXPECT_EQ(pixel(barA4), uint32_t(a.R << 16 | a.G << 8 | a.B));
    EXPECT_EQ(pixel(barA4 - 1), 0u);
    EXPECT_EQ(pixel(barA4 + 1), 0u);
    cairo_surface_destroy(png);
}

TEST(RenderCommand, SineFileLightsItsBinAndLeavesTheNeighboursDark)
{
    const SineCase cases[] = {
        {"440 Hz, tuning 440, 48 kHz float", 440.0, 440.0, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"415 Hz, tuning 415, 44.1 kHz 24-bit", 415.0, 415.0, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
    };
    const fs::path dir = ScratchFolder();
    for (const SineCase& c : cases) {
        SCOPED_TRACE(c.what);
        CheckSine(c, dir);
    }
}

TEST(RenderCommand, ChannelOptionPicksTheAnalysedChannelOfAStereoFile)
{
    const fs::path dir = ScratchFolder();
    // A4 on the first channel, C5 on the second.
    WriteAudio(dir / "stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, 2 * 48000, [](int c, int64_t n) {
        return Sine(kAmplitude, c == 0 ? 440.0 : 523.2511306011972, 48000, n);
    });
    struct {
        const char* channel;
        const char* lit;
        const char* dark;
    } cases[] = {{"0", "A4", "C5"}, {"1", "C5", "A4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("--channel ") + c.channel);
        const RunResult r = RunRender({"stereo.flac", "-q", "--channel", c.channel, "--csv", "t.csv"}, dir);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        const Table t = ReadTable(dir / "t.csv");
        // 16-bit samples add noise far below these bounds (-96 dB).
        EXPECT_NEAR(Largest(Ratios(t, c.lit, 1.0)), kBinGain, 1e-4);
        EXPECT_LT(Largest(Ratios(t, c.dark, 1.0)), 0.01);
    }
}

TEST(RenderCommand, AwkwardBlockSizesAndAHigherRateGiveTheSameAnalysis)
{
    const fs::path dir = ScratchFolder();
    const struct {
        int rate;
        const char* block;
    } cases[] = {{48000, "1"}, {48000, "97"}, {48000, "65536"}, {96000, "512"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, --block " + c.block);
        WriteAudio(dir / "sine.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, c.rate, 1, 3 * int64_t(c.rate),
                   [&](int, int64_t n) { return Sine(kAmplitude, 440.0, c.rate, n); });
        const RunResult r = RunRender({"sine.wav", "--block", c.block, "--csv", "t.csv", "-o", "p.png"}, dir);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.err, "") << "no warning for these";
        // A block of 65536 frames at 48 kHz arrives only at 1.37 s.
        const std::vector<double> a4 = Ratios(ReadTable(dir / "t.csv"), "A4", 1.5);
        EXPECT_NEAR(*std::min_element(a4.begin(), a4.end()), kBinGain, 1e-4);
        EXPECT_NEAR(Largest(a4), kBinGain, 1e-4);
    }
}

// Each bar means its note at any rate: tones at the centres of a low, a
// middle and a high bin light exactly those bars at the full 4.2342 A, and
// the notes the rate cannot carry stay exactly 0, as the message says.
TEST(RenderCommand, UnusualRatesShowEveryNoteInItsOwnBarAndNameTheDarkOnes)
{
    const fs::path dir = ScratchFolder();
    const struct {
        int rate;
        const char* dark;  // "" when every note is analysed
    } cases[] = {{32000, "C9 to B9"}, {22050, "C9 to B9"}, {50000, ""}};
    // A2, A4 and F#8 at A = 440 Hz: bin 9 of octaves 7 and 5, bin 6 of octave 1.
    const double tones[] = {110.0, 440.0, 440.0 * std::pow(2.0, 45.0 / 12.0)};
    const char* const lit[] = {"A2", "A4", "F#8"};
    constexpr double kEach = kAmplitude / 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz");
        WriteAudio(dir / "tones.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, c.rate, 1, 3 * int64_t(c.rate),
                   [&](int, int64_t n) {
                       double x = 0;
                       for (const double hz : tones)
                           x += Sine(kEach, hz, c.rate, n);
                       return x;
                   });
        const RunResult r = RunRender({"tones.wav", "--csv", "t.csv", "-o", "p.png"}, dir);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        const std::string expected = *c.dark == '\0' ? std::string()
                                                     : "spectrine-render: at " + std::to_string(c.rate) +
                                                           " Hz these notes lie beyond what the rate can carry "
                                                           "and stay dark: " +
                                                           c.dark + "\n";
        EXPECT_EQ(r.err, expected);

        const Table t = ReadTable(dir / "t.csv");
        for (const char* note : lit) {
            const size_t column = t.column.at(note);
            double low = INFINITY, high = -INFINITY;
            for (const auto& row : t.rows)
                if (row[0] >= 1.5) {
                    low = std::min(low, row[column] / kEach);
                    high = std::max(high, row[column] / kEach);
                }
            EXPECT_NEAR(low, kBinGain, 1e-4) << note;
            EXPECT_NEAR(high, kBinGain, 1e-4) << note;
        }
        // Dark notes are 0 in every row. The other bars are compared once
        // the onset has left even octave 8's frame (about 3 s at 172 Hz).
        double largestOther = 0;
        for (const auto& row : t.rows) {
            largestOther = 0;
            for (int o = 0; o < 9; ++o)
                for (const char* name : kNotes) {
                    const std::string note = std::string(name) + std::to_string(9 - o);
                    const double v = row[t.column.at(note)];
                    if (*c.dark != '\0' && o == 0) {
                        EXPECT_EQ(v, 0.0) << note;
                    }
                    if (note != lit[0] && note != lit[1] && note != lit[2])
                        largestOther = std::max(largestOther, v / kEach);
                }
        }
        EXPECT_LT(largestOther, 0.005) << "in the last row";
    }
}

struct BadCase {
    const char* what;
    std::vector<std::string> args;
    const char* says;  // the message names the problem with this
};

TEST(RenderCommand, BadInputFailsWithOneLineAndWritesNothing)
{
    const fs::path dir = ScratchFolder();
    WriteAudio(dir / "mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 44100,
               [](int, int64_t n) { return Sine(kAmplitude, 440.0, 44100, n); });
    std::ofstream(dir / "notes.txt") << "These are not the sounds you are looking for.\n";
    std::ofstream(dir / "fake.wav") << "RIFF\x24\x00\x00\x00WAVEfmt junk";
    fs::create_directory(dir / "folder.wav");

    // Root reads every file, so the unreadable one is tried only without.
    fs::copy_file(dir / "mono.wav", dir / "locked.wav");
    fs::permissions(dir / "locked.wav", fs::perms::none);
    std::vector<BadCase> cases = {
        {"missing file", {"nosuch.wav"}, "nosuch.wav"},
        {"a folder", {"folder.wav"}, "directory"},
        {"not audio", {"notes.txt"}, "notes.txt"},
        {"a broken header", {"fake.wav"}, "fake.wav"},
        {"a channel the file lacks", {"mono.wav", "--channel", "1"}, "--channel"},
        {"tuning below", {"mono.wav", "--tuning", "414.99"}, "--tuning"},
        {"tuning above", {"mono.wav", "--tuning=465.01"}, "--tuning"},
        {"tuning not a number", {"mono.wav", "--tuning", "440Hz"}, "--tuning"},
        {"tuning not finite", {"mono.wav", "--tuning", "nan"}, "--tuning"},
        {"scale below", {"--scale", "0.49"}, "--scale"},
        {"scale above", {"--scale", "2.01"}, "--scale"},
        {"scale empty", {"--scale", ""}, "--scale"},
        {"block zero", {"--block", "0"}, "--block"},
        {"block too long", {"--block", "65537"}, "--block"},
        {"block not whole", {"--block", "12.5"}, "--block"},
        {"channel 2", {"--channel", "2"}, "--channel"},
        {"mag-min below", {"--mag-min", "-121"}, "--mag-min"},
        {"mag-max above", {"--mag-max", "41"}, "--mag-max"},
        {"at negative", {"mono.wav", "--at", "-1"}, "--at"},
        {"at after the end", {"mono.wav", "--at", "1.5"}, "--at"},
        {"fps zero", {"--frames", "frames", "--fps", "0"}, "--fps"},
        {"fps without frames", {"--fps", "10"}, "--fps"},
        {"jobs zero", {"--frames", "frames", "--jobs", "0"}, "--jobs"},
        {"jobs too many", {"--frames", "frames", "--jobs", "65"}, "--jobs"},
        {"jobs not whole", {"--frames", "frames", "--jobs", "2.5"}, "--jobs"},
        {"jobs without frames", {"--jobs", "4"}, "--jobs"},
        {"a value missing", {"mono.wav", "--tuning"}, "--tuning"},
        {"unknown option", {"mono.wav", "--colour"}, "--colour"},
        {"two inputs", {"mono.wav", "mono.wav"}, "more than one input"},
        {"picture folder missing", {"mono.wav", "-o", "nowhere/p.png"}, "nowhere/p.png"},
        {"picture path a folder", {"mono.wav", "-o", "out"}, "directory"},
        {"table folder missing", {"mono.wav", "--csv", "nowhere/t.csv"}, "nowhere/t.csv"},
        {"lab folder missing", {"mono.wav", "--lab", "nowhere/c.lab"}, "nowhere/c.lab"},
        {"report folder missing", {"mono.wav", "--report", "nowhere/r.json"}, "nowhere/r.json"},
        {"lab over the input", {"mono.wav", "--lab", "mono.wav"}, "overwrite"},
        {"report over the table", {"mono.wav", "--report", "out/t.csv"}, "overwrite"},
        {"lab and report one file", {"mono.wav", "--report", "out/c.lab"}, "overwrite"},
        {"lab without a path", {"mono.wav", "--lab"}, "--lab"},
        {"frames folder cannot be made", {"mono.wav", "--frames", "nowhere/frames"}, "--frames"},
        {"picture over the input", {"mono.wav", "-o", "mono.wav"}, "overwrite"},
        {"table over the input", {"mono.wav", "--csv", "mono.wav"}, "overwrite"},
        {"picture and table one file", {"mono.wav", "-o", "./out/t.csv"}, "overwrite"},
    };
    if (geteuid() != 0)
        cases.push_back({"unreadable file", {"locked.wav"}, "locked.wav"});
    const auto before = FilesIn(dir);
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directory(dir / "out");
        // The picture, table and frames would all go into out/ unless the
        // case names its own; a case's own path comes later and wins.
        std::vector<std::string> args = {"-o", "out/p.png", "--csv", "out/t.csv", "--lab", "out/c.lab",
                                         "--report", "out/r.json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = RunRender(args, dir);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(FilesIn(dir / "out").empty()) << "left in out/: " << FilesIn(dir / "out").front();
        fs::remove(dir / "out");
        EXPECT_EQ(FilesIn(dir), before) << "nothing appears beside the input either";
    }
}

TEST(RenderCommand, SameInputAndOptionsGiveTheSameBytes)
{
    const fs::path dir = ScratchFolder();
    for (const char* run : {"a", "b"}) {
        const std::string r = run;
        const RunResult result =
            RunRender({"-q", "-o", r + ".png", "--csv", r + ".csv", "--frames", r + "-frames", "--fps", "4"}, dir);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
    }
    EXPECT_EQ(Slurp(dir / "a.png"), Slurp(dir / "b.png"));
    EXPECT_EQ(Slurp(dir / "a.csv"), Slurp(dir / "b.csv"));
    const auto frames = FilesIn(dir / "a-frames");
    EXPECT_EQ(frames.size(), 24u) << "6 s of demo at 4 frames per second";
    EXPECT_EQ(FilesIn(dir / "b-frames").size(), frames.size());
    for (const std::string& f : frames)
        EXPECT_EQ(Slurp(dir / "a-frames" / f), Slurp(dir / "b-frames" / f)) << f;

    // The demo lasts 6 s: rows at 0.020, 0.040, ... 6.000.
    const Table t = ReadTable(dir / "a.csv");
    ASSERT_EQ(t.rows.size(), 300u);
    EXPECT_EQ(t.rows.front()[0], 0.02);
    EXPECT_EQ(t.rows.back()[0], 6.0);
    EXPECT_EQ(t.header[1], "C1");
    EXPECT_EQ(t.header[108], "B9");
    EXPECT_EQ(t.header[109], "pc_C");
    EXPECT_EQ(t.header[121], "octave_1");
    EXPECT_EQ(t.header[129], "octave_9");
}

// The frames' files are encoded and written by a pool of threads: the bytes
// are those of one thread writing them in turn, at a scale where the editor
// has seams and at one where it has none.
TEST(RenderFramesConcurrency, FramesAreTheSameBytesWhateverTheNumberOfJobs)
{
    const fs::path dir = ScratchFolder();
    for (const char* scale : {"1", "1.37"}) {
        SCOPED_TRACE(std::string("--scale ") + scale);
        for (const char* jobs : {"1", "4"}) {
            const std::string out = std::string("frames-") + jobs;
            fs::remove_all(dir / out);
            const RunResult r =
                RunRender({"-q", "-o", "p.png", "--scale", scale, "--frames", out, "--fps", "5", "--jobs", jobs}, dir);
            ASSERT_EQ(r.exitStatus, 0) << r.err;
        }
        const auto one = FilesIn(dir / "frames-1");
        ASSERT_EQ(one.size(), 30u) << "6 s of demo at 5 frames per second";
        EXPECT_EQ(FilesIn(dir / "frames-4").size(), one.size());
        for (const std::string& f : one)
            EXPECT_EQ(Slurp(dir / "frames-1" / f), Slurp(dir / "frames-4" / f)) << f;
    }
}

// A frame that cannot be written (its name is taken by a folder) ends the
// run as any bad output does, whether a worker or the one thread wrote it:
// exit status 2, one line naming the file, and nothing of the run left.
TEST(RenderFramesConcurrency, AFrameThatCannotBeWrittenEndsTheRunCleanly)
{
    const fs::path dir = ScratchFolder();
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        fs::remove_all(dir / "frames");
        fs::create_directories(dir / "frames/frame-000025.png");
        std::ofstream(dir / "frames/frame-000025.png/keep") << "in the way";
        const auto before = FilesIn(dir);
        const RunResult r = RunRender({"-o", "p.png", "--frames", "frames", "--fps", "10", "--jobs", jobs}, dir);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("frame-000025.png"), std::string::npos) << r.err;
        EXPECT_EQ(FilesIn(dir), before) << "no picture, no frame, no temporary file";
    }
}

TEST(RenderCommand, DemoPictureHasTheEditorsSizeAtEveryScale)
{
    const fs::path dir = ScratchFolder();
    const struct {
        const char* scale;
        int width, height;
    } cases[] = {{"0.5", 550, 275}, {"1", 1100, 550}, {"2", 2200, 1100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("--scale ") + c.scale);
        const RunResult r = RunRender({"--scale", c.scale, "-o", "demo.png"}, dir);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_NE(r.out.find("demo.png"), std::string::npos) << "the summary names the picture";
        EXPECT_EQ(PngSize(dir / "demo.png"), std::make_pair(c.width, c.height));
    }
    // Without -o the picture is spectrine.png.
    ASSERT_EQ(RunRender({"-q"}, dir).exitStatus, 0);
    EXPECT_EQ(PngSize(dir / "spectrine.png"), std::make_pair(1100, 550));
}

TEST(RenderCommand, FramesAreNumberedAndShowTheirMoment)
{
    const fs::path dir = ScratchFolder();
    WriteAudio(dir / "sine.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, 2 * 48000,
               [](int, int64_t n) { return Sine(kAmplitude, 440.0, 48000, n); });
    // Frames a longer earlier run left beyond this run's last go.
    fs::create_directory(dir / "frames");
    std::ofstream(dir / "frames/frame-000021.png") << "old";
    std::ofstream(dir / "frames/frame-000022.png") << "old";

    const RunResult r = RunRender({"sine.wav", "-q", "--frames", "frames", "--fps", "10"}, dir);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    std::vector<std::string> frames = FilesIn(dir / "frames");
    std::sort(frames.begin(), frames.end());
    ASSERT_EQ(frames.size(), 20u) << "2 s at 10 frames per second";
    EXPECT_EQ(frames.front(), "frame-000001.png");
    EXPECT_EQ(frames.back(), "frame-000020.png");

    // Frame n shows time (n - 1) / fps: frame 11 is the picture at 1 s, and
    // frame 1 the editor before any packet.
    ASSERT_EQ(RunRender({"sine.wav", "-q", "--at", "1", "-o", "at1.png"}, dir).exitStatus, 0);
    EXPECT_EQ(Slurp(dir / "at1.png"), Slurp(dir / "frames/frame-000011.png"));
    ASSERT_EQ(RunRender({"sine.wav", "-q", "--at", "0", "-o", "at0.png"}, dir).exitStatus, 0);
    EXPECT_EQ(Slurp(dir / "at0.png"), Slurp(dir / "frames/frame-000001.png"));
    EXPECT_NE(Slurp(dir / "at0.png"), Slurp(dir / "at1.png"));
}

TEST(RenderCommand, HelpDescribesTheDemoAndVersionIsTheProducts)
{
    const fs::path dir = ScratchFolder();
    const RunResult help = RunRender({"--help"}, dir);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("C major"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("A minor"), std::string::npos);
    const RunResult version = RunRender({"--version"}, dir);
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "spectrine-render 0.1.0\n");
    EXPECT_TRUE(FilesIn(dir).empty()) << "neither writes a picture";
}

TEST(RenderCommand, ProgressBarOnlyOnATerminalAndForLongerInputs)
{
    const fs::path dir = ScratchFolder();
    // The demo lasts 6 s, a little longer than the 5 s below which no bar
    // is drawn; the sine 3 s.
    const std::string bar = RunOnTerminal({"-o", "p.png"}, dir);
    EXPECT_NE(bar.find("] 100%"), std::string::npos) << bar;
    EXPECT_NE(bar.find("\r["), std::string::npos) << "redrawn in place";
    WriteAudio(dir / "short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, 3 * 48000,
               [](int, int64_t n) { return Sine(kAmplitude, 440.0, 48000, n); });
    EXPECT_EQ(RunOnTerminal({"short.wav", "-o", "p.png"}, dir), "");
    EXPECT_EQ(RunOnTerminal({"--quiet", "-o", "p.png"}, dir), "");
}

TEST(RenderCommand, LongInputKeepsMemoryFlat)
{
    const fs::path dir = ScratchFolder();
    const auto tone = [](int, int64_t n) { return Sine(kAmplitude, 440.0, 44100, n); };
    WriteAudio(dir / "short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 5 * 44100, tone);
    WriteAudio(dir / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 300 * 44100, tone);
    const RunResult brief = RunRender({"short.wav", "-q", "--csv", "short.csv"}, dir);
    const RunResult longer = RunRender({"long.wav", "--csv", "long.csv"}, dir);
    ASSERT_EQ(brief.exitStatus, 0) << brief.err;
    ASSERT_EQ(longer.exitStatus, 0) << longer.err;
    EXPECT_EQ(longer.err, "") << "no progress bar into a file";
    EXPECT_EQ(ReadTable(dir / "long.csv").rows.size(), 15000u);
    RecordProperty("peak_rss_5s_kib", std::to_string(brief.maxRssKiB));
    RecordProperty("peak_rss_300s_kib", std::to_string(longer.maxRssKiB));
    std::printf("peak memory: %ld KiB for 5 s, %ld KiB for 300 s\n", brief.maxRssKiB, longer.maxRssKiB);
    // Holding the 300 s whole would take 53 MB as 32-bit samples (106 MB as
    // the analysis' doubles), and the table another 30 MB; streaming keeps
    // the difference to allocator noise. 8 MB lies far from both.
    EXPECT_LT(longer.maxRssKiB - brief.maxRssKiB, 8 * 1024);
    fs::remove(dir / "long.wav");
    fs::remove(dir / "long.csv");
}

} // namespace
