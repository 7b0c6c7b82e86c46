#include "platform/framework/IPlugBase.h"

#include "platform/framework/IControlMessageReceiver.h"
#include "platform/framework/IHostCallbacks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <type_traits>

namespace iplug {

namespace {

// The one of a pair of per-channel pointer lists that holds Sample pointers.
template <typename Sample>
std::vector<Sample*>& OfSampleType(std::vector<double*>& doubles, std::vector<float*>& floats) noexcept
{
    if constexpr (std::is_same_v<Sample, double>)
        return doubles;
    else
        return floats;
}

std::vector<IPlugBase::IOConfig> ParseChannelIO(const char* text)
{
    std::vector<IPlugBase::IOConfig> configs;
    std::istringstream words(text != nullptr ? text : "");
    std::string word;
    while (words >> word) {
        const size_t dash = word.find('-');
        if (dash == std::string::npos || dash == 0 || dash + 1 == word.size() ||
            word.find_first_not_of("0123456789-") != std::string::npos ||
            word.find('-', dash + 1) != std::string::npos || word.size() > 9)
            throw std::invalid_argument("channel configuration: " + word);
        configs.push_back({std::stoi(word.substr(0, dash)), std::stoi(word.substr(dash + 1))});
    }
    if (configs.empty())
        throw std::invalid_argument("no channel configuration");
    return configs;
}

// Channels the host gave a buffer, among those the plug-in has.
template <typename Sample>
int ConnectedChannels(Sample* const* channels, int count, int limit) noexcept
{
    const int n = std::min(count, limit);
    int connected = 0;
    for (int c = 0; c < n; ++c)
        connected += channels[c] != nullptr ? 1 : 0;
    return connected;
}

} // namespace

IPlugBase::IPlugBase(const Config& config)
    : mConfig(config)
    , mNParams(std::max(0, config.nParams))
    , mParams(std::make_unique<IParam[]>(static_cast<size_t>(mNParams)))
    , mIOConfigs(ParseChannelIO(config.channelIOStr))
    , mUiThread(std::this_thread::get_id())
    , mEdits(static_cast<size_t>(mNParams))
    , mEditsToSend(static_cast<size_t>(mNParams))
{
    for (const IOConfig& io : mIOConfigs) {
        mMaxNIn = std::max(mMaxNIn, io.nIn);
        mMaxNOut = std::max(mMaxNOut, io.nOut);
    }
    mInScratch.assign(static_cast<size_t>(mMaxNIn), nullptr);
    mOutScratch.assign(static_cast<size_t>(mMaxNOut), nullptr);
    mInPtrs.assign(static_cast<size_t>(mMaxNIn), nullptr);
    mOutPtrs.assign(static_cast<size_t>(mMaxNOut), nullptr);
    mFloatInScratch.assign(static_cast<size_t>(mMaxNIn), nullptr);
    mFloatOutScratch.assign(static_cast<size_t>(mMaxNOut), nullptr);
    mFloatInPtrs.assign(static_cast<size_t>(mMaxNIn), nullptr);
    mFloatOutPtrs.assign(static_cast<size_t>(mMaxNOut), nullptr);
}

IPlugBase::~IPlugBase() = default;

IParam* IPlugBase::GetParam(int idx) noexcept
{
    return idx >= 0 && idx < mNParams ? &mParams[static_cast<size_t>(idx)] : nullptr;
}

const IParam* IPlugBase::GetParam(int idx) const noexcept
{
    return idx >= 0 && idx < mNParams ? &mParams[static_cast<size_t>(idx)] : nullptr;
}

bool IPlugBase::LegalIO(int nIn, int nOut) const noexcept
{
    return std::any_of(mIOConfigs.begin(), mIOConfigs.end(),
                       [&](const IOConfig& io) { return io.nIn == nIn && io.nOut == nOut; });
}

void IPlugBase::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
    for (int c = 0; c < mMaxNOut; ++c) {
        if (c < mMaxNIn)
            std::memmove(outputs[c], inputs[c], sizeof(double) * static_cast<size_t>(nFrames));
        else
            std::fill_n(outputs[c], nFrames, 0.0);
    }
}

