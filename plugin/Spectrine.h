#pragma once
// The plug-in: identity and configuration record, the four host parameters
// and their copies, the "Channel" list that follows the connected inputs,
// and the audio path (for now a bit-exact pass-through).
//
// Threads: construction and reset on the host's set-up thread; ProcessBlock
// and host automation (OnParamChange) on the audio thread; the idle callback
// and edits on the user-interface side. The copies are relaxed atomics: each
// is one value that stands alone, read whole by whichever thread needs it.

#include "platform/framework/Config.h"
#include "platform/framework/IPlugVST3.h"

#include <atomic>
#include <cstdint>

enum EParams : int { kTuning = 0, kChannel, kMagMin, kMagMax, kNumParams };

inline constexpr iplug::Config kSpectrineConfig{
    .nParams = kNumParams,
    .nPresets = 1,
    .channelIOStr = "1-1 2-2",
    .pluginName = "Spectrine",
    .productName = "Spectrine",
    .mfrName = "Maplewick",
    .vendorVersion = 0x100,
    .uniqueID = iplug::FourCharCode("Spcn"),
    .mfrID = iplug::FourCharCode("Mpwk"),
    .latency = 0,
    .plugDoesMidiIn = false,
    .plugDoesMidiOut = false,
    .plugDoesMPE = false,
    .plugDoesChunks = false,
    .plugType = 0,
    .plugHasUI = true,
    .plugWidth = 1100,
    .plugHeight = 550,
    .plugMinWidth = 550,
    .plugMaxWidth = 2200,
    .plugMinHeight = 275,
    .plugMaxHeight = 1100,
    .plugHostResize = false,
    .bundleID = "",
};

class Spectrine : public iplug::IPlugVST3 {
public:
    // Set-up thread.
    Spectrine();
    ~Spectrine() override;

    // Audio thread (automation) or user-interface thread (edits, restores).
    void OnParamChange(int paramIdx) override;
    // Idle thread: rebuilds the "Channel" list when the inputs changed.
    void OnIdle() override;
    // Audio thread, never blocks.
    void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
    // Set-up thread.
    void OnReset() override;

    // Any thread: the copies the analysis works from.
    int SelectedChannel() const noexcept { return mSelectedChannel.load(std::memory_order_relaxed); }
    double MagnitudeFloor() const noexcept { return mMagnitudeFloor.load(std::memory_order_relaxed); }
    double MagnitudeCeiling() const noexcept { return mMagnitudeCeiling.load(std::memory_order_relaxed); }
    double Tuning() const noexcept { return mTuning.load(std::memory_order_relaxed); }
    int ConnectedInputCount() const noexcept { return mConnectedInputCount.load(std::memory_order_relaxed); }

private:
    void RebuildChannelList();

    // Written by the audio thread, read by the idle thread after it took the
    // stale flag (release on raising, acquire on taking: the count read is at
    // least as new as the change that raised the flag).
    std::atomic<int32_t> mConnectedInputCount{1};
    std::atomic<bool> mChannelListStale{true};
    std::atomic<int32_t> mSelectedChannel{0};
    std::atomic<double> mMagnitudeFloor{-120.0};
    std::atomic<double> mMagnitudeCeiling{0.0};
    std::atomic<double> mTuning{440.0};
};
