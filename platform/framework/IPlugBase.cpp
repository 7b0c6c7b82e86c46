/*
 * Holds a plug-in's parameters, channel configurations and processing state, and routes calls
 * between the host side and the virtual hooks of a derived class. The constructor fixes the
 * channel widths and parameter count, and the block driver and host call queue are sized from
 * them. Audio passes through mBlocks, which is made ready only when SetActive(true) follows a
 * successful SetupProcessing. Parameter changes, whether edits, automation or restored state, end
 * in OnParamChange, while notifications to the host go through mHostCalls. Receiver messages and
 * editor counting each have their own mutex, held while the receiver or hook runs.
 */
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

namespace iplug {

namespace {

// Turns text such as "1-1 2-2" into {1,1} and {2,2}, keeping order and duplicates. Null or blank
// text yields no words and so throws, which means a constructed instance has at least one
// configuration.
std::vector<IPlugBase::IOConfig> ParseChannelIO(const char* text)
{
    std::vector<IPlugBase::IOConfig> configs;
    std::istringstream words(text != nullptr ? text : "");
    std::string word;
    while (words >> word) {
        const size_t dash = word.find('-');
        // Both sides of the single dash need a digit, so "-2", "2-" and "1-2-3" are refused. The
        // limit of nine characters leaves at most seven digits a side (9999999), so std::stoi
        // cannot overflow an int.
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

// The widest configuration's channel count, inputs or outputs.
int MaxChannels(const std::vector<IPlugBase::IOConfig>& configs, bool input) noexcept
{
    int most = 0;
    // Each side is maximised on its own: "1-2 4-1" gives 4 inputs and 2 outputs, although no
    // single configuration has that pair.
    for (const IPlugBase::IOConfig& io : configs)
        most = std::max(most, input ? io.nIn : io.nOut);
    return most;
}

} // namespace

// A negative parameter count is taken as 0. The one extra slot in mParams, also counted for
// mHostCalls, is the bypass parameter. The widths are computed from mIOConfigs, so that member
// must stay declared before them.
IPlugBase::IPlugBase(const Config& config)
    : mConfig(config)
    , mNParams(std::max(0, config.nParams))
    , mParams(std::make_unique<IParam[]>(static_cast<size_t>(mNParams) + 1))
    , mIOConfigs(ParseChannelIO(config.channelIOStr))
    , mMaxNIn(MaxChannels(mIOConfigs, true))
    , mMaxNOut(MaxChannels(mIOConfigs, false))
    , mHostCalls(mNParams + 1)
    , mBlocks(mMaxNIn, mMaxNOut)
{
    IParam& bypass = mParams[static_cast<size_t>(BypassParamIdx())];
    bypass.InitDouble("Bypass", 0.0, 0.0, 1.0, 1.0, "", IParam::kFlagStepped | IParam::kFlagBypass);
    bypass.SetDisplayText(0.0, "Off");
    bypass.SetDisplayText(1.0, "On");
}

IPlugBase::~IPlugBase() = default;

IParam* IPlugBase::GetParam(int idx) noexcept
{
    return idx >= 0 && idx < NHostParams() ? &mParams[static_cast<size_t>(idx)] : nullptr;
}

const IParam* IPlugBase::GetParam(int idx) const noexcept
{
    return idx >= 0 && idx < NHostParams() ? &mParams[static_cast<size_t>(idx)] : nullptr;
}

bool IPlugBase::LegalIO(int nIn, int nOut) const noexcept
{
    // Only an exact pair counts: with "1-1 2-2", 1 in and 2 out is refused.
    return std::any_of(mIOConfigs.begin(), mIOConfigs.end(),
                       [&](const IOConfig& io) { return io.nIn == nIn && io.nOut == nOut; });
}

void IPlugBase::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
    // With 1 input and 2 outputs, output 0 gets the input and output 1 gets silence. memmove is
    // needed because a host processing in place may pass the same memory for both.
    for (int c = 0; c < mMaxNOut; ++c) {
        if (c < mMaxNIn)
            std::memmove(outputs[c], inputs[c], sizeof(double) * static_cast<size_t>(nFrames));
        else
            std::fill_n(outputs[c], nFrames, 0.0);
    }
}

void IPlugBase::ProcessFloatBlock(float** inputs, float** outputs, int nFrames)
{
    mBlocks.RenderFloatsAsDoubles(inputs, outputs, nFrames,
                                  [this](double** in, double** out, int n) { ProcessBlock(in, out, n); });
}

// ---------------------------------------------------------------------------
// Messages and host notifications

bool IPlugBase::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data)
{
    if (dataSize < 0 || (dataSize > 0 && data == nullptr))
        return false;
    // The mutex is not recursive, so a receiver must not send, attach or detach from inside
    // OnMessageFromDelegate.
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
    // Detaching a receiver that has already been replaced leaves the newer one attached.
    if (mReceiver == receiver)
        mReceiver = nullptr;
}

void IPlugBase::EditorOpened()
{
    std::lock_guard lock(mEditorMutex);
    // fetch_add returns the count before this opening, so 0 means the first editor. The count
    // rises before the hook runs, so it stays right if OnUIOpen throws.
    if (mOpenEditors.fetch_add(1, std::memory_order_acq_rel) == 0)
        OnUIOpen();
}

void IPlugBase::EditorClosed()
{
    std::lock_guard lock(mEditorMutex);
    const int open = mOpenEditors.load(std::memory_order_relaxed);
    // A closing without an opening is ignored, so the count never goes below zero.
    if (open <= 0)
        return;
    mOpenEditors.store(open - 1, std::memory_order_release);
    if (open == 1)
        OnUIClose();
}

void IPlugBase::RequestIdle() noexcept
{
    mHostCalls.RequestIdle();
}

void IPlugBase::InformHostOfParameterDetailsChange()
{
    mHostCalls.ParameterDetailsChanged();
}

void IPlugBase::SetDirty(bool dirty)
{
    mHostCalls.SetDirty(dirty);
}

void IPlugBase::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
    if (GetParam(paramIdx) != nullptr)
        mHostCalls.Edit(paramIdx, HostCallQueue::EditStep::Begin, 0.0);
}