void IPlugBase::ProcessFloatBlock(float** inputs, float** outputs, int nFrames)
{
    const size_t n = static_cast<size_t>(std::max(0, nFrames));
    for (int c = 0; c < mMaxNIn; ++c) {
        double* converted = mInScratch[static_cast<size_t>(c)];
        std::copy_n(inputs[c], n, converted);
        mInPtrs[static_cast<size_t>(c)] = converted;
    }
    for (int c = 0; c < mMaxNOut; ++c)
        mOutPtrs[static_cast<size_t>(c)] = mOutScratch[static_cast<size_t>(c)];
    ProcessBlock(mInPtrs.data(), mOutPtrs.data(), nFrames);
    for (int c = 0; c < mMaxNOut; ++c) {
        const double* rendered = mOutScratch[static_cast<size_t>(c)];
        for (size_t k = 0; k < n; ++k)
            outputs[c][k] = static_cast<float>(rendered[k]);
    }
}

// ---------------------------------------------------------------------------
// Messages and host notifications

bool IPlugBase::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data)
{
    if (dataSize < 0 || (dataSize > 0 && data == nullptr))
        return false;
    std::lock_guard lock(mReceiverMutex);
    if (mReceiver == nullptr)
        return false;
    mReceiver->OnMessageFromDelegate(ctrlTag, msgTag, dataSize, data);
    return true;
}

void IPlugBase::AttachControlMessageReceiver(IControlMessageReceiver* receiver)
{
    std::lock_guard lock(mReceiverMutex);
    mReceiver = receiver;
}

void IPlugBase::DetachControlMessageReceiver(IControlMessageReceiver* receiver)
{
    std::lock_guard lock(mReceiverMutex);
    if (mReceiver == receiver)
        mReceiver = nullptr;
}

void IPlugBase::InformHostOfParameterDetailsChange()
{
    if (mHost.load(std::memory_order_acquire) == nullptr)
        return;
    mPending.fetch_or(kPendingDetails, std::memory_order_release);
    if (MayCallHostNow())
        DeliverPendingHostCalls();
}

void IPlugBase::SetDirty(bool dirty)
{
    if (mHost.load(std::memory_order_acquire) == nullptr)
        return;
    // The flag and its value change together: the last value set wins.
    uint32_t bits = mPending.load(std::memory_order_relaxed);
    uint32_t next = 0;
    do {
        next = (bits | kPendingDirty) & ~uint32_t(kPendingDirtyValue);
        if (dirty)
            next |= kPendingDirtyValue;
    } while (!mPending.compare_exchange_weak(bits, next, std::memory_order_release, std::memory_order_relaxed));
    if (MayCallHostNow())
        DeliverPendingHostCalls();
}

void IPlugBase::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
    if (mHost.load(std::memory_order_acquire) == nullptr || GetParam(paramIdx) == nullptr)
        return;
    RecordEdit(paramIdx, EditStep::Begin, 0.0);
    if (MayCallHostNow())
        DeliverPendingHostCalls();
}

void IPlugBase::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
    IParam* param = GetParam(paramIdx);
    if (param == nullptr)
        return;
    param->SetNormalized(normalizedValue);
    OnParamChange(paramIdx);
    if (mHost.load(std::memory_order_acquire) == nullptr)
        return;
    RecordEdit(paramIdx, EditStep::Perform, param->GetNormalized());
    if (MayCallHostNow())
        DeliverPendingHostCalls();
}

void IPlugBase::EndInformHostOfParamChangeFromUI(int paramIdx)
{
    if (mHost.load(std::memory_order_acquire) == nullptr || GetParam(paramIdx) == nullptr)
        return;
    RecordEdit(paramIdx, EditStep::End, 0.0);
    if (MayCallHostNow())
        DeliverPendingHostCalls();
}

void IPlugBase::RecordEdit(int paramIdx, EditStep step, double normalizedValue)
{
    {
        std::lock_guard lock(mEditMutex);
        PendingEdit& edit = mEdits[static_cast<size_t>(paramIdx)];
        switch (step) {
        case EditStep::Begin:
            edit.begun = true;
            edit.openInEditor = true;
            break;
        case EditStep::Perform:
            edit.hasValue = true;
            edit.value = normalizedValue;
            break;
        case EditStep::End:
            edit.ended = true;
            edit.openInEditor = false;
            break;
        }
    }
    mPending.fetch_or(kPendingEdits, std::memory_order_release);
}

