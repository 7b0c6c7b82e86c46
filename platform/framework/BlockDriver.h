#pragma once
// Turns the host's blocks into the plug-in's: the same sample type both ways
// (32-bit blocks go to the float renderer, 64-bit ones to the double one),
// one pointer per channel up to the widest channel configuration, channels
// the host did not connect pointing at scratch storage (inputs zeroed), and
// a host block longer than the block size processed in pieces of at most
// that size. While not ready (before set-up and activation, while bypassed)
// inputs are copied to outputs and the renderer is not called.
//
// Threads: Prepare and SetReady on the set-up thread; Process on the audio
// thread, where it never locks and never allocates.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

namespace iplug {

class BlockDriver {
public:
    // Set-up thread: the widest input and output configuration.
    BlockDriver(int maxInputs, int maxOutputs);
    BlockDriver(const BlockDriver&) = delete;
    BlockDriver& operator=(const BlockDriver&) = delete;

    // Set-up thread, only while not ready: sizes the scratch storage for
    // blocks of at most blockSize (at least 1) samples.
    void Prepare(int blockSize);
    // Set-up thread. Not ready waits for a block in progress first.
    void SetReady(bool ready) noexcept;

    // Any thread: channels of the last block with audio that the host gave
    // a buffer (a channel without one reads zeros or writes to scratch).
    int NInputsConnected() const noexcept { return mNInConnected.load(std::memory_order_relaxed); }
    int NOutputsConnected() const noexcept { return mNOutConnected.load(std::memory_order_relaxed); }

    // Audio thread, never blocks. Channel pointer arrays hold nInputs and
    // nOutputs entries (either may be null, so may single channels); nFrames
    // must be 0 or more. render(Sample** inputs, Sample** outputs, int n) is
    // called for each piece when ready and not bypassed. Nothing outside the
    // given buffers is touched.
    template <typename Sample, typename Renderer>
    void Process(Sample* const* inputs, int nInputs, Sample* const* outputs, int nOutputs, int nFrames,
                 bool bypassed, Renderer&& render) noexcept;

    // Audio thread, inside a 32-bit render: the float block converted to
    // doubles in the scratch storage, rendered by render(double** inputs,
    // double** outputs, int n), and converted back.
    template <typename Renderer>
    void RenderFloatsAsDoubles(float** inputs, float** outputs, int nFrames, Renderer&& render) noexcept;

private:
    template <typename Sample, typename Renderer>
    void Render(Sample* const* inputs, int nInputs, Sample* const* outputs, int nOutputs, int nFrames,
                Renderer& render) noexcept;
    void WaitForBlocksInProgress() const noexcept;

    // The one of a pair of per-channel pointer lists that holds Sample pointers.
    template <typename Sample>
    static std::vector<Sample*>& OfSampleType(std::vector<double*>& doubles, std::vector<float*>& floats) noexcept
    {
        if constexpr (std::is_same_v<Sample, double>)
            return doubles;
        else
            return floats;
    }
    // Channels the host gave a buffer, among those the plug-in has.
    template <typename Sample>
    static int ConnectedChannels(Sample* const* channels, int count, int limit) noexcept
    {
        const int n = std::min(count, limit);
        int connected = 0;
        for (int c = 0; c < n; ++c)
            connected += channels[c] != nullptr ? 1 : 0;
        return connected;
    }

    const int mMaxNIn;
    const int mMaxNOut;
    // Written by Prepare while no block runs; read by the audio thread after
    // it saw mReady true.
    int mBlockSize = 1;

    // Written by the audio thread, read anywhere: relaxed, single values.
    std::atomic<int> mNInConnected{0};
    std::atomic<int> mNOutConnected{0};

    // mReady says that the scratch storage and block size may be used; the
    // audio thread counts itself in mBlocksInProgress before reading it. Both
    // are sequentially consistent so that set-up, after clearing mReady, sees
    // any block that could still have read it as true (and waits for it).
    std::atomic<bool> mReady{false};
    std::atomic<int> mBlocksInProgress{0};

