// Fuzz target: an audio file of any bytes, read the way the offline
// renderer reads its input, decoded to 64-bit samples in bounded pieces,
// and the first channel analysed by the engine. Where the renderer's own
// reader is in the tree (tools/render/SndfileSource.cpp) the bytes go
// through it, as a file; otherwise through libsndfile's virtual I/O.
//
// The reader must either refuse the file with a message or describe it
// sanely; reading never returns more than was asked; the engine takes whatever the file
// holds (NaN and infinities included) without crashing, and with samples
// of moderate size it yields finite magnitudes.

#include "engine/ConstantQTransform.h"
#include "engine/ScheduleElement.h"
#include "tests/fuzz/FuzzCheck.h"

#include <sndfile.h>

#if SPECTRINE_FUZZ_RENDER_SOURCE
#include "tools/render/AudioSource.h"
#include "tools/render/RenderError.h"

#include <string>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Memory {
    const uint8_t* data;
    sf_count_t size;
    sf_count_t pos;
};

sf_count_t Length(void* user) { return static_cast<Memory*>(user)->size; }

sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    auto* m = static_cast<Memory*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->size;
    const sf_count_t target = base + offset;
    if (target < 0 || target > m->size)
        return -1;
    m->pos = target;
    return m->pos;
}

sf_count_t Read(void* ptr, sf_count_t count, void* user)
{
    auto* m = static_cast<Memory*>(user);
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, m->size - m->pos));
    if (n > 0)
        std::memcpy(ptr, m->data + m->pos, static_cast<std::size_t>(n));
    m->pos += n;
    return n;
}

sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

sf_count_t Tell(void* user) { return static_cast<Memory*>(user)->pos; }

// Longest stretch decoded per input, so a header that claims hours of audio
// costs no more than a second of it.
constexpr sf_count_t kMaxFrames = 48000;
constexpr sf_count_t kPieceFrames = 512;
// More channels than any renderer run needs; a file claiming more is refused.
constexpr int kMaxChannels = 64;

} // namespace

// Feeds the first channel to an engine laid out for rate, piece by piece
// from read (frames into `first`, returns the count); then checks the
// twelve values of every octave.
template <typename Read>
void Analyse(int rate, std::vector<double>& first, Read read)
{
    Cqt::ConstantQTransform engine;
    engine.computeBinFrequencies();
    engine.initialise(static_cast<double>(rate), static_cast<int32_t>(kPieceFrames));
    bool allFinite = true; // and moderate
    sf_count_t total = 0;
    while (total < kMaxFrames) {
        const sf_count_t got = read();
        FUZZ_CHECK(got >= 0 && got <= kPieceFrames);
        if (got == 0)
            break;
        for (sf_count_t k = 0; k < got; ++k)
            // Beyond 1e6 the filters' squares may overflow; that is not a fault.
            allFinite = allFinite && std::fabs(first[static_cast<std::size_t>(k)]) <= 1e6;
        engine.processBlock(first.data(), static_cast<int32_t>(got));
        total += got;
    }
    for (int32_t o = 0; o < 9; ++o) {
        engine.octaves()[o].compute(Cqt::ScheduleElement{0, o, 0});
        if (allFinite)
            for (int b = 0; b < 12; ++b) {
                const auto& c = engine.octaves()[o].results()[static_cast<std::size_t>(b)];
                FUZZ_CHECK(std::isfinite(c.re) && std::isfinite(c.im));
            }
    }
}

#if SPECTRINE_FUZZ_RENDER_SOURCE

// The renderer's reader, given the bytes as a file of their own.
void ThroughRenderer(const uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("fuzz-audio", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        FUZZ_CHECK(n > 0);
        done += static_cast<std::size_t>(n);
    }
    try {
        auto source = Render::OpenAudioFile("/proc/self/fd/" + std::to_string(fd), static_cast<int>(kPieceFrames));
        FUZZ_CHECK(source->SampleRate() >= 1 && source->Channels() >= 1);
        if (const auto frames = source->Frames())
            FUZZ_CHECK(*frames >= 0);
        std::vector<double> first(static_cast<std::size_t>(kPieceFrames) + 1);
        std::vector<double> second(static_cast<std::size_t>(kPieceFrames) + 1);
        const double sentinel = -12345.678;
        const int wanted = std::min(source->Channels(), 2);
        Analyse(source->SampleRate(), first, [&] {
            first.back() = second.back() = sentinel;
            double* channels[2] = {first.data(), second.data()};
            const int got = source->ReadFrames(channels, wanted, static_cast<int>(kPieceFrames));
            FUZZ_CHECK(first.back() == sentinel && second.back() == sentinel);
            return static_cast<sf_count_t>(got);
        });
    } catch (const Render::RenderError& error) {
        // Refused, with a message that says why.
        FUZZ_CHECK(error.what()[0] != '\0');
    }
    close(fd);
}

#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
#if SPECTRINE_FUZZ_RENDER_SOURCE
    ThroughRenderer(data, size);
#endif
    Memory memory{data, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (file == nullptr) {
        // Refused: there must be a reason to show.
        FUZZ_CHECK(sf_strerror(nullptr) != nullptr);
        return 0;
    }
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < 1 || info.frames < 0) {
        sf_close(file);
        return 0;
    }

    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<double> interleaved(static_cast<std::size_t>(kPieceFrames) * channels + 1, 0.0);
    std::vector<double> first(static_cast<std::size_t>(kPieceFrames));
    const double sentinel = -12345.678;
    Analyse(info.samplerate, first, [&] {
        interleaved.back() = sentinel;
        const sf_count_t got = sf_readf_double(file, interleaved.data(), kPieceFrames);
        // Nothing written past the frames asked for.
        FUZZ_CHECK(interleaved.back() == sentinel);
        for (sf_count_t k = 0; k >= 0 && k < got && k < kPieceFrames; ++k)
            first[static_cast<std::size_t>(k)] = interleaved[static_cast<std::size_t>(k) * channels];
        return got;
    });
    sf_close(file);
    return 0;
}
