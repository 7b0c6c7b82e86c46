#include "tools/render/OfflineRender.h"

#include "editor/EditorLayout.h"
#include "tools/render/AudioSource.h"
#include "tools/render/CsvTable.h"
#include "tools/render/EditorView.h"
#include "tools/render/FrameSequence.h"
#include "tools/render/PendingFile.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/RenderError.h"
#include "tools/render/SimulatedHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>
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

// Rates the engine's octave layout takes as they are: 44100 or 48000 Hz
// times a power of two. Returns that power (1 at the base rates), or 0 for
// other rates, which are analysed as if they were the family's base rate.
int64_t BaseRateFactor(int rate)
{
    for (const int base : {44100, 48000})
        for (int64_t factor = 1; base * factor <= rate; factor *= 2)
            if (base * factor == rate)
                return factor;
    return 0;
}

void SetParameter(iplug::IPlugVST3& plugin, int index, double value)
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
    BlockFeeder(AudioSource& source, iplug::IPlugVST3& plugin, int blockSize, int hostChannels, ProgressBar& progress)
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
    iplug::IPlugVST3& mPlugin;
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
    for (const std::string* other : {&options.csv, &options.input})
        if (!other->empty() && SameFile(options.output, *other))
            throw RenderError("-o " + options.output + " would overwrite " + *other);
    if (!options.csv.empty() && !options.input.empty() && SameFile(options.csv, options.input))
        throw RenderError("--csv " + options.csv + " would overwrite " + options.input);
    PendingFile picture(options.output);
    std::optional<CsvTable> table;
    if (!options.csv.empty())
        table.emplace(options.csv);
    std::optional<FrameSequence> frames;
    if (!options.framesDir.empty())
        frames.emplace(options.framesDir);

    const int64_t factor = BaseRateFactor(rate);
    if (!options.quiet && factor == 0)
        std::fprintf(stderr,
                     "spectrine-render: warning: %s runs at %d Hz; the analysis is laid out for 44100 or 48000 Hz "
                     "times a power of two, and pitches at other rates are shown shifted\n",
                     inputName.c_str(), rate);

    // ---- the plug-in, as a host sets it up
    std::unique_ptr<SimulatedHost> host = MakeSpectrineHost();
    iplug::IPlugVST3& plugin = host->Plugin();
    SetParameter(plugin, tuningParamIndex, options.tuning);
    SetParameter(plugin, channelParamIndex, options.channel);
    SetParameter(plugin, magMinParamIndex, options.magMin);
    SetParameter(plugin, magMaxParamIndex, options.magMax);
    const int hostChannels = std::min(source->Channels(), 2);
    if (!plugin.LegalIO(hostChannels, hostChannels) || !plugin.SetupProcessing(rate, options.block))
        throw RenderError("the plug-in cannot be set up for " + inputName);
    plugin.SetActive(true);

    // The editor is open from the start, so the displays see every packet.
    EditorView editor(plugin, static_cast<float>(options.scale));
    iplug::igraphics::RasterBackend image;
    iplug::igraphics::RasterBackend frameImage;

    ProgressBar progress(!options.quiet, totalFrames.value_or(0), rate, kProgressMinimumSeconds);
    BlockFeeder feeder(*source, plugin, options.block, hostChannels, progress);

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
        if (pictureTaken && !table && !frames)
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
            ++rows;
            idleDue += kIdleIntervalMs;
        }
    }
    if (!pictureTaken || table || frames)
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

    // ---- publish
    if (table)
        table->Finish();
    if (!image.WritePng(picture.TemporaryPath()))
        throw RenderError("cannot write " + options.output);
    picture.Commit();
    if (table)
        table->File().Commit();
    if (frames)
        frames->Commit();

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
    }
}

} // namespace Render
