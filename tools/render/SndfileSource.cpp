// Audio files through libsndfile, streamed in blocks.

#include "tools/render/AudioSource.h"
#include "tools/render/RenderError.h"

#include <sndfile.h>

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Render {

namespace {

// Owns the open libsndfile handle from construction to destruction. The buffer for interleaved
// samples is allocated once, for maxBlock frames, and every read goes through it.
class SndfileSource final : public AudioSource {
public:
    SndfileSource(SNDFILE* file, const SF_INFO& info, std::string path, int maxBlock)
        : mFile(file)
        , mInfo(info)
        , mPath(std::move(path))
        , mInterleaved(static_cast<size_t>(maxBlock) * static_cast<size_t>(info.channels))
    {
    }
    ~SndfileSource() override { sf_close(mFile); }

    int SampleRate() const override { return mInfo.samplerate; }
    int Channels() const override { return mInfo.channels; }
    std::optional<int64_t> Frames() const override
    {
        // Streams (a pipe) report the largest count they can.
        if (mInfo.frames < 0 || mInfo.frames >= std::numeric_limits<sf_count_t>::max() / 2)
            return std::nullopt;
        return static_cast<int64_t>(mInfo.frames);
    }
    std::string Name() const override { return mPath; }

    // Returns the frames delivered, which may be fewer than count: a request is cut to the buffer,
    // so with maxBlock 512 a call for 2000 yields at most 512. nChannels must not exceed
    // Channels(); with fewer, the file's remaining channels are dropped.
    int ReadFrames(double* const* channels, int nChannels, int count) override
    {
        const size_t width = static_cast<size_t>(mInfo.channels);
        count = std::min<int>(count, static_cast<int>(mInterleaved.size() / width));
        const sf_count_t got = sf_readf_double(mFile, mInterleaved.data(), count);
        // A short read without an error is the end of the input and is passed on as a smaller
        // count, 0 once nothing is left.
        if (got < count && sf_error(mFile) != SF_ERR_NO_ERROR)
            throw RenderError("cannot read " + mPath + ": " + sf_strerror(mFile));
        // Splits the frames by channel: in stereo, frame 3 of channel 1 comes from index 3 * 2 + 1
        // = 7.
        for (sf_count_t k = 0; k < got; ++k)
            for (int c = 0; c < nChannels; ++c)
                channels[c][k] = mInterleaved[static_cast<size_t>(k) * width + static_cast<size_t>(c)];
        return static_cast<int>(got);
    }

private:
    SNDFILE* mFile;
    SF_INFO mInfo;
    std::string mPath;
    std::vector<double> mInterleaved;
};

} // namespace

// For "-" a duplicate of standard input is opened, so closing the source leaves the process's own
// descriptor open.
std::unique_ptr<AudioSource> OpenAudioFile(const std::string& path, int maxBlock)
{
    // Opened here, so that a missing, unreadable or folder input gets the
    // system's words rather than libsndfile's.
    const int fd = path == "-" ? dup(STDIN_FILENO) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw RenderError("cannot open " + path + ": " + std::strerror(errno));
    // Opening a directory read-only succeeds, so it has to be detected separately.
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        // libsndfile has not taken over the descriptor yet.
        close(fd);
        throw RenderError("cannot open " + path + ": it is a directory");
    }
    SF_INFO info{};
    // libsndfile closes the descriptor, also when it refuses the file.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (file == nullptr) {
        // With no handle to ask, a null one gives the error of the failed open. Trailing full
        // stops and newlines go, so that the message stays on one line.
        std::string why = sf_strerror(nullptr);
        while (!why.empty() && (why.back() == '.' || why.back() == '\n'))
            why.pop_back();
        throw RenderError("cannot read " + path + " as audio: " + why);
    }
    // ReadFrames divides by the channel count, so zero must not get past here.
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(file);
        throw RenderError("cannot read " + path + " as audio: no channels or no sample rate");
    }
    // Integer formats are read scaled to -1 .. 1, and so are floats as stored.
    return std::make_unique<SndfileSource>(file, info, path, maxBlock);
}

} // namespace Render