void IPlugBase::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
    // Set as a host would set it, then told to the host.
    SetParameterFromHost(paramIdx, normalizedValue);
    // The host is told the value the parameter now holds, read back after setting, which can
    // differ from the argument.
    if (const IParam* param = GetParam(paramIdx))
        mHostCalls.Edit(paramIdx, HostCallQueue::EditStep::Perform, param->GetNormalized());
}

void IPlugBase::EndInformHostOfParamChangeFromUI(int paramIdx)
{
    if (GetParam(paramIdx) != nullptr)
        mHostCalls.Edit(paramIdx, HostCallQueue::EditStep::End, 0.0);
}

IPlugBase::HostUiCall::HostUiCall(IPlugBase& plugin) noexcept
    : mPlugin(plugin)
    , mOnUiThread(plugin.IsHostUiThread())
{
    // The thread test is stored once, so the destructor releases exactly when this constructor
    // held, even if another thread is marked in between.
    if (!mOnUiThread)
        return;
    mPlugin.mHostCalls.Deliver();
    mPlugin.mHostCalls.Hold();
}

IPlugBase::HostUiCall::~HostUiCall()
{
    if (mOnUiThread)
        mPlugin.mHostCalls.Release();
}

// ---------------------------------------------------------------------------
// State

void IPlugBase::SerializeParams(IByteChunk& chunk) const
{
    // This order is the stored format and must match UnserializeParams. Three parameters take 3 *
    // 8 + 4 = 28 bytes, as StateSize reports.
    for (int i = 0; i < mNParams; ++i)
        chunk.PutDouble(mParams[static_cast<size_t>(i)].Value());
    chunk.PutInt32(GetBypassed() ? 1 : 0);
}

int IPlugBase::UnserializeParams(const IByteChunk& chunk, int startPos)
{
    int pos = std::max(0, startPos);
    bool whole = true;
    // pos advances only past whole values: with two parameters and 12 bytes read from 0, the first
    // is restored, the second is set from 0.0, and 8 is returned.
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
    // Runs after the values are in place, so a hook that reads other parameters sees the restored
    // set, not a mixture.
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
    if (paramIdx < mNParams)
        OnParamChange(paramIdx);
}

// ---------------------------------------------------------------------------
// Set-up

bool IPlugBase::SetupProcessing(double sampleRate, int maxBlockSize)
{
    // The finite test also catches NaN, which would pass the comparison with zero.
    if (mActive || !std::isfinite(sampleRate) || sampleRate <= 0.0 || maxBlockSize < 1)
        return false;
    // Both flags drop before any buffer changes, so an exception from Prepare or OnReset leaves
    // the instance unprepared.
    mBlocks.SetReady(false);
    mSetUp = false;

    // A request for 100000 frames is stored as 65536.
    const int blockSize = std::min(maxBlockSize, kMaxBlockSize);
    mBlocks.Prepare(blockSize);
    mSampleRate.store(sampleRate, std::memory_order_relaxed);
    mBlockSize.store(blockSize, std::memory_order_relaxed);

    OnReset();
    mSetUp = true;
    return true;
}

void IPlugBase::SetActive(bool active)
{
    if (active) {
        if (mActive)
            return;
        mActive = true;
        // Before blocks may reach ProcessBlock; a failure leaves them out.
        OnActivate(true);
        mBlocks.SetReady(mSetUp);
        return;
    }
    if (!mActive) {
        // Set up but never activated (or a terminate after a deactivation):
        // still nothing may keep running.
        OnActivate(false);
        return;
    }
    // Blocks must be shut out before OnReset and OnActivate run, as neither may overlap a block.
    mBlocks.SetReady(false);
    mActive = false;
    // The destructor clears mDeactivating even when a hook throws, so a later set-up reset is not
    // mistaken for a deactivation.
    struct Deactivating {
        bool& flag;
        explicit Deactivating(bool& f) : flag(f) { flag = true; }
        ~Deactivating() { flag = false; }
    } deactivating(mDeactivating);
    OnReset();
    OnActivate(false);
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
    // Bypass is read once per host call. As this function is noexcept, an exception leaving
    // ProcessBlock ends the program.
    mBlocks.Process(inputs, nInputs, outputs, nOutputs, nFrames, GetBypassed(),
                    [this](Sample** in, Sample** out, int n) {
                        // Chosen at compile time, because each hook accepts only its own pointer
                        // type.
                        if constexpr (std::is_same_v<Sample, double>)
                            ProcessBlock(in, out, n);
                        else
                            ProcessFloatBlock(in, out, n);
                    });
}

} // namespace iplug