    // Sized by Prepare; used by the audio thread while mReady.
    std::vector<double> mScratch;
    std::vector<double*> mInScratch;
    std::vector<double*> mOutScratch;
    std::vector<double*> mInPtrs;
    std::vector<double*> mOutPtrs;
    // The same for 32-bit blocks.
    std::vector<float> mFloatScratch;
    std::vector<float*> mFloatInScratch;
    std::vector<float*> mFloatOutScratch;
    std::vector<float*> mFloatInPtrs;
    std::vector<float*> mFloatOutPtrs;
};

template <typename Sample, typename Renderer>
void BlockDriver::Process(Sample* const* inputs, int nInputs, Sample* const* outputs, int nOutputs, int nFrames,
                          bool bypassed, Renderer&& render) noexcept
{
    if (nFrames < 0)
        return;
    if (inputs == nullptr || nInputs < 0)
        nInputs = 0;
    if (outputs == nullptr || nOutputs < 0)
        nOutputs = 0;

    mBlocksInProgress.fetch_add(1, std::memory_order_seq_cst);
    const bool ready = mReady.load(std::memory_order_seq_cst);
    // A parameter flush (no frames) may come without buffers; it must not
    // make the plug-in believe its channels went away.
    if (nFrames > 0) {
        mNInConnected.store(ConnectedChannels(inputs, nInputs, mMaxNIn), std::memory_order_relaxed);
        mNOutConnected.store(ConnectedChannels(outputs, nOutputs, mMaxNOut), std::memory_order_relaxed);
    }

    if (ready && !bypassed) {
        Render(inputs, nInputs, outputs, nOutputs, nFrames, render);
    } else {
        const size_t n = static_cast<size_t>(nFrames);
        for (int c = 0; c < nOutputs; ++c) {
            Sample* out = outputs[c];
            if (out == nullptr || n == 0)
                continue;
            const Sample* in = c < nInputs ? inputs[c] : nullptr;
            if (in == nullptr)
                std::fill_n(out, n, Sample(0));
            else if (in != out)
                std::memmove(out, in, sizeof(Sample) * n);
        }
    }
    mBlocksInProgress.fetch_sub(1, std::memory_order_release);
}

template <typename Sample, typename Renderer>
void BlockDriver::Render(Sample* const* inputs, int nInputs, Sample* const* outputs, int nOutputs, int nFrames,
                         Renderer& render) noexcept
{
    std::vector<Sample*>& inPtrs = OfSampleType<Sample>(mInPtrs, mFloatInPtrs);
    std::vector<Sample*>& outPtrs = OfSampleType<Sample>(mOutPtrs, mFloatOutPtrs);
    const std::vector<Sample*>& inScratch = OfSampleType<Sample>(mInScratch, mFloatInScratch);
    const std::vector<Sample*>& outScratch = OfSampleType<Sample>(mOutScratch, mFloatOutScratch);

    // The host's buffer of a channel, or null where it gave none. With no
    // frames the host's pointers may be missing altogether: scratch only.
    auto hostInput = [&](int c) { return nFrames > 0 && c < nInputs ? inputs[c] : nullptr; };
    auto hostOutput = [&](int c) { return nFrames > 0 && c < nOutputs ? outputs[c] : nullptr; };

    int offset = 0;
    do {
        const int length = std::min(mBlockSize, nFrames - offset);
        const size_t n = static_cast<size_t>(length);
        for (int c = 0; c < mMaxNIn; ++c) {
            Sample* scratch = inScratch[static_cast<size_t>(c)];
            Sample*& ptr = inPtrs[static_cast<size_t>(c)];
            if (Sample* host = hostInput(c)) {
                ptr = host + offset;
            } else {
                std::fill_n(scratch, n, Sample(0));
                ptr = scratch;
            }
        }
        for (int c = 0; c < mMaxNOut; ++c) {
            Sample* host = hostOutput(c);
            outPtrs[static_cast<size_t>(c)] = host != nullptr ? host + offset : outScratch[static_cast<size_t>(c)];
        }
        render(inPtrs.data(), outPtrs.data(), length);
        offset += length;
    } while (offset < nFrames);

    // Host channels beyond the widest configuration are silent.
    for (int c = mMaxNOut; c < nOutputs; ++c)
        if (outputs[c] != nullptr)
            std::fill_n(outputs[c], static_cast<size_t>(nFrames), Sample(0));
}

template <typename Renderer>
void BlockDriver::RenderFloatsAsDoubles(float** inputs, float** outputs, int nFrames, Renderer&& render) noexcept
{
    const size_t n = static_cast<size_t>(std::max(0, nFrames));
    for (int c = 0; c < mMaxNIn; ++c) {
        double* converted = mInScratch[static_cast<size_t>(c)];
        std::copy_n(inputs[c], n, converted);
        mInPtrs[static_cast<size_t>(c)] = converted;
    }
    for (int c = 0; c < mMaxNOut; ++c)
        mOutPtrs[static_cast<size_t>(c)] = mOutScratch[static_cast<size_t>(c)];
    render(mInPtrs.data(), mOutPtrs.data(), nFrames);
    for (int c = 0; c < mMaxNOut; ++c) {
        const double* rendered = mOutScratch[static_cast<size_t>(c)];
        for (size_t k = 0; k < n; ++k)
            outputs[c][k] = static_cast<float>(rendered[k]);
    }
}

} // namespace iplug
