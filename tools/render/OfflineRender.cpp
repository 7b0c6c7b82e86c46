#include "tools/render/OfflineRender.h"

#include "editor/EditorLayout.h"
#include "engine/OctaveLayout.h"
#include "tools/render/AudioSource.h"
#include "tools/render/ChordReport.h"
#include "tools/render/CsvTable.h"
#include "tools/render/EditorView.h"
#include "tools/render/FrameSequence.h"
#include "tools/render/PendingFile.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/RenderError.h"
#include "tools/render/SimulatedHost.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace Render {

namespace {

// The framework's idle timer period, and so the table's row spacing.
constexpr int64_t kIdleIntervalMs = 20;
// Shorter inputs get no progress bar.
constexpr double kProgressMinimumSeconds = 5.0;

std::string Seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}

std::string FixedText(double value, int decimals)
{
    char text[48];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

bool SameFile(const std::string& a, const std::string& b)
{
    // Neither need exist yet: compare the absolute paths with "." and ".."
    // and the links of the existing part resolved, then the files.
    namespace fs = std::filesystem;
    std::error_code ea, eb;
    if (a == b || fs::weakly_canonical(fs::absolute(a, ea), ea) == fs::weakly_canonical(fs::absolute(b, eb), eb))
        return true;
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The notes the analysis cannot carry at this rate, in ascending pitch, as
// runs: "C9 to B9", "A#5, B5"; empty when every note is analysed.
std::string DarkNotes(const SimulatedHost& host)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const auto name = [](int note) { return names[note % 12] + std::to_string(note / 12 + 1); };
    // Note n (0 = C1, 107 = B9) is bin n % 12 of octave 8 - n / 12.
    const auto dark = [&](int note) { return note < 108 && !host.NoteAnalysed(8 - note / 12, note % 12); };
    std::string text;
    for (int note = 0; note < 108; ++note) {
        if (!dark(note))
            continue;
        int last = note;
        while (dark(last + 1))
            ++last;
        text += (text.empty() ? "" : ", ") + name(note);
        if (last > note)
            text += (last == note + 1 ? ", " : " to ") + name(last);
        note = last;
    }
    return text;
}

void SetParameter(iplug::IPlugBase& plugin, int index, double value)
{
    // As a host sends it: normalised, through the framework's host side, so
    // the plug-in's own parameter-change path runs.
    const iplug::IParam* param = plugin.GetParam(index);
    plugin.SetParameterFromHost(index, param->ToNormalized(value));
}

// The audio, block by block, with one block read ahead so the clock knows
// when the current one ends.
class BlockFeeder {
public:
    BlockFeeder(AudioSource& source, iplug::IPlugBase& plugin, int blockSize, int hostChannels, ProgressBar& progress)
        : mSource(source)
        , mPlugin(plugin)
        , mBlockSize(blockSize)
        , mChannels(hostChannels)
        , mRate(source.SampleRate())
        , mProgress(progress)
        , mIn(static_cast<size_t>(hostChannels) * static_cast<size_t>(blockSize))
        , mOut(mIn.size())
    {
        for (int c = 0; c < hostChannels; ++c) {
            mInPtrs[c] = mIn.data() + static_cast<size_t>(c) * static_cast<size_t>(blockSize);
            mOutPtrs[c] = mOut.data() + static_cast<size_t>(c) * static_cast<size_t>(blockSize);
        }
    }

    // Processes every block that has ended by time ms. False when the audio
    // ended before ms (every block then processed).
    bool ProcessUntil(int64_t ms)
    {
        for (;;) {
            ReadAhead();
            if (mPendingFrames == 0)
                return mProcessed * 1000 >= ms * mRate;
            if ((mProcessed + mPendingFrames) * 1000 > ms * mRate)
                return true;
            mPlugin.ProcessBuffers(mInPtrs, mChannels, mOutPtrs, mChannels, mPendingFrames);
            mProcessed += mPendingFrames;
            mPendingFrames = 0;
            mProgress.Update(mProcessed);
        }
    }

    void ProcessAll() { (void)ProcessUntil(INT64_MAX / 1000 / mRate); }

    int64_t FramesProcessed() const { return mProcessed; }
    int Rate() const { return mRate; }

private:
    void ReadAhead()
    {
        if (mPendingFrames == 0 && !mEnded) {
            mPendingFrames = mSource.ReadFrames(mInPtrs, mChannels, mBlockSize);
            mEnded = mPendingFrames == 0;
        }
    }

    AudioSource& mSource;
    iplug::IPlugBase& mPlugin;
    const int mBlockSize;
    const int mChannels;
    const int64_t mRate;
    ProgressBar& mProgress;
    std::vector<double> mIn;
    std::vector<double> mOut;
    double* mInPtrs[2] = {};
    double* mOutPtrs[2] = {};
    int mPendingFrames = 0;
    bool mEnded = false;
    int64_t mProcessed = 0;
};

// Threads for the frames' files: as asked, or one per core.
int FrameJobs(const RenderOptions& options)
{
    if (options.jobs > 0)
        return options.jobs;
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp<unsigned>(cores, 1, kMaxJobs));
}

} // namespace

