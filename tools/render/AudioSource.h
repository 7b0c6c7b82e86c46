#pragma once
// Where the renderer's audio comes from: a file read through libsndfile or
// the built-in demo signal. Both are read front to back in blocks, so memory
// stays the same whatever the length.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Render {

class AudioSource {
public:
    virtual ~AudioSource() = default;

    // Frames per second, at least 1.
    virtual int SampleRate() const = 0;
    // Channels the source holds, at least 1.
    virtual int Channels() const = 0;
    // Total frames, when the source can tell in advance.
    virtual std::optional<int64_t> Frames() const = 0;
    // What to call the source in messages.
    virtual std::string Name() const = 0;

    // Reads up to count frames, de-interleaved: channel c goes to
    // channels[c] for c < nChannels (nChannels at most Channels()). Returns
    // the frames read; fewer than count only at the end. Throws RenderError
    // when the source cannot be read.
    virtual int ReadFrames(double* const* channels, int nChannels, int count) = 0;
};

// Opens a file for reading; throws RenderError naming the problem (missing,
// unreadable, a format libsndfile refuses). maxBlock is the most frames one
// ReadFrames call will ask for.
std::unique_ptr<AudioSource> OpenAudioFile(const std::string& path, int maxBlock);

// The built-in demo: a piano-like C major chord, then A minor.
std::unique_ptr<AudioSource> MakeDemoSignal();

} // namespace Render
