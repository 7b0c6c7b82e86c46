#include "plugin/Spectrine.h"

#include <string>

using iplug::IParam;

Spectrine::Spectrine()
    : iplug::IPlugVST3(kSpectrineConfig)
{
    GetParam(kTuning)->InitDouble("Tuning", 440.0, 415.0, 465.0, 0.01, "Hz", IParam::kFlagsNone, "",
                                  iplug::ShapeLinear);
    // One entry, no texts: the first idle callback builds the real list.
    GetParam(kChannel)->InitEnum("Channel", 0, 1, "", IParam::kFlagsNone, "");
    GetParam(kMagMin)->InitDouble("MagMin", -50.0, -120.0, 20.0, 1.0, "dB", IParam::kFlagsNone, "",
                                  iplug::ShapeLinear);
    GetParam(kMagMax)->InitDouble("MagMax", 10.0, -120.0, 40.0, 1.0, "dB", IParam::kFlagsNone, "",
                                  iplug::ShapeLinear);
}

Spectrine::~Spectrine() = default;

void Spectrine::OnParamChange(int paramIdx)
{
    const IParam* param = GetParam(paramIdx);
    if (param == nullptr)
        return;
    const double value = param->Value();
    switch (paramIdx) {
    case kTuning:
        mTuning.store(value, std::memory_order_relaxed);
        break;
    case kChannel:
        mSelectedChannel.store(static_cast<int32_t>(value), std::memory_order_relaxed);
        break;
    case kMagMin:
        mMagnitudeFloor.store(value, std::memory_order_relaxed);
        break;
    case kMagMax:
        mMagnitudeCeiling.store(value, std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

void Spectrine::OnIdle()
{
    if (mChannelListStale.exchange(false, std::memory_order_acquire))
        RebuildChannelList();
}

void Spectrine::RebuildChannelList()
{
    const int n = mConnectedInputCount.load(std::memory_order_relaxed);
    IParam* channel = GetParam(kChannel);
    // The selection survives the rebuild, so what the host shows and the
    // channel analysed stay the same.
    channel->RedefineEnum("Channel", 0, n, "", IParam::kFlagsNone, "");
    for (int i = 0; i < n; ++i)
        channel->SetDisplayText(i, std::to_string(i).c_str());
    OnParamChange(kChannel);
    InformHostOfParameterDetailsChange();
    SetDirty(false);
}

void Spectrine::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
    const int nIn = NInChansConnected();
    // A block without frames (a parameter flush) says nothing about channels.
    if (nFrames > 0 && nIn != mConnectedInputCount.load(std::memory_order_relaxed)) {
        mConnectedInputCount.store(nIn, std::memory_order_relaxed);
        mChannelListStale.exchange(true, std::memory_order_release);
    }
    // Every output pointer: a channel the host did not connect is scratch,
    // so copying it costs little and a host with a missing channel buffer
    // still gets the others.
    const int nInPtrs = MaxNChannels(true);
    for (int c = 0; c < MaxNChannels(false); ++c) {
        double* out = outputs[c];
        const double* in = c < nInPtrs ? inputs[c] : nullptr;
        if (in == out)
            continue;
        for (int k = 0; k < nFrames; ++k)
            out[k] = in != nullptr ? in[k] : 0.0;
    }
}

void Spectrine::OnReset()
{
}