void IPlugBase::DeliverPendingHostCalls() noexcept
{
    if (mPending.load(std::memory_order_relaxed) == 0 || !IsHostUiThread())
        return;
    // acquire: pairs with the release below, so one delivery's writes to the
    // send list are seen by the next.
    if (mDelivering.exchange(true, std::memory_order_acquire))
        return;
    IHostCallbacks* host = mHost.load(std::memory_order_acquire);
    // acquire: pairs with the recorders' release.
    const uint32_t taken = mPending.exchange(0, std::memory_order_acquire);
    if (host != nullptr && (taken & kPendingEdits) != 0) {
        {
            // What the host is to hear: recorded gestures of a parameter
            // become one, opened where the host has none open and closed
            // once the editor has closed it too.
            std::lock_guard lock(mEditMutex);
            for (size_t i = 0; i < mEdits.size(); ++i) {
                PendingEdit& edit = mEdits[i];
                PendingEdit& send = mEditsToSend[i];
                send = PendingEdit{};
                send.begun = edit.begun && !edit.openAtHost;
                if (send.begun)
                    edit.openAtHost = true;
                send.hasValue = edit.hasValue;
                send.value = edit.value;
                send.ended = edit.ended && edit.openAtHost && !edit.openInEditor;
                if (send.ended)
                    edit.openAtHost = false;
                edit.begun = edit.ended = edit.hasValue = false;
            }
        }
        // Outside the lock: the host may answer with calls of its own.
        for (size_t i = 0; i < mEditsToSend.size(); ++i) {
            const PendingEdit& send = mEditsToSend[i];
            const int idx = static_cast<int>(i);
            if (send.begun)
                host->BeginEdit(idx);
            if (send.hasValue)
                host->PerformEdit(idx, send.value);
            if (send.ended)
                host->EndEdit(idx);
        }
    }
    if (host != nullptr && (taken & kPendingDetails) != 0)
        host->ParameterDetailsChanged();
    if (host != nullptr && (taken & kPendingDirty) != 0)
        host->SetDirty((taken & kPendingDirtyValue) != 0);
    mDelivering.store(false, std::memory_order_release);
}

IPlugBase::HostUiCall::HostUiCall(IPlugBase& plugin) noexcept
    : mPlugin(plugin)
    , mOnUiThread(plugin.IsHostUiThread())
{
    if (!mOnUiThread)
        return;
    mPlugin.DeliverPendingHostCalls();
    mPlugin.mHeld.fetch_add(1, std::memory_order_relaxed);
}

IPlugBase::HostUiCall::~HostUiCall()
{
    if (!mOnUiThread)
        return;
    // The outermost scope makes what its call recorded.
    if (mPlugin.mHeld.fetch_sub(1, std::memory_order_relaxed) == 1)
        mPlugin.DeliverPendingHostCalls();
}

// ---------------------------------------------------------------------------
// State

void IPlugBase::SerializeParams(IByteChunk& chunk) const
{
    for (int i = 0; i < mNParams; ++i)
        chunk.PutDouble(mParams[static_cast<size_t>(i)].Value());
    chunk.PutInt32(GetBypassed() ? 1 : 0);
}

int IPlugBase::UnserializeParams(const IByteChunk& chunk, int startPos)
{
    int pos = std::max(0, startPos);
    bool whole = true;
    for (int i = 0; i < mNParams && whole; ++i) {
        double value = 0.0;
        const int next = chunk.GetDouble(value, pos);
        whole = next >= 0;
        mParams[static_cast<size_t>(i)].Set(whole ? value : 0.0);
        if (whole)
            pos = next;
    }
    if (whole) {
        int32_t bypass = 0;
        const int next = chunk.GetInt32(bypass, pos);
        if (next >= 0)
            pos = next;
        SetBypassed(next >= 0 && bypass != 0);
    }
    OnParamReset();
    return pos;
}

void IPlugBase::OnParamReset()
{
    for (int i = 0; i < mNParams; ++i)
        OnParamChange(i);
}

void IPlugBase::SetParameterFromHost(int paramIdx, double normalizedValue)
{
    IParam* param = GetParam(paramIdx);
    if (param == nullptr)
        return;
    param->SetNormalized(normalizedValue);
    OnParamChange(paramIdx);
}

// ---------------------------------------------------------------------------
// Set-up

