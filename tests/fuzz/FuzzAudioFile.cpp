// Fuzz target: an audio file of any bytes, read through libsndfile's virtual
// I/O the way the offline renderer reads its input, decoded to 64-bit
// samples in bounded pieces, and the first channel analysed by the engine.
//
// libsndfile must either refuse the file or describe it sanely; reading
// never returns more than was asked; the engine takes whatever the file
// holds (NaN and infinities included) without crashing, and with samples
// of moderate size it yields finite magnitudes.

#include "engine/ConstantQTransform.h"
#include "engine/ScheduleElement.h"
#include "tests/fuzz/FuzzCheck.h"

#include <sndfile.h>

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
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

    Cqt::ConstantQTransform engine;
    engine.computeBinFrequencies();
    engine.initialise(static_cast<double>(info.samplerate), static_cast<int32_t>(kPieceFrames));

    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<double> interleaved(static_cast<std::size_t>(kPieceFrames) * channels + 1, 0.0);
    std::vector<double> first(static_cast<std::size_t>(kPieceFrames));
    const double sentinel = -12345.678;
    bool allFinite = true; // and moderate
    sf_count_t total = 0;
    while (total < kMaxFrames) {
        interleaved.back() = sentinel;
        const sf_count_t got = sf_readf_double(file, interleaved.data(), kPieceFrames);
        FUZZ_CHECK(got >= 0 && got <= kPieceFrames);
        // Nothing written past the frames asked for.
        FUZZ_CHECK(interleaved.back() == sentinel);
        if (got == 0)
            break;
        for (sf_count_t k = 0; k < got; ++k) {
            first[static_cast<std::size_t>(k)] = interleaved[static_cast<std::size_t>(k) * channels];
            // Beyond 1e6 the filters' squares may overflow; that is not a fault.
            allFinite = allFinite && std::fabs(first[static_cast<std::size_t>(k)]) <= 1e6;
        }
        engine.processBlock(first.data(), static_cast<int32_t>(got));
        total += got;
    }
    sf_close(file);

    for (int32_t o = 0; o < 9; ++o) {
        engine.octaves[o].compute(Cqt::ScheduleElement{0, o, 0});
        if (allFinite)
            for (int b = 0; b < 12; ++b) {
                const auto& c = engine.octaves[o].results[static_cast<std::size_t>(b)];
                FUZZ_CHECK(std::isfinite(c.re) && std::isfinite(c.im));
            }
    }
    return 0;
}