void RunRender(const RenderOptions& options)
{
    // ---- input and options that depend on it
    std::unique_ptr<AudioSource> source =
        options.input.empty() ? MakeDemoSignal() : OpenAudioFile(options.input, options.block);
    const std::string inputName = source->Name();
    const int rate = source->SampleRate();
    if (options.channel >= source->Channels())
        throw RenderError("--channel " + std::to_string(options.channel) + ": " + inputName + " has only " +
                          (source->Channels() == 1 ? std::string("one channel") :
                                                     std::to_string(source->Channels()) + " channels"));
    const std::optional<int64_t> totalFrames = source->Frames();
    if (options.at && totalFrames && *options.at * rate > static_cast<double>(*totalFrames))
        throw RenderError("--at " + Seconds(*options.at) + " lies after the end of " + inputName + " (" +
                          Seconds(static_cast<double>(*totalFrames) / rate) + ")");

    // ---- outputs: checked before the analysis, published after it
    for (const std::string* other : {&options.csv, &options.lab, &options.report, &options.input})
        if (!other->empty() && SameFile(options.output, *other))
            throw RenderError("-o " + options.output + " would overwrite " + *other);
    if (!options.csv.empty() && !options.input.empty() && SameFile(options.csv, options.input))
        throw RenderError("--csv " + options.csv + " would overwrite " + options.input);
    const std::pair<const char*, const std::string*> texts[] = {{"--lab", &options.lab},
                                                                 {"--report", &options.report}};
    for (const auto& [flag, path] : texts) {
        if (path->empty())
            continue;
        for (const std::string* other : {&options.input, &options.csv})
            if (!other->empty() && SameFile(*path, *other))
                throw RenderError(std::string(flag) + " " + *path + " would overwrite " + *other);
    }
    if (!options.lab.empty() && !options.report.empty() && SameFile(options.lab, options.report))
        throw RenderError("--report " + options.report + " would overwrite " + options.lab);
    PendingFile picture(options.output);
    std::optional<CsvTable> table;
    if (!options.csv.empty())
        table.emplace(options.csv);
    std::optional<FrameSequence> frames;
    if (!options.framesDir.empty())
        frames.emplace(options.framesDir, FrameJobs(options));
    std::optional<PendingFile> labFile;
    if (!options.lab.empty())
        labFile.emplace(options.lab);
    std::optional<PendingFile> reportFile;
    if (!options.report.empty())
        reportFile.emplace(options.report);

    // ---- the plug-in, as a host sets it up
    std::unique_ptr<SimulatedHost> host = MakeSpectrineHost();
    iplug::IPlugBase& plugin = host->Plugin();
    SetParameter(plugin, tuningParamIndex, options.tuning);
    SetParameter(plugin, channelParamIndex, options.channel);
    SetParameter(plugin, magMinParamIndex, options.magMin);
    SetParameter(plugin, magMaxParamIndex, options.magMax);
    const int hostChannels = std::min(source->Channels(), 2);
    if (!plugin.LegalIO(hostChannels, hostChannels) || !plugin.SetupProcessing(rate, options.block))
        throw RenderError("the plug-in cannot be set up for " + inputName);
    plugin.SetActive(true);
    // A flush of no frames, as hosts send one: the kernels for this rate
    // and tuning are built, and with them what the analysis can carry.
    plugin.ProcessBuffers(static_cast<double* const*>(nullptr), 0, nullptr, 0, 0);
    if (const std::string dark = DarkNotes(*host); !options.quiet && !dark.empty())
        std::fprintf(stderr, "spectrine-render: at %d Hz these notes lie beyond what the rate can carry and stay dark: %s\n",
                     rate, dark.c_str());

    // The editor is open from the start, so the displays see every packet.
    EditorView editor(plugin, static_cast<float>(options.scale));
    iplug::igraphics::RasterBackend image;
    iplug::igraphics::RasterBackend frameImage;

    ProgressBar progress(!options.quiet, totalFrames.value_or(0), rate, kProgressMinimumSeconds);
    BlockFeeder feeder(*source, plugin, options.block, hostChannels, progress);
    // The estimates of the whole file, at the rate the analysis's highest
    // octave runs at.
    ChordReport musical(Cqt::computeDecimationLayout(rate, options.block).baseRate, options.tuning);

    // ---- the simulated clock
    const int jobs = host->JobCount();
    std::vector<int64_t> interval(static_cast<size_t>(jobs));
    std::vector<int64_t> due(static_cast<size_t>(jobs));
    for (int j = 0; j < jobs; ++j) {
        interval[static_cast<size_t>(j)] = std::max<int64_t>(1, host->JobIntervalMs(j));
        due[static_cast<size_t>(j)] = interval[static_cast<size_t>(j)];
    }
    int64_t idleDue = kIdleIntervalMs;
    int64_t rows = 0;

    // Pictures taken at a time show everything up to and including it.
    const bool hasAt = options.at.has_value();
    const int64_t atUs = hasAt ? std::llround(*options.at * 1e6) : 0;
    bool pictureTaken = false;
    int64_t nextFrame = 0;
    const auto frameUs = [&](int64_t n) { return n * 1000000 / options.fps; };
    // Takes every picture due strictly before timeUs (or up to and
    // including it, for the end of the input).
    const auto takePictures = [&](int64_t timeUs, bool inclusive) {
        const auto before = [&](int64_t us) { return inclusive ? us <= timeUs : us < timeUs; };
        if (hasAt && !pictureTaken && before(atUs)) {
            editor.Draw(image);
            pictureTaken = true;
        }
        if (frames)
            while (before(frameUs(nextFrame)) && (frameUs(nextFrame) < timeUs || nextFrame == 0)) {
                editor.Draw(frameImage);
                frames->Write(frameImage);
                ++nextFrame;
            }
    };

    for (;;) {
        int64_t now = idleDue;
        for (const int64_t t : due)
            now = std::min(now, t);
        if (!feeder.ProcessUntil(now))
            break;
        takePictures(now * 1000, false);
        // With only an early picture asked for, the rest need not run.
        if (pictureTaken && !table && !frames && options.lab.empty() && options.report.empty() && options.quiet)
            break;
        for (int j = 0; j < jobs; ++j)
            if (due[static_cast<size_t>(j)] == now) {
                host->RunJob(j);
                due[static_cast<size_t>(j)] += interval[static_cast<size_t>(j)];
            }
        if (idleDue == now) {
            plugin.OnIdle();
            if (table)
                table->WriteRow(now, editor.Latest());
            musical.AddRow(now, editor.Latest());
            ++rows;
            idleDue += kIdleIntervalMs;
        }
    }
    if (!pictureTaken || table || frames || !options.lab.empty() || !options.report.empty() || !options.quiet)
        feeder.ProcessAll();
    progress.Finish();

    // The end of the input, in microseconds (rounded down).
    const int64_t endFrames = feeder.FramesProcessed();
    const int64_t endUs = endFrames / rate * 1000000 + endFrames % rate * 1000000 / rate;
    if (hasAt && !pictureTaken && atUs > endUs)
        throw RenderError("--at " + Seconds(*options.at) + " lies after the end of " + inputName + " (" +
                          Seconds(static_cast<double>(endFrames) / rate) + ")");
    takePictures(endUs, true);
    if (!hasAt)
        editor.Draw(image);

    musical.Finish(static_cast<double>(endFrames) / rate);

    // ---- publish: the frames' files are all written first, so that a
    // failed one leaves nothing published.
    if (frames)
        frames->Finish();
    if (table)
        table->Finish();
    if (labFile)
        WriteText(*labFile, musical.LabText());
    if (reportFile)
        WriteText(*reportFile, musical.JsonText());
    if (!image.WritePng(picture.TemporaryPath()))
        throw RenderError("cannot write " + options.output);
    picture.Commit();
    if (table)
        table->File().Commit();
    if (frames)
        frames->Commit();
    if (labFile)
        labFile->Commit();
    if (reportFile)
        reportFile->Commit();

    if (!options.quiet) {
        const double shownAt = hasAt ? *options.at : static_cast<double>(endFrames) / rate;
        std::printf("spectrine-render: %s: %s, %d x %d, the editor at %s\n", inputName.c_str(),
                    options.output.c_str(), image.Width(), image.Height(), Seconds(shownAt).c_str());
        if (table)
            std::printf("spectrine-render: %s: %lld rows, one per %lld ms\n", options.csv.c_str(),
                        static_cast<long long>(rows), static_cast<long long>(kIdleIntervalMs));
        if (frames)
            std::printf("spectrine-render: %s: %d frames at %d per second\n", frames->Folder().c_str(),
                        frames->Count(), options.fps);
        const std::string key = musical.Key();
        const std::string tuning =
            musical.TuningHz() > 0.0 ? "A = " + FixedText(musical.TuningHz(), 1) + " Hz" : std::string("not measured");
        std::printf("spectrine-render: %s: key %s (strength %s), tuning %s (confidence %s)\n", inputName.c_str(),
                    key.empty() ? "not found" : key.c_str(), FixedText(musical.KeyStrength(), 2).c_str(),
                    tuning.c_str(), FixedText(musical.TuningConfidence(), 2).c_str());
    }
}

} // namespace Render