bool IPlugBase::SetupProcessing(double sampleRate, int maxBlockSize)
{
    if (mActive || !std::isfinite(sampleRate) || sampleRate <= 0.0 || maxBlockSize < 1)
        return false;
    mReady.store(false, std::memory_order_seq_cst);
    WaitForBlocksInProgress();
    mSetUp = false;

    const int blockSize = std::min(maxBlockSize, kMaxBlockSize);
    const size_t stride = static_cast<size_t>(blockSize);
    mScratch.assign(stride * static_cast<size_t>(mMaxNIn + mMaxNOut), 0.0);
    for (int c = 0; c < mMaxNIn; ++c)
        mInScratch[static_cast<size_t>(c)] = mScratch.data() + stride * static_cast<size_t>(c);
    for (int c = 0; c < mMaxNOut; ++c)
        mOutScratch[static_cast<size_t>(c)] = mScratch.data() + stride * static_cast<size_t>(mMaxNIn + c);
    mFloatScratch.assign(stride * static_cast<size_t>(mMaxNIn + mMaxNOut), 0.0f);
    for (int c = 0; c < mMaxNIn; ++c)
        mFloatInScratch[static_cast<size_t>(c)] = mFloatScratch.data() + stride * static_cast<size_t>(c);
    for (int c = 0; c < mMaxNOut; ++c)
        mFloatOutScratch[static_cast<size_t>(c)] =
            mFloatScratch.data() + stride * static_cast<size_t>(mMaxNIn + c);
    mSampleRate.store(sampleRate, std::memory_order_relaxed);
    mBlockSize.store(blockSize, std::memory_order_relaxed);

    OnReset();
    mSetUp = true;
    return true;
}

void IPlugBase::SetActive(bool active)
{
    if (active) {
        mActive = true;
        mReady.store(mSetUp, std::memory_order_seq_cst);
        return;
    }
    if (!mActive)
        return;
    mReady.store(false, std::memory_order_seq_cst);
    WaitForBlocksInProgress();
    mActive = false;
    OnReset();
}

void IPlugBase::WaitForBlocksInProgress() const noexcept
{
    // Only a host that processes while it sets up gets here with a block in
    // progress; a block is short, so yielding is enough.
    while (mBlocksInProgress.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

// ---------------------------------------------------------------------------
// Blocks

void IPlugBase::ProcessBuffers(float* const* inputs, int nInputs, float* const* outputs, int nOutputs,
                               int nFrames) noexcept
{
    Process(inputs, nInputs, outputs, nOutputs, nFrames);
}

void IPlugBase::ProcessBuffers(double* const* inputs, int nInputs, double* const* outputs, int nOutputs,
                               int nFrames) noexcept
{
    Process(inputs, nInputs, outputs, nOutputs, nFrames);
}

template <typename Sample>
void IPlugBase::Process(Sample* const* inputs, int nInputs, Sample* const* outputs, int nOutputs,
                        int nFrames) noexcept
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

    if (ready && !GetBypassed()) {
        Render(inputs, nInputs, outputs, nOutputs, nFrames);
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

template <typename Sample>
void IPlugBase::Render(Sample* const* inputs, int nInputs, Sample* const* outputs, int nOutputs,
                       int nFrames) noexcept
{
    constexpr bool isDouble = std::is_same_v<Sample, double>;
    std::vector<Sample*>& inPtrs = OfSampleType<Sample>(mInPtrs, mFloatInPtrs);
    std::vector<Sample*>& outPtrs = OfSampleType<Sample>(mOutPtrs, mFloatOutPtrs);
    const std::vector<Sample*>& inScratch = OfSampleType<Sample>(mInScratch, mFloatInScratch);
    const std::vector<Sample*>& outScratch = OfSampleType<Sample>(mOutScratch, mFloatOutScratch);

    const int blockSize = GetBlockSize();
    // The host's buffer of a channel, or null where it gave none. With no
    // frames the host's pointers may be missing altogether: scratch only.
    auto hostInput = [&](int c) { return nFrames > 0 && c < nInputs ? inputs[c] : nullptr; };
    auto hostOutput = [&](int c) { return nFrames > 0 && c < nOutputs ? outputs[c] : nullptr; };

    int offset = 0;
    do {
        const int length = std::min(blockSize, nFrames - offset);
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

        if constexpr (isDouble)
            ProcessBlock(inPtrs.data(), outPtrs.data(), length);
        else
            ProcessFloatBlock(inPtrs.data(), outPtrs.data(), length);
        offset += length;
    } while (offset < nFrames);

    // Host channels beyond the widest configuration are silent.
    for (int c = mMaxNOut; c < nOutputs; ++c)
        if (outputs[c] != nullptr)
            std::fill_n(outputs[c], static_cast<size_t>(nFrames), Sample(0));
}

} // namespace iplug
